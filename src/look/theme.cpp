#include "look/theme.h"

#include "store/colour_slots.h"
#include "store/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The look's fixed colours, with the defaults of the user's colours from their slots.
Palette look(bool dark, const char* border, const char* chart_bg, double ink, double grid_alpha,
             double clock_text_alpha) {
    using namespace colour_slots;
    return {dark,
            ALL[BACKGROUND].default_colour(dark),
            ALL[PANEL].default_colour(dark),
            ALL[TEXT].default_colour(dark),
            border,
            chart_bg,
            ALL[GEAR].default_colour(dark),
            ink,
            grid_alpha,
            clock_text_alpha};
}

} // namespace

Palette Palette::light_look() {
    return look(false, "#B3B3B3", "#F5F5F5", 0.0, 0.1, 0.12);
}

Palette Palette::dark_look() {
    return look(true, "#48484A", "#1E1E20", 1.0, 0.1, 0.22);
}

static Palette with_high_contrast(Palette p) {
    p.high_contrast = true;
    return p;
}

// The four palettes live until the program ends, so a caller may keep the reference. The contrast
// variants differ from the plain ones only in their flag; acting on it is left to the code that
// reads it.
const Palette& Palette::for_theme(bool dark, bool high_contrast) {
    static const Palette LIGHT = light_look();
    static const Palette DARK = dark_look();
    static const Palette LIGHT_CONTRAST = with_high_contrast(light_look());
    static const Palette DARK_CONTRAST = with_high_contrast(dark_look());
    if (high_contrast)
        return dark ? DARK_CONTRAST : LIGHT_CONTRAST;
    return dark ? DARK : LIGHT;
}

namespace {

int to_byte(double channel) {
    // The added half makes the later truncation round to nearest: a channel of 0.5 gives 128.0 and
    // so 128.
    double scaled = channel * 255.0 + 0.5;
    // The negated test also catches NaN; clamping before the cast keeps it defined.
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<int>(scaled);
}

// Undoes the sRGB curve, because the weights in luminance() apply to linear light and not to
// stored channel values.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const Rgb& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Rounds to what a hex text can hold, so the contrast measured is that of the colour finally
// written.
Rgb in_bytes(const Rgb& c) {
    return {to_byte(c.r) / 255.0, to_byte(c.g) / 255.0, to_byte(c.b) / 255.0};
}

} // namespace

std::string rgb_to_hex(const Rgb& colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", to_byte(colour.r), to_byte(colour.g),
                  to_byte(colour.b));
    return buf;
}

Rgb mix(const Rgb& fg, const Rgb& bg, double alpha) {
    return {fg.r * alpha + bg.r * (1.0 - alpha), fg.g * alpha + bg.g * (1.0 - alpha),
            fg.b * alpha + bg.b * (1.0 - alpha)};
}

std::string mix_hex(const std::string& fg, const std::string& bg, double alpha) {
    Rgb f;
    Rgb b;
    if (!hex_to_rgb(fg, f) || !hex_to_rgb(bg, b))
        return fg;
    return rgb_to_hex(mix(f, b, alpha));
}

double contrast_ratio(const Rgb& a, const Rgb& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Putting the larger luminance on top makes the order of the arguments irrelevant. White and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb legible_on(const Rgb& fg, const Rgb& bg) {
    if (contrast_ratio(fg, bg) >= LEGIBLE_CONTRAST)
        return fg;
    const Rgb black{0, 0, 0};
    const Rgb white{1, 1, 1};
    // Away from `bg` on the side `fg` is on, unless that side has too little room; one of
    // black and white always reaches (every colour stands out 4.58:1 from one of them).
    const bool lighter = luminance(fg) >= luminance(bg);
    const Rgb& away = lighter ? white : black;
    const Rgb& end =
        contrast_ratio(away, bg) >= LEGIBLE_CONTRAST ? away : (lighter ? black : white);
    // Blending toward black or white keeps the hue. Along the blend the contrast falls
    // short until some share and reaches from there on, so halving finds the least share.
    int low = 0;
    // The answer stays within low..high. Step 255 is the end colour itself, so a result exists,
    // and the 256 candidates are halved down to one in eight rounds.
    int high = 255;
    while (low < high) {
        const int step = (low + high) / 2;
        if (contrast_ratio(in_bytes(mix(end, fg, step / 255.0)), bg) >= LEGIBLE_CONTRAST)
            high = step;
        else
            low = step + 1;
    }
    return in_bytes(mix(end, fg, high / 255.0));
}

std::string normalized_hex(const std::string& hex) {
    Rgb rgb;
    return hex_to_rgb(hex, rgb) ? rgb_to_hex(rgb) : hex;
}

Rgb group_color(const Settings& settings, int index) {
    Rgb colour{0, 0, 0};
    const ColourSlot& slot = colour_slots::of_group(index);
    if (!hex_to_rgb(slot.value(settings, false), colour))
        hex_to_rgb(slot.default_colour(false), colour);
    return colour;
}
