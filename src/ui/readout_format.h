#pragma once

#include "look/theme.h"

#include <string>
#include <vector>

// How a load and a clock are written on the window.
namespace readout_format {

// A clock as texts of decreasing length ("3.200 GHz" … "3.2"); none for no clock.
std::vector<std::string> freq_texts(double mhz);
// The three-band colour of a busy fraction, in the light or the dark look.
void usage_color(double u, bool dark, double& r, double& g, double& b);
// The same in the palette's look; where the palette asks for high contrast, made legible
// on its panels and charts.
void usage_color(double u, const Palette& pal, double& r, double& g, double& b);
// Any text colour on the palette's panels and charts.
Rgb legible_in(const Rgb& colour, const Palette& pal);

} // namespace readout_format
