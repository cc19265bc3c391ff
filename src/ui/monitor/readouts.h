#pragma once

#include "look/theme.h"
#include "machine/snapshot.h"

#include <string>
#include <vector>

class I18n;

// What the window's readouts say about a snapshot: texts, markup and colours, formatted
// without a widget, for the window to put on its labels.
namespace readouts {

// A card's percentage: "%.0f%%" in its load's colour, or no value while the CPU is off.
struct CardPercent {
    double usage = 0;
    bool offline = false;
    char text[16] = "";
    // "#rrggbb"; empty while offline.
    char colour[8] = "";
};
CardPercent card_percent(const Snapshot& snapshot, int cpu, const Palette& palette);

// A clock as a listener hears it: to a tenth of a GHz, or in whole MHz below one GHz.
std::string spoken_clock(double mhz);
// The clock of `cpu`, and the fastest of all, 0 where none is known.
double clock_of(const Snapshot& snapshot, int cpu);
double fastest_clock(const Snapshot& snapshot);

// "CPU 54°C" in `colour` and "  12.5W", each where known.
std::string temperature_power_markup(const Snapshot& snapshot, const std::string& colour);

// What the info line is made of: the CPUs that run, the cores, and the memory in use.
struct InfoFacts {
    int logical = 0;
    int physical = 0;
    bool memory_known = false;
    // "12/31 GB", or "" where unknown.
    char memory[64] = "";
};
InfoFacts info_facts(const Snapshot& snapshot);
// The info line's texts from longest to shortest; the counts only where `count_known`.
std::vector<std::string> info_line_candidates(const InfoFacts& facts, bool count_known,
                                              const I18n& i18n);

// The throttle label's markup and tooltip; nothing shown where no throttling is known.
struct Throttle {
    bool shown = false;
    std::string markup;
    std::string tooltip;
};
Throttle throttle(const Snapshot& snapshot, const Palette& palette, bool dark, const I18n& i18n);

// The header's name of another machine: `host`, or that it is awaited.
std::string host_label(const Snapshot& snapshot, const std::string& host, const I18n& i18n);

} // namespace readouts
