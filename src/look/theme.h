#pragma once

#include "store/colour_text.h"

#include <string>

class I18n;
struct Settings;

// The fixed colours of the light or dark look, and the defaults of the user's colours.
struct Palette {
    bool dark = false;
    std::string background;
    std::string panel;
    std::string text;
    std::string border;
    std::string chart_bg;
    std::string gear;
    double ink = 0.0;
    double grid_alpha = 0.0;
    double clock_text_alpha = 0.0;
    // The desktop asked for higher contrast: small texts keep their hues but are made
    // legible on the panels, cards and charts.
    bool high_contrast = false;

    static Palette light_look();
    static Palette dark_look();
    // The fixed palette of the look; built once, as the charts ask for it every second.
    static const Palette& for_theme(bool dark, bool high_contrast = false);
};

// The least contrast a small text needs against what it is written on (WCAG AA).
inline constexpr double LEGIBLE_CONTRAST = 4.5;

// "#RRGGBB" in upper case; channels are clamped to 0..255.
std::string rgb_to_hex(const Rgb& colour);
// `fg` laid over `bg` with opacity `alpha`.
Rgb mix(const Rgb& fg, const Rgb& bg, double alpha);
// The same blend on colour texts; hands back `fg` unchanged when either text does not parse.
std::string mix_hex(const std::string& fg, const std::string& bg, double alpha);
// The WCAG contrast ratio of two colours, from 1 (alike) to 21 (black on white).
double contrast_ratio(const Rgb& a, const Rgb& b);
// `fg` itself where it reaches LEGIBLE_CONTRAST on `bg`; else the least blend of it toward
// black or white, whichever stands out from `bg`, that does, in whole bytes.
Rgb legible_on(const Rgb& fg, const Rgb& bg);
// The "#RRGGBB" form of a colour text, as markup and stylesheets need it (a stored colour may
// lack its '#'); a text that does not parse comes back unchanged.
std::string normalized_hex(const std::string& hex);

// The window's whole stylesheet for these settings, this palette and the language in effect,
// its texts `text_scale` times their size at 96 dpi.
std::string build_css(const I18n& i18n, const Settings& s, const Palette& p,
                      double text_scale = 1.0);
// A cluster group's chart colour, or for any other index the total chart's; the default
// where the stored one is not a colour.
Rgb group_color(const Settings& settings, int index);
