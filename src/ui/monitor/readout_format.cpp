/*
 * Turns loads, clocks, temperatures and durations into short texts and colours. Except for the
 * translated durations, the texts come from fixed printf patterns; the colours come from three
 * fixed bands, which the palette overload adjusts for high contrast.
 */
#include "ui/monitor/readout_format.h"

#include "look/i18n.h"

#include <cstdio>

namespace readout_format {

namespace {

// The pattern must take exactly one double; a result over 31 characters is cut.
std::string formatted(const char* pattern, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

} // namespace

std::string clock_text(double mhz) {
    return mhz >= 1000 ? formatted("%.3f GHz", mhz / 1000.0) : formatted("%.0f MHz", mhz);
}

std::vector<std::string> freq_texts(double mhz) {
    std::vector<std::string> texts;
    // Written as a negation so that NaN is turned away along with zero and negative clocks.
    if (!(mhz > 0))
        return texts;
    texts.push_back(clock_text(mhz));
    auto add = [&](const char* pattern, double value) {
        texts.push_back(formatted(pattern, value));
    };
    // 3200 gives "3.200 GHz", "3.2 GHz", "3.2G", "3.2"; 850 gives "850 MHz", "850M", "850".
    // spoken_clock() picks from this list by index, so its order matters.
    if (mhz >= 1000) {
        const double ghz = mhz / 1000.0;
        add("%.1f GHz", ghz);
        add("%.1fG", ghz);
        add("%.1f", ghz);
    } else {
        add("%.0fM", mhz);
        add("%.0f", mhz);
    }
    return texts;
}

void usage_color(double u, bool dark, double& r, double& g, double& b) {
    // Each band includes its lower bound: 0.7 is already in the top one, 0.3 in the middle one.
    if (u >= 0.7) {
        r = dark ? 1.0 : 0.9;
        g = dark ? 0.35 : 0.2;
        b = dark ? 0.25 : 0.1;
    } else if (u >= 0.3) {
        r = dark ? 1.0 : 0.8;
        g = dark ? 0.75 : 0.6;
        b = dark ? 0.15 : 0.0;
    } else {
        r = dark ? 0.3 : 0.1;
        g = dark ? 0.85 : 0.6;
        b = dark ? 0.4 : 0.2;
    }
}

void usage_color(double u, const Palette& pal, double& r, double& g, double& b) {
    usage_color(u, pal.dark, r, g, b);
    if (!pal.high_contrast)
        return;
    const Rgb legible = legible_in({r, g, b}, pal);
    r = legible.r;
    g = legible.g;
    b = legible.b;
}

Rgb legible_in(const Rgb& colour, const Palette& pal) {
    Rgb panel;
    Rgb chart;
    // Without both backgrounds there is nothing to measure against, and the colour comes back
    // unchanged.
    if (!hex_to_rgb(pal.panel, panel) || !hex_to_rgb(pal.chart_bg, chart))
        return colour;
    return legible_on(legible_on(colour, panel), chart);
}

std::string share_text(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", fraction * 100.0);
    return text;
}

std::string celsius_text(double celsius) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f °C", celsius);
    return text;
}

std::string duration_text(std::chrono::seconds length, const I18n& i18n) {
    const auto seconds = length.count();
    // 120 reads as 2 minutes, 90 as 90 seconds; zero is kept out of the minutes and reads as 0
    // seconds.
    if (seconds > 0 && seconds % 60 == 0)
        return i18n.trn("%d minute|%d minutes", static_cast<int>(seconds / 60));
    return i18n.trn("%d second|%d seconds", static_cast<int>(seconds));
}

} // namespace readout_format
