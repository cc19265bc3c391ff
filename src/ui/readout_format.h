#pragma once

#include <string>
#include <vector>

// How a load and a clock are written on the window.
namespace readout_format {

// A clock as texts of decreasing length ("3.200 GHz" … "3.2"); none for no clock.
std::vector<std::string> freq_texts(double mhz);
// The three-band colour of a busy fraction, in the light or the dark look.
void usage_color(double u, bool dark, double& r, double& g, double& b);

} // namespace readout_format
