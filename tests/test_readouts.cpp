/*
 * Checks the texts, colours and markup that the readouts functions make from a Snapshot. Each test
 * fills in the snapshot fields its cases need, leaves the others at their defaults and compares
 * the result with literal strings. The functions take the palette and the catalogue as arguments,
 * so the one shared state is the I18n instance, which the fixture sets to English before each
 * test.
 */
#include "look/i18n.h"
#include "look/theme.h"
#include "ui/monitor/readouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cores keep the order of the list, so a position in `usage` is the cpu number that card_percent
// takes.
Snapshot with_cores(const std::vector<double>& usage) {
    Snapshot s;
    for (const double u : usage) {
        CoreStats core;
        core.usage = u;
        s.cores.push_back(core);
    }
    return s;
}

class Readouts : public ::testing::Test {
protected:
    // The instance outlives a test, and the expected strings are English, so the language is set
    // anew each time.
    void SetUp() override { I18n::instance().set_language("en"); }
    const I18n& i18n() const { return I18n::instance(); }
};

TEST_F(Readouts, CardPercentInItsLoadsBand) {
    struct Case {
        double usage;
        bool dark;
        const char* text;
        const char* colour;
    };
    // The usage is a fraction: 0.954 is 95.4 percent, shown without decimals. The last two rows
    // differ in colour through the palette as well as the load.
    const Case cases[] = {
        {0.954, false, "95%", "#e53319"},
        {0.5, false, "50%", "#cc9900"},
        {0.1, true, "10%", "#4cd866"},
        {0.0, false, "0%", "#199933"},
    };
    for (const Case& c : cases) {
        // The card asked for is cpu 1; an idle cpu 0 stands before it, so reading the wrong core
        // would show 0%.
        const Snapshot s = with_cores({0.0, c.usage});
        const Palette palette = c.dark ? Palette::dark_look() : Palette::light_look();
        const readouts::CardPercent shown = readouts::card_percent(s, 1, palette);
        EXPECT_STREQ(shown.text, c.text) << c.usage;
        EXPECT_STREQ(shown.colour, c.colour) << c.usage;
        EXPECT_FALSE(shown.offline);
        EXPECT_DOUBLE_EQ(shown.usage, c.usage);
    }
}

TEST_F(Readouts, OfflineCardShowsNoValueAndNoLoad) {
    Snapshot s = with_cores({0.8, 0.9});
    s.cores[1].offline = true;
    // Cpu 1 exists but is marked offline, cpu 5 lies beyond the two cores. Both must read alike,
    // and the 0.9 stored for cpu 1 must not come through.
    for (const int cpu : {1, 5}) {
        const readouts::CardPercent shown = readouts::card_percent(s, cpu, Palette::light_look());
        EXPECT_TRUE(shown.offline) << cpu;
        EXPECT_STREQ(shown.text, "–") << cpu;
        EXPECT_STREQ(shown.colour, "") << cpu;
        EXPECT_EQ(shown.usage, 0.0) << cpu;
    }
}

TEST_F(Readouts, ClocksOfCpusAndTheFastest) {
    Snapshot s;
    // With no clocks in the snapshot both calls give 0.0 and do not index the empty list.
    EXPECT_EQ(readouts::fastest_clock(s), 0.0);
    EXPECT_EQ(readouts::clock_of(s, 0), 0.0);
    s.frequencies = {1200, 3400, 800};
    EXPECT_EQ(readouts::fastest_clock(s), 3400);
    EXPECT_EQ(readouts::clock_of(s, 2), 800);
    // Three clocks have the indexes 0 to 2, so 3 is one past the end and -1 lies before the start.
    EXPECT_EQ(readouts::clock_of(s, 3), 0.0);
    EXPECT_EQ(readouts::clock_of(s, -1), 0.0);
}

TEST_F(Readouts, TemperatureAndPowerWhereKnown) {
    struct Case {
        double celsius;
        double watts;
        const char* markup;
    };
    // A negative reading means unknown and drops its part. The two blanks belong to the power
    // part, so they stay when the temperature is missing. 12.34 watts keep one decimal, 54.4
    // degrees none.
    const Case cases[] = {
        {54.4, 12.34, "<span color='#112233'>CPU 54°C</span>  12.3W"},
        {-1, 5, "  5.0W"},
        {70, -1, "<span color='#112233'>CPU 70°C</span>"},
        {-1, -1, ""},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.temperature = c.celsius;
        s.power = c.watts;
        EXPECT_EQ(readouts::temperature_power_markup(s, "#112233"), c.markup);
    }
}

TEST_F(Readouts, InfoLineFromLongestToShortest) {
    struct Case {
        int logical;
        int physical;
        double used_gb;
        double total_gb;
        bool count_known;
        std::vector<std::string> candidates;
    };
    // Threads are named where the physical count is known and differs from the logical one: 8 and
    // 4 give both, 8 and 8 or 4 and 0 give cores alone. With nothing to tell, the list holds one
    // empty string and is not itself empty.
    const Case cases[] = {
        {8,
         4,
         12.3,
         31.2,
         true,
         {"4 Cores / 8 Threads / RAM 12/31 GB", "4C/8T / RAM 12/31 GB", "4C/8T / 12/31 GB",
          "4C/8T"}},
        {8, 8, -1, -1, true, {"8 Cores", "8C"}},
        {4,
         0,
         0.2,
         0.4,
         true,
         {"4 Cores / RAM 0.2/0.4 GB", "4C / RAM 0.2/0.4 GB", "4C / 0.2/0.4 GB", "4C"}},
        {8, 4, 12.3, 31.2, false, {"RAM 12/31 GB", "12/31 GB"}},
        {0, 0, -1, -1, false, {""}},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.logical_count = c.logical;
        s.physical_count = c.physical;
        s.mem_used_gb = c.used_gb;
        s.mem_total_gb = c.total_gb;
        const readouts::InfoFacts facts = readouts::info_facts(s);
        EXPECT_EQ(facts.logical, c.logical);
        EXPECT_EQ(readouts::info_line_candidates(facts, c.count_known, i18n()), c.candidates)
            << c.logical << " " << c.total_gb;
    }
}

TEST_F(Readouts, InfoLineCountsTheCpusThatRun) {
    Snapshot s = with_cores({0.1, 0.2, 0.3});
    s.logical_count = 3;
    // Three logical cpus less the one offline leave two.
    s.cores[2].offline = true;
    EXPECT_EQ(readouts::info_facts(s).logical, 2);
}

TEST_F(Readouts, ThrottleMarkupAndTooltip) {
    struct Case {
        bool thermal;
        double celsius;
        double limit;
        bool dark;
        const char* markup;
        const char* tooltip;
    };
    // A known temperature replaces the percentage in the tooltip, or leads it when the thermal
    // flag is set. With the temperature unknown, the limit alone is not shown.
    const Case cases[] = {
        {false, -1, -1, false, "<span color='#199933'>Throttle 25%</span>", "Throttle 25%"},
        {false, 80, 100, false, "<span color='#199933'>Throttle 25%</span>", "80°C / 100°C"},
        {true, 80, 100, true, "<span color='#ff593f'>🔥 Throttle 25%</span>",
         "Throttle: 80°C / 100°C\nThrottle 25%"},
        {true, -1, 100, true, "<span color='#ff593f'>🔥 Throttle 25%</span>", "Throttle 25%"},
    };
    for (const Case& c : cases) {
        Snapshot s = with_cores({0.9, 0.9});
        // The cores run at 1000 of 2000 and 2000 of 2000, on average 75% of their maximum, hence
        // the 25% in each case.
        s.frequencies = {1000, 2000};
        s.max_frequencies = {2000, 2000};
        s.thermal_throttling = c.thermal;
        s.temperature = c.celsius;
        s.temp_limit = c.limit;
        const Palette palette = c.dark ? Palette::dark_look() : Palette::light_look();
        const readouts::Throttle shown = readouts::throttle(s, palette, c.dark, i18n());
        EXPECT_TRUE(shown.shown);
        EXPECT_EQ(shown.markup, c.markup);
        EXPECT_EQ(shown.tooltip, c.tooltip);
    }
}

TEST_F(Readouts, NoThrottleWithoutClocks) {
    // The core is busy, but without clocks there is nothing to compare with a maximum.
    const Snapshot s = with_cores({0.9});
    EXPECT_FALSE(readouts::throttle(s, Palette::light_look(), false, i18n()).shown);
}

TEST_F(Readouts, HostNamedOrAwaited) {
    Snapshot s;
    EXPECT_EQ(readouts::host_label(s, "box", i18n()), "box");
    s.waiting = true;
    EXPECT_EQ(readouts::host_label(s, "box", i18n()), "Reconnecting to box…");
}

} // namespace
