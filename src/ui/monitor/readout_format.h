#pragma once

#include "look/theme.h"

#include <chrono>
#include <string>
#include <vector>

class I18n;

// How a load and a clock are written on the window.
namespace readout_format {

// A share of a CPU to a tenth of a percent ("97.3%"), as a process's line tells it.
std::string share_text(double fraction);
// A temperature in whole degrees ("97 °C").
std::string celsius_text(double celsius);
// A length of time in whole minutes, or else in seconds ("2 minutes", "30 seconds").
std::string duration_text(std::chrono::seconds length, const I18n& i18n);
// A clock in full: "3.200 GHz", or below 1 GHz "850 MHz".
std::string clock_text(double mhz);
// A clock as texts of decreasing length, clock_text() first, down to "3.2"; none for no
// clock.
std::vector<std::string> freq_texts(double mhz);
// The three-band colour of a busy fraction, in the light or the dark look.
void usage_color(double u, bool dark, double& r, double& g, double& b);
// The same in the palette's look; where the palette asks for high contrast, made legible
// on its panels and charts.
void usage_color(double u, const Palette& pal, double& r, double& g, double& b);
// Any text colour on the palette's panels and charts.
Rgb legible_in(const Rgb& colour, const Palette& pal);

} // namespace readout_format
