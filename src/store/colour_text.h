#pragma once

#include <string>

// A colour for cairo; alphas travel separately where needed.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Accepts an optional '#' and six hex digits of either case; on failure `out` is left as it was.
// The settings file keeps its colours in this form.
bool hex_to_rgb(const std::string& hex, Rgb& out);
