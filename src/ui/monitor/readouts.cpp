/*
 * Derives what the monitor window shows from a snapshot: texts, markup and colours, without
 * touching a widget. A missing reading gives an empty text, a shorter list or a result marked as
 * not shown. Apart from the cache in spoken_clock(), no function here keeps state between calls.
 */
#include "ui/monitor/readouts.h"

#include "look/i18n.h"
#include "ui/accessible.h"
#include "ui/monitor/readout_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Components 0.0 to 1.0 to 0..255, truncated as the markup colours expect.
int channel(double value) {
    // 0.35 becomes 89 (89.25 cut off), which hex_colour() writes as "59".
    return static_cast<int>(value * 255.0);
}

// "#rrggbb" of components 0..255, and a percentage as "%.0f%%" prints it (to_chars rounds
// as printf does), without the cost of formatting them for every card every second.
void hex_colour(char out[8], int r, int g, int b) {
    constexpr char DIGITS[] = "0123456789abcdef";
    out[0] = '#';
    int i = 1;
    for (const int c : {r, g, b}) {
        // The clamp keeps both digit indexes within the table, and the result at exactly seven
        // characters and the terminator.
        const int v = std::clamp(c, 0, 255);
        out[i++] = DIGITS[v >> 4];
        out[i++] = DIGITS[v & 15];
    }
    out[7] = '\0';
}

void percent_text(char* out, size_t size, double percent) {
    // The end is two short of the buffer, leaving room for the percent sign and the terminator
    // written below; a number that does not fit goes to snprintf, which cuts it.
    const std::to_chars_result written =
        std::to_chars(out, out + size - 2, percent, std::chars_format::fixed, 0);
    if (written.ec != std::errc()) {
        std::snprintf(out, size, "%.0f%%", percent);
        return;
    }
    written.ptr[0] = '%';
    written.ptr[1] = '\0';
}

} // namespace

namespace readouts {

CardPercent card_percent(const Snapshot& snapshot, int cpu, const Palette& palette) {
    CardPercent shown;
    shown.offline = snapshot.cpu_offline(cpu);
    // A CPU beyond the sampled cores, as before the first sample, counts as idle. A negative index
    // turns into a huge size_t and fails the same test.
    shown.usage = !shown.offline && static_cast<size_t>(cpu) < snapshot.cores.size()
                      ? snapshot.cores[cpu].usage
                      : 0.0;
    // An offline CPU gets the placeholder text and returns before a colour is written.
    if (shown.offline) {
        std::snprintf(shown.text, sizeof shown.text, "%s", accessible::NO_VALUE);
        return shown;
    }
    double r = 0;
    double g = 0;
    double b = 0;
    readout_format::usage_color(shown.usage, palette, r, g, b);
    // A usage of 0.5 in the dark look without high contrast is 1.0, 0.75, 0.15, so 255, 191, 38:
    // "#ffbf26" with "50%".
    hex_colour(shown.colour, channel(r), channel(g), channel(b));
    percent_text(shown.text, sizeof shown.text, shown.usage * 100.0);
    return shown;
}

// Every card asks each refresh, mostly for a clock asked for before; the window's thread
// alone asks.
std::string spoken_clock(double mhz) {
    constexpr size_t KEPT = 4096;
    static std::unordered_map<double, std::string> spoken;
    if (const auto found = spoken.find(mhz); found != spoken.end())
        return found->second;
    // Emptied as a whole when full, which bounds the memory however many different clocks are met;
    // the texts are simply made again.
    if (spoken.size() >= KEPT)
        spoken.clear();
    const std::vector<std::string> texts = readout_format::freq_texts(mhz);
    // The short form with its unit: 3200 takes the second text, "3.2 GHz", and 850 the first, "850
    // MHz". No clock gives an empty text, which is kept as well.
    std::string text = texts.empty() ? "" : mhz >= 1000 ? texts[1] : texts[0];
    spoken.emplace(mhz, text);
    return text;
}

double clock_of(const Snapshot& snapshot, int cpu) {
    const std::vector<double>& frequencies = snapshot.frequencies;
    // 0.0 stands for no clock, and freq_texts() makes no texts of it.
    return cpu >= 0 && static_cast<size_t>(cpu) < frequencies.size() ? frequencies[cpu] : 0.0;
}

double fastest_clock(const Snapshot& snapshot) {
    // max_element returns end() for an empty list, which must not be dereferenced.
    const auto fastest = std::max_element(snapshot.frequencies.begin(), snapshot.frequencies.end());
    return fastest == snapshot.frequencies.end() ? 0.0 : *fastest;
}

std::string temperature_power_markup(const Snapshot& snapshot, const std::string& colour) {
    // Both parts start empty, so a negative reading just drops its part. 65 degrees and 12.34
    // watts read "CPU 65°C  12.3W", with the colour on the temperature only.
    char temp[96] = "";
    char power[32] = "";
    const double celsius = snapshot.temperature;
    if (celsius >= 0)
        std::snprintf(temp, sizeof temp, "<span color='%s'>CPU %.0f°C</span>", colour.c_str(),
                      celsius);
    const double watts = snapshot.power;
    if (watts >= 0)
        std::snprintf(power, sizeof power, "  %.1fW", watts);
    return std::string(temp) + power;
}

InfoFacts info_facts(const Snapshot& snapshot) {
    InfoFacts facts;
    // Until the sampler's first sample the cache holds no CPUs; the count is known already.
    // Afterwards the threads that run: those switched off (SMT off) are not counted.
    facts.logical = snapshot.cores.empty() ? snapshot.logical_count : snapshot.online_count();
    facts.physical = snapshot.physical_count;
    facts.memory_known = snapshot.mem_total_gb > 0 && snapshot.mem_used_gb >= 0;
    if (facts.memory_known) {
        char* memory = facts.memory;
        const size_t size = sizeof facts.memory;
        // The rounded total is written first as a probe: 0.4 gives "0" and leads to one decimal,
        // as in "0.1/0.4 GB", while 7.8 of 15.6 reads "8/16 GB".
        std::snprintf(memory, size, "%.0f", snapshot.mem_total_gb);
        // A board with less than half a GiB would read "0/0 GB".
        if (std::strcmp(memory, "0") == 0)
            std::snprintf(memory, size, "%.1f/%.1f GB", snapshot.mem_used_gb,
                          snapshot.mem_total_gb);
        else
            std::snprintf(memory, size, "%.0f/%.0f GB", snapshot.mem_used_gb,
                          snapshot.mem_total_gb);
    }
    return facts;
}

// The texts run from the fullest to the shortest. In English, 8 cores with 16 threads and "8/16
// GB" give "8 Cores / 16 Threads / RAM 8/16 GB", "8C/16T / RAM 8/16 GB", "8C/16T / 8/16 GB" and
// "8C/16T".
std::vector<std::string> info_line_candidates(const InfoFacts& facts, bool count_known,
                                              const I18n& i18n) {
    const int logical = facts.logical;
    const int physical = facts.physical;
    const char* memory = facts.memory;
    std::string long_form;
    char short_form[32] = "";
    // With no physical count, or one equal to the logical count, there is no thread figure to tell
    // apart, so only cores are named.
    if (count_known && (physical < 1 || physical == logical)) {
        long_form = i18n.trf("%d Cores", logical);
        std::snprintf(short_form, sizeof short_form, "%dC", logical);
    } else if (count_known) {
        long_form = i18n.trf("%d Cores / %d Threads", physical, logical);
        std::snprintf(short_form, sizeof short_form, "%dC/%dT", physical, logical);
    }

    // The list is never empty: with neither count nor memory known it holds one empty text.
    if (!count_known) {
        if (facts.memory_known)
            return {std::string(i18n.tr("RAM")) + " " + memory, memory};
        return {""};
    }
    if (facts.memory_known) {
        const std::string ram = std::string(" / ") + i18n.tr("RAM") + " " + memory;
        return {long_form + ram, short_form + ram, std::string(short_form) + " / " + memory,
                short_form};
    }
    return {long_form, short_form};
}

Throttle throttle(const Snapshot& snapshot, const Palette& palette, bool dark, const I18n& i18n) {
    Throttle shown;
    const double t = throttle_fraction(snapshot);
    // A negative fraction means there is nothing to tell, and the result is returned with its
    // defaults.
    if (t < 0)
        return shown;
    shown.shown = true;
    const bool thermal = snapshot.thermal_throttling;
    const double celsius = snapshot.temperature;
    const double limit = snapshot.temp_limit;
    const double percent = t * 100.0;
    const char* word = i18n.tr("Throttle");

    double r = 0;
    double g = 0;
    double b = 0;
    const char* prefix = "";
    // Thermal throttling has a fixed flame colour whatever its extent; otherwise the fraction
    // picks the band, as a load does. Only the flame needs the high contrast step here, since
    // usage_color() takes it by itself.
    if (thermal) {
        prefix = "🔥 ";
        Rgb flame{dark ? 1.0 : 0.85, dark ? 0.35 : 0.1, dark ? 0.25 : 0.05};
        if (palette.high_contrast)
            flame = readout_format::legible_in(flame, palette);
        r = flame.r;
        g = flame.g;
        b = flame.b;
    } else {
        readout_format::usage_color(t, palette, r, g, b);
    }
    char markup[192];
    std::snprintf(markup, sizeof markup, "<span color='#%02x%02x%02x'>%s%s %.0f%%</span>",
                  channel(r), channel(g), channel(b), prefix, word, percent);
    shown.markup = markup;

    char tooltip[256];
    // Temperature and limit appear only when both are known. Thermal throttling adds the word and
    // the percentage to them; without both temperatures, these two are all the tooltip has.
    if (thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%s: %.0f°C / %.0f°C\n%s %.0f%%", word, celsius,
                      limit, word, percent);
    else if (!thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%.0f°C / %.0f°C", celsius, limit);
    else
        std::snprintf(tooltip, sizeof tooltip, "%s %.0f%%", word, percent);
    shown.tooltip = tooltip;
    return shown;
}

std::string host_label(const Snapshot& snapshot, const std::string& host, const I18n& i18n) {
    // While the snapshot is marked as waiting, the host's name is wrapped in the translated
    // notice; otherwise it is returned as it is, even when empty.
    return snapshot.waiting ? i18n.trf("Reconnecting to %s…", host.c_str()) : host;
}

} // namespace readouts
