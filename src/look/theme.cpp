#include "look/theme.h"

#include "store/settings.h"

#include <cstdio>
#include <string_view>

Palette Palette::light_look() {
    return {false,     "#D9D9D9", "#EBEBEB", "#404040", "#B3B3B3",
            "#F5F5F5", "#CC3326", 0.0,       0.1,       0.12};
}

Palette Palette::dark_look() {
    return {true, "#1C1C1E", "#2C2C2E", "#E5E5E7", "#48484A", "#1E1E20", "#FFFFFF", 1.0, 0.1, 0.22};
}

const Palette& Palette::for_theme(bool dark) {
    static const Palette LIGHT = light_look();
    static const Palette DARK = dark_look();
    return dark ? DARK : LIGHT;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int to_byte(double channel) {
    double scaled = channel * 255.0 + 0.5;
    // The negated test also catches NaN; clamping before the cast keeps it defined.
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<int>(scaled);
}

} // namespace

bool hex_to_rgb(const std::string& hex, Rgb& out) {
    std::string_view digits = hex;
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = hex_digit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    out.r = ((value >> 16) & 0xFF) / 255.0;
    out.g = ((value >> 8) & 0xFF) / 255.0;
    out.b = (value & 0xFF) / 255.0;
    return true;
}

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

std::string normalized_hex(const std::string& hex) {
    Rgb rgb;
    return hex_to_rgb(hex, rgb) ? rgb_to_hex(rgb) : hex;
}

Rgb group_color(const Settings& settings, int index) {
    Rgb colour{0, 0, 0};
    const bool group = index >= 0 && index < COLOUR_GROUPS;
    const std::string& text = group ? settings.groups[index] : settings.total;
    if (!hex_to_rgb(text, colour))
        hex_to_rgb(group ? ColorDefaults::GROUPS[index] : ColorDefaults::TOTAL, colour);
    return colour;
}
