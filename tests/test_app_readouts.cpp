/*
 * Checks the figures the monitor window draws: the colour and text helpers directly, then the
 * labels of a built window. The widget tests write fake proc and sys files into a temporary tree,
 * build the window on samplers that read it, and take a snapshot. From there a test either edits
 * that snapshot and pushes it with show(), or calls refresh() to let the samplers fill a new one.
 * Expected texts and colours are spelled out, so a change to a band, a threshold or a wording has
 * to be repeated here.
 */
#include "app_widget_test.h"
#include "look/i18n.h"
#include "machine_fixtures.h"
#include "store/settings.h"
#include "test_access.h"
#include "ui/monitor/percent_readout.h"
#include "ui/monitor/readout_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A band includes its lower bound: 0.2999 is still low, 0.3 is middle, 0.7 is high. A NaN load
// falls in the low band in both themes. The rows sit right at the edges, so moving a threshold or
// turning >= into > shows up.
TEST(UsageColor, BandsAndThemes) {
    struct Case {
        double u;
        bool dark;
        double r, g, b;
    } cases[] = {
        {0.0, false, 0.1, 0.6, 0.2},    {0.2999, false, 0.1, 0.6, 0.2},
        {0.3, false, 0.8, 0.6, 0.0},    {0.69, false, 0.8, 0.6, 0.0},
        {0.7, false, 0.9, 0.2, 0.1},    {1.0, false, 0.9, 0.2, 0.1},
        {0.2999, true, 0.3, 0.85, 0.4}, {0.3, true, 1.0, 0.75, 0.15},
        {0.7, true, 1.0, 0.35, 0.25},   {NAN, false, 0.1, 0.6, 0.2},
        {NAN, true, 0.3, 0.85, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << (c.dark ? " dark" : " light"));
        // No colour channel can be -1, so a channel that usage_color leaves unwritten fails the
        // comparison.
        double r = -1;
        double g = -1;
        double b = -1;
        readout_format::usage_color(c.u, c.dark, r, g, b);
        EXPECT_DOUBLE_EQ(r, c.r);
        EXPECT_DOUBLE_EQ(g, c.g);
        EXPECT_DOUBLE_EQ(b, c.b);
    }
}

// Asked for contrast, every band reads at 4.5:1 on the cards and the total chart of both
// looks; not asked, the bands are exactly as they were.
TEST(UsageColor, HighContrastBandsReadOnPanelsAndCharts) {
    struct Case {
        double u;
        bool dark;
    } cases[] = {
        {0.1, false}, {0.5, false}, {0.9, false}, {0.1, true}, {0.5, true}, {0.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << (c.dark ? " dark" : " light"));
        // The overload that takes a palette has to agree exactly with the one that takes only the
        // dark flag as long as no contrast is asked for.
        Rgb usual;
        readout_format::usage_color(c.u, c.dark, usual.r, usual.g, usual.b);
        Rgb plain{-1, -1, -1};
        readout_format::usage_color(c.u, Palette::for_theme(c.dark), plain.r, plain.g, plain.b);
        EXPECT_DOUBLE_EQ(plain.r, usual.r);
        EXPECT_DOUBLE_EQ(plain.g, usual.g);
        EXPECT_DOUBLE_EQ(plain.b, usual.b);

        const Palette& pal = Palette::for_theme(c.dark, true);
        Rgb legible;
        readout_format::usage_color(c.u, pal, legible.r, legible.g, legible.b);
        for (const std::string& background : {pal.panel, pal.chart_bg}) {
            Rgb behind;
            // Fatal, because the ratio below means nothing if the background string did not parse.
            ASSERT_TRUE(hex_to_rgb(background, behind));
            EXPECT_GE(contrast_ratio(legible, behind), LEGIBLE_CONTRAST)
                << rgb_to_hex(legible) << " on " << background;
        }
    }
}

// Candidates run from longest to shortest so that a caller can take the first that fits. The unit
// is chosen before rounding: 999.6 is below 1000 and stays in MHz, though it prints as 1000 MHz,
// while 1000 itself becomes 1.000 GHz. Zero, negative and NaN clocks give an empty list.
TEST(FreqTexts, LongestFirst) {
    struct Case {
        double mhz;
        std::vector<std::string> texts;
    } cases[] = {
        {4700, {"4.700 GHz", "4.7 GHz", "4.7G", "4.7"}},
        {1000, {"1.000 GHz", "1.0 GHz", "1.0G", "1.0"}},
        {800, {"800 MHz", "800M", "800"}},
        {999.6, {"1000 MHz", "1000M", "1000"}},
        {0, {}},
        {-1, {}},
        {NAN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(readout_format::freq_texts(c.mhz), c.texts);
    }
}

// A machine of 16 logical CPUs on 8 cores with 12 of 31 GiB in use and a package at 65 °C.
void write_machine(const TempTree& tree, int physical) {
    // There are 16 logical CPUs whatever `physical` is; the modulo spreads them over the cores.
    // With 8, CPUs 3 and 11 both get core_id 3 and count as two threads of one core; with 16,
    // every CPU has a core to itself.
    for (int i = 0; i < 16; ++i) {
        const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
        tree.write(cpu + "/topology/physical_package_id", "0\n");
        tree.write(cpu + "/topology/core_id", std::to_string(i % physical) + "\n");
    }
    // 32505856 kB is 31 GiB and 19922944 kB is 19 GiB, so 31 - 19 = 12 GiB are in use. The figure
    // comes from MemAvailable; going by MemFree would give about 30.
    tree.write("proc/meminfo", "MemTotal:       32505856 kB\n"
                               "MemFree:         1000000 kB\n"
                               "MemAvailable:   19922944 kB\n");
    tree.write("proc/cpuinfo", "model name\t: Test CPU\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    // The kernel gives thermal zones in thousandths of a degree, so 65000 is 65 °C.
    tree.write("sys/class/thermal/thermal_zone0/temp", "65000\n");
}

// Fixture that keeps its own copy of the window's snapshot. Edits made through cache() reach the
// labels only with the next show(), and a refresh() or build() throws them away.
class ReadoutTest : public AppWidgetTest {
protected:
    void build(int physical, std::vector<CpuCluster> clusters = fixture::clusters({16})) {
        write_machine(m_machine, physical);
        auto metrics = std::make_unique<SystemMetrics>(m_machine.root());
        // Sampled before the window takes it over, so the first snapshot already holds memory and
        // temperature.
        metrics->sample_once();
        // The base class's build has to be named in full because the one here hides it. The CPU
        // reader has taken no sample, so the snapshot starts without any cores; tests that need
        // loads fill them in themselves.
        AppWidgetTest::build(std::move(clusters), false, 4, std::make_unique<CPUReader>(),
                             std::move(metrics));
        m_shot = test_monitor().snapshot();
    }

    // The snapshot the next show() gives the window.
    Snapshot& cache() { return m_shot; }
    void show() { monitor().update(m_shot); }
    // One refresh from the samplers, as the timer gives it.
    void refresh() {
        // The copy is taken after the update, so cache() holds the values just drawn and not those
        // of the refresh before.
        monitor().update();
        m_shot = monitor().snapshot();
    }

    // The label's markup; a label of plain text in one colour reads as the markup of it.
    static std::string markup(GtkWidget* label) {
        // The colour can be in the label's own markup or in an attribute list beside plain text.
        // Without a list the stored string is returned as it is; with one, the span is rebuilt, so
        // tests compare one form for both.
        const std::string text = gtk_label_get_label(GTK_LABEL(label));
        PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(label));
        if (!attributes)
            return text;
        // A new iterator stands on the first range of the text, so only the colour at the start is
        // read. That is enough for a label in a single colour.
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        const auto* colour = reinterpret_cast<const PangoAttrColor*>(
            pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
        std::string out = text;
        if (colour) {
            char hex[8];
            // Pango keeps 16 bits per channel, and the upper byte is the usual two-digit value:
            // 0x9999 >> 8 is 0x99. The buffer of 8 holds '#', six digits and the terminator.
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour->color.red >> 8,
                          colour->color.green >> 8, colour->color.blue >> 8);
            out = std::string("<span color='") + hex + "'>" + text + "</span>";
        }
        // The colour attribute belongs to the iterator, so it must not be read after this.
        pango_attr_iterator_destroy(it);
        return out;
    }
    // A card's percentage as the markup it stands for.
    static std::string percent_markup(GtkWidget* readout) {
        // An empty colour means the readout is drawn without one of its own, as for the dash of a
        // CPU that reports nothing; the text is then returned bare.
        const std::string text = percent_readout::text(readout);
        const std::string colour = percent_readout::colour(readout);
        return colour.empty() ? text : "<span color='" + colour + "'>" + text + "</span>";
    }
    static std::string tooltip(GtkWidget* widget) {
        gchar* text = gtk_widget_get_tooltip_text(widget);
        std::string out = text ? text : "<none>";
        g_free(text);
        return out;
    }

    // Gives the info label exactly `width` pixels, as a parent box would.
    void allocate_info(int width) {
        // GTK 3 ignores an allocation for a hidden child widget and expects the preferred size to
        // be asked for before one is given, hence the show and the two queries whose results go
        // unused. The method returns void because a fatal gtest assertion needs that.
        GtkWidget* label = panel().info_line;
        gtk_widget_show(label);
        int minimum = 0;
        gtk_widget_get_preferred_width(label, &minimum, nullptr);
        gtk_widget_get_preferred_height_for_width(label, width, &minimum, nullptr);
        GtkAllocation area{0, 0, width, 20};
        gtk_widget_size_allocate(label, &area);
        ASSERT_EQ(gtk_widget_get_allocated_width(label), width);
    }

    // The width must be set before show(), since the text is chosen during the update from the
    // width the label has then.
    std::string info_for(int width) {
        allocate_info(width);
        show();
        return gtk_label_get_text(GTK_LABEL(panel().info_line));
    }

    // Holds the fake machine's files. A test that builds more than once writes the same paths
    // again, so the latest core numbering is the one read.
    TempTree m_machine;
    Snapshot m_shot;
};

// Walks the widths at which the choice changes: each text is used at exactly its own width, and
// one pixel less moves on to the next shorter one. The shortest has nothing after it and stays
// even where it does not fit.
TEST_F(ReadoutTest, InfoLinePicksTheLongestCandidateThatFits) {
    build(8);
    // Sixteen entries give the 16 threads; their loads do not matter for this line.
    cache().cores.resize(16);
    cache().mem_used_gb = 12.0;
    cache().mem_total_gb = 31.0;
    const std::vector<std::string> candidates = {"8 Cores / 16 Threads / RAM 12/31 GB",
                                                 "8C/16T / RAM 12/31 GB", "8C/16T / 12/31 GB",
                                                 "8C/16T"};
    GtkWidget* label = panel().info_line;

    // 20 pixels or less count as no usable width: the longest text, left to wrap.
    EXPECT_EQ(info_for(20), candidates[0]);
    // 21 pixels fit none of them: the shortest.
    EXPECT_EQ(info_for(21), candidates[3]);
    EXPECT_EQ(info_for(2000), candidates[0]);
    for (size_t i = 1; i < candidates.size(); ++i) {
        SCOPED_TRACE(candidates[i]);
        const int exact = MonitorWindow::text_width(label, candidates[i]);
        // Each candidate must be strictly narrower than the one before. Otherwise the longer text
        // would fit at this width too, and the check below would prove nothing.
        ASSERT_LT(exact, MonitorWindow::text_width(label, candidates[i - 1]));
        EXPECT_EQ(info_for(exact), candidates[i]);
        EXPECT_EQ(info_for(exact - 1),
                  i + 1 < candidates.size() ? candidates[i + 1] : candidates.back());
    }
}

TEST_F(ReadoutTest, InfoLineFormsWithoutMemoryOrThreads) {
    // The memory part goes when the figures are negative or the total is 0. The thread part goes
    // when there are as many threads as cores. The switch to tenths lies at a total of 0.5: 0.4999
    // would round to 0 and prints 0.0/0.5, while 0.5001 rounds to 1 and prints 0/1.
    struct Case {
        int physical;
        double used, total;
        std::string wide, narrow;
    } cases[] = {
        {8, -1.0, -1.0, "8 Cores / 16 Threads", "8C/16T"},
        {8, 3.0, 0.0, "8 Cores / 16 Threads", "8C/16T"},
        {16, 12.0, 31.0, "16 Cores / RAM 12/31 GB", "16C"},
        // A total that would print as 0 shows tenths, for both figures.
        {16, 0.09375, 0.267578125, "16 Cores / RAM 0.1/0.3 GB", "16C"},
        {16, 0.04, 0.4999, "16 Cores / RAM 0.0/0.5 GB", "16C"},
        {16, 0.2, 0.5001, "16 Cores / RAM 0/1 GB", "16C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide);
        // The core count comes from the topology files, so each case needs a machine and a window
        // of its own.
        build(c.physical);
        cache().cores.resize(16);
        cache().mem_used_gb = c.used;
        cache().mem_total_gb = c.total;
        EXPECT_EQ(info_for(2000), c.wide);
        EXPECT_EQ(info_for(21), c.narrow);
    }
}

// With no cores in the snapshot the 16 threads cannot be counted from it and have to come from the
// CPUs the window was built with. The memory figures are those of the sample that build() took.
TEST_F(ReadoutTest, InfoLineBeforeTheFirstSampleCountsTheKnownCpus) {
    build(8);
    ASSERT_TRUE(cache().cores.empty());
    EXPECT_EQ(info_for(2000), "8 Cores / 16 Threads / RAM 12/31 GB");
}

TEST_F(ReadoutTest, InfoLineBeforeAllocationUsesTheWindowWidth) {
    build(8);
    cache().cores.resize(16);
    cache().mem_used_gb = 12.0;
    cache().mem_total_gb = 31.0;
    GtkWidget* label = panel().info_line;
    const std::string second = "8C/16T / RAM 12/31 GB";
    // No size has been allocated to the label here, so the window's last width decides. The 12
    // extra pixels leave room for the second text to fit but not for the first.
    MonitorTestAccess::set_last_window_w(monitor(), MonitorWindow::text_width(label, second) + 12);
    show();
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), second);
}

// A layout built anew, as an orientation switch or a change between one and more rows
// does, starts with an empty info label that the next refresh must fill.
TEST_F(ReadoutTest, InfoLineOfARebuiltLayoutIsSetAgain) {
    build(8);
    cache().cores.resize(16);
    MonitorTestAccess::set_last_window_w(monitor(), 2000);
    show();
    const std::string before = gtk_label_get_text(GTK_LABEL(panel().info_line));
    ASSERT_EQ(before, "8 Cores / 16 Threads / RAM 12/31 GB");

    // The rebuild replaces the label, so the pointer is fetched again from panel() afterwards. The
    // same snapshot is then shown once more: skipping the update because the text has not changed
    // would leave the new label empty.
    monitor().rebuild_content();

    show();
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(panel().info_line)), before);
}

// The figure is the mean shortfall, 1 - clock / maximum, over CPUs with a load of at least 0.5. A
// clock above its maximum counts as no shortfall: 2000 and 4400 of 4000 give (0.5 + 0) / 2 = 0.25.
// CPUs with an unknown clock or maximum, a NaN load, or no entry in one of the lists are left out.
// An empty clock or maximum list gives -1, meaning unknown, whereas no busy CPU gives 0.
TEST_F(ReadoutTest, ThrottleCountsBusyCpusOnly) {
    build(8);
    struct Case {
        const char* name;
        std::vector<double> usage, freq, max;
        double expected;
    } cases[] = {
        {"no frequencies", {0.9}, {}, {4000}, -1.0},
        {"no maxima", {0.9}, {2000}, {}, -1.0},
        {"no cores", {}, {2000}, {4000}, 0.0},
        {"all idle", {0.49, 0.1}, {1000, 1000}, {4000, 4000}, 0.0},
        {"one slow, one boosting", {0.5, 1.0}, {2000, 4400}, {4000, 4000}, 0.25},
        {"idle CPU ignored", {0.9, 0.2}, {3000, 400}, {4000, 4000}, 0.25},
        {"unknown clocks ignored", {0.9, 0.9, 0.9}, {0, 1000, 2000}, {4000, 0, 4000}, 0.5},
        {"NaN usage ignored", {NAN, 0.9}, {1000, 3000}, {4000, 4000}, 0.25},
        {"beyond the shortest list", {0.9, 0.9}, {3000, 1000}, {4000}, 0.25},
        // Lists indexed by CPU number: an offline CPU has no clock and no load.
        {"offline CPU between busy ones",
         {0.9, 0.0, 0.9},
         {2000, -1, 3000},
         {4000, 0, 4000},
         0.375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache().cores.clear();
        for (double u : c.usage)
            cache().cores.push_back(CoreStats{u, {}});
        cache().frequencies = c.freq;
        cache().max_frequencies = c.max;
        EXPECT_DOUBLE_EQ(throttle_fraction(cache()), c.expected);
    }
}

TEST_F(ReadoutTest, ThrottleLabelTextColourAndTooltip) {
    build(8);
    GtkWidget* label = panel().throttle;
    cache().cores = {CoreStats{0.5, {}}, CoreStats{1.0, {}}};
    cache().frequencies = {2000, 4400};
    cache().max_frequencies = {4000, 4000};
    show();
    // 25% is in the low band: (0.1, 0.6, 0.2) truncated to bytes.
    EXPECT_EQ(markup(label), "<span color='#199933'>Throttle 25%</span>");
    // Not throttling thermally: temperature against its limit.
    EXPECT_EQ(tooltip(label), "65°C / 95°C");

    // 2400 and 2000 of 4000 fall short by 0.4 and 0.5, mean 0.45, the middle band. The next pair,
    // 800 and 1000, gives 0.8 and 0.75, mean 0.775, which prints as 78% in the high band.
    cache().frequencies = {2400, 2000};
    show();
    EXPECT_EQ(markup(label), "<span color='#cc9900'>Throttle 45%</span>");
    cache().frequencies = {800, 1000};
    show();
    EXPECT_EQ(markup(label), "<span color='#e53319'>Throttle 78%</span>");

    // Without clocks the fraction is -1. Text and tooltip must both be cleared, or the last figure
    // would stay on screen.
    cache().frequencies.clear();
    show();
    EXPECT_EQ(markup(label), "");
    EXPECT_EQ(tooltip(label), "<none>");
}

// Under thermal throttling the label has a red of its own: 25% alone would be in the low band and
// green. The tooltip then carries the percentage as well, with the temperature line in front only
// if a temperature could be read.
TEST_F(ReadoutTest, ThermalThrottlingShowsTheFlame) {
    struct Case {
        bool temperature;
        bool dark;
        std::string markup, tooltip;
        // Whether the desktop asks for contrast, through a high-contrast theme of its own.
        bool high_contrast = false;
    } cases[] = {
        {true, false, "<span color='#d8190c'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%"},
        {true, true, "<span color='#ff593f'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%"},
        {false, false, "<span color='#d8190c'>🔥 Throttle 25%</span>", "Throttle 25%"},
        {true, false, "<span color='#d3190c'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%", true},
        {true, true, "<span color='#ff5a41'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup + (c.temperature ? " with" : " without") + " temperature");
        build(8);
        TempTree machine;
        write_machine(machine, 8);
        // Text that is not a number makes the temperature unknown, which the metrics report as a
        // negative value.
        if (!c.temperature)
            machine.write("sys/class/thermal/thermal_zone0/temp", "garbage\n");
        const std::string counter =
            "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
        // Throttling is recognised by a rise of the counter. It has to stand at 1 when the metrics
        // object is made and at 2 when it samples; written in another order there would be no rise
        // to see.
        machine.write(counter, "1\n");
        auto metrics = std::make_unique<SystemMetrics>(machine.root());
        machine.write(counter, "2\n");
        metrics->sample_once();
        ASSERT_TRUE(metrics->is_thermal_throttling());
        ASSERT_EQ(metrics->get_temperature() >= 0, c.temperature);
        test_monitor().set_metrics(std::move(metrics));
        // The snapshot from build() describes the metrics just replaced, so it is taken again to
        // bring in the thermal state and the temperature.
        cache() = test_monitor().snapshot();
        SettingsStore::instance().mutable_get().theme = c.dark ? "dark" : "light";
        // The theme name has to be in place when apply() runs, because that is when the contrast
        // is decided. It is put back straight after, and the colours expected below are still the
        // ones apply() picked.
        g_object_set(gtk_settings_get_default(), "gtk-theme-name",
                     c.high_contrast ? "HighContrast" : "Adwaita", nullptr);
        test_monitor().theme().apply();
        g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", nullptr);

        cache().cores = {CoreStats{0.5, {}}, CoreStats{1.0, {}}};
        cache().frequencies = {2000, 4400};
        cache().max_frequencies = {4000, 4000};
        show();
        GtkWidget* label = panel().throttle;
        EXPECT_EQ(markup(label), c.markup);
        EXPECT_EQ(tooltip(label), c.tooltip);
    }
}

// The colour a label's markup gives its text.
Rgb colour_of(const std::string& markup) {
    Rgb colour{-1, -1, -1};
    // Skips the seven characters of "color='" and takes the seven of "#rrggbb". Markup without a
    // colour leaves -1 in every channel, which matches no real colour.
    const std::size_t at = markup.find("color='");
    if (at != std::string::npos)
        hex_to_rgb(markup.substr(at + 7, 7), colour);
    return colour;
}

// A high-contrast desktop theme asks for contrast as the portal's setting does: the cards'
// percentages and the throttle figure read at 4.5:1 on their panel in both looks, and go back
// to their usual colours when the desktop does.
TEST_F(ReadoutTest, AHighContrastDesktopThemeMakesTheLoadsLegible) {
    build(8);
    // These settings are shared by the whole process, so the theme name is remembered here and set
    // again at the end for the tests that follow.
    GtkSettings* toolkit = gtk_settings_get_default();
    gchar* stored = nullptr;
    g_object_get(toolkit, "gtk-theme-name", &stored, nullptr);
    const std::string usual_theme = stored ? stored : "Adwaita";
    g_free(stored);
    // Contrast follows from the desktop theme's name and the look from the program's own setting,
    // so a light HighContrast with the dark look still counts. Rows with and without contrast
    // alternate in one window, which also tests the way back to the usual colours.
    struct Case {
        const char* desktop_theme;
        bool dark;
        bool legible;
    } cases[] = {
        {"HighContrast", false, true},        {"HighContrastInverse", true, true},
        {"HighContrast", true, true},         {"Adwaita", false, false},
        {"HighContrastInverse", false, true}, {"Adwaita", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop_theme) + (c.dark ? " dark" : " light"));
        g_object_set(toolkit, "gtk-theme-name", c.desktop_theme, nullptr);
        SettingsStore::instance().mutable_get().theme = c.dark ? "dark" : "light";
        test_monitor().theme().apply();
        ASSERT_EQ(test_monitor().theme().high_contrast(), c.legible);
        Rgb panel_colour;
        ASSERT_TRUE(hex_to_rgb(SettingsStore::instance().get().panel(c.dark), panel_colour));
        // The three bands on the cards, and a throttle of 25 % from the one busy CPU.
        cache().cores = {CoreStats{0.1, {}}, CoreStats{0.5, {}}, CoreStats{0.9, {}}};
        // Loads 0.5 and 0.9 both count as busy, with shortfalls of 0.5 and 0, mean 0.25. The CPU
        // at 0.1 is left out; with its 0.4 the mean would be 0.3 and the figure would move to the
        // middle band.
        cache().frequencies = {2400, 2000, 4000};
        cache().max_frequencies = {4000, 4000, 4000};
        show();
        const std::vector<MonitorWindow::Card>& cards = monitor().sections()[0].cards;
        // Pairs each shown text with the load that picks its band, so the throttle figure and the
        // cards go through the same checks.
        std::vector<std::pair<std::string, double>> shown = {{markup(panel().throttle), 0.25}};
        for (int i = 0; i < 3; ++i)
            shown.emplace_back(percent_markup(cards[i].percent), cache().cores[i].usage);
        for (const auto& [text, load] : shown) {
            SCOPED_TRACE(text);
            const Rgb colour = colour_of(text);
            Rgb usual;
            readout_format::usage_color(load, c.dark, usual.r, usual.g, usual.b);
            if (c.legible) {
                EXPECT_GE(contrast_ratio(colour, panel_colour), LEGIBLE_CONTRAST);
            } else {
                // The shown colour was cut to whole bytes, so it may be up to one step of 1/255
                // off: 0.1 becomes 25/255, about 0.098.
                EXPECT_NEAR(colour.r, usual.r, 1.0 / 255);
                EXPECT_NEAR(colour.g, usual.g, 1.0 / 255);
                EXPECT_NEAR(colour.b, usual.b, 1.0 / 255);
            }
        }
    }
    g_object_set(toolkit, "gtk-theme-name", usual_theme.c_str(), nullptr);
}

TEST_F(ReadoutTest, RefreshSetsPercentagesAndTemperature) {
    // Two cards beyond the two CPUs that the sampler knows: they report nothing.
    build(8, {fixture::cluster(0, 4, 0)});
    // The loads are given in thousandths, 999 and 500, and the reader takes three samples, which
    // is the history length checked below. The total is their mean, (0.999 + 0.5) / 2 = 0.7495.
    std::unique_ptr<CPUReader> reader = fixture::sampled_reader(m_machine, {999, 500}, 3);
    test_monitor().swap_reader(reader);
    refresh();

    const std::vector<MonitorWindow::Card>& cores = monitor().sections()[0].cards;
    // 0.999 shows as 100% but keeps the colour of its own band.
    EXPECT_EQ(percent_markup(cores[0].percent), "<span color='#e53319'>100%</span>");
    EXPECT_EQ(percent_markup(cores[1].percent), "<span color='#cc9900'>50%</span>");
    EXPECT_EQ(percent_markup(cores[2].percent), "–");
    EXPECT_EQ(percent_markup(cores[3].percent), "–");
    EXPECT_EQ(cache().cores.size(), 2u);
    EXPECT_EQ(cache().cores[0].history.size(), 3u);
    EXPECT_NEAR(cache().total, 0.7495, 1e-9);
    EXPECT_DOUBLE_EQ(cache().mem_total_gb, 31.0);

    // The light theme's text colour; no power counter on the fake machine.
    EXPECT_EQ(markup(panel().temperature_power), "<span color='#404040'>CPU 65°C</span>");
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(panel().cpu_name)), std::string("Test CPU"));
}

TEST_F(ReadoutTest, SmallBoardShowsItsMemoryInTenths) {
    TempTree board;
    machine_fixtures::small_arm32_board(board);
    // Goes straight to the base class's build so that both samplers read the board's files and not
    // the usual test machine. Nothing has been sampled yet; the refresh() below does that and
    // fills the snapshot.
    AppWidgetTest::build({fixture::cluster(0, 1, 0)}, false, 4,
                         std::make_unique<CPUReader>(board.root()),
                         std::make_unique<SystemMetrics>(board.root()));
    refresh();
    EXPECT_EQ(info_for(2000), "1 Cores / RAM 0.1/0.3 GB");
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(panel().cpu_name)),
              std::string("ARMv6-compatible processor rev 7 (v6l)"));
}

// The stored colour is tidied only for display: a missing hash is added and the digits become
// upper case, while the setting keeps what was typed. The capitals come from the label's own
// markup, as markup() writes attribute colours in lower case.
TEST_F(ReadoutTest, TemperatureColourIsWrittenWithItsHash) {
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"0000FF", "#0000FF"},
        {"#00ff00", "#00FF00"},
        // Not a colour at all: the theme's own text colour keeps the label readable.
        {"bogus", "#404040"},
    };
    Settings& settings = SettingsStore::instance().mutable_get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.text_light = c.stored;
        build(8);
        refresh();
        GtkWidget* label = panel().temperature_power;
        EXPECT_EQ(markup(label), std::string("<span color='") + c.shown + "'>CPU 65°C</span>");
        EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), std::string("CPU 65°C"));
        EXPECT_EQ(settings.text_light, c.stored);
    }
    // `settings` refers to the store shared by all tests, so this assignment puts the defaults
    // back for them.
    settings = Settings{};
}

// Both samplers read an empty tree. Temperature and throttle stay blank, while the card shows 0%
// in the low band's colour, unlike the dash of a card whose CPU is missing from a known list.
TEST_F(ReadoutTest, RefreshWithNothingKnown) {
    TempTree empty;
    AppWidgetTest::build({fixture::cluster(0, 2, 1)}, false, 4,
                         std::make_unique<CPUReader>(empty.root()),
                         std::make_unique<SystemMetrics>(empty.root()));
    refresh();
    EXPECT_EQ(markup(panel().temperature_power), "");
    EXPECT_EQ(markup(panel().throttle), "");
    EXPECT_EQ(percent_markup(monitor().sections()[0].cards[1].percent),
              "<span color='#199933'>0%</span>");
}

// Whole machines with offline or sparsely numbered CPUs, read by the real samplers: every
// present CPU has a card with its own number and its own load; offline ones show a dash.
TEST_F(ReadoutTest, EveryCardShowsItsOwnCpu) {
    struct Case {
        const char* name;
        // Writes the machine's files into the tree and returns the numbers of the CPUs that are
        // online.
        std::vector<int> (*build)(const TempTree&);
        size_t cards;
        const char* info;
    } cases[] = {
        {"SMT switched off", machine_fixtures::smt_off_workstation, 16, "8 Cores / RAM 8/32 GB"},
        {"CPU 0 offline", machine_fixtures::cpu0_offline_desktop, 4, "3 Cores / RAM 2/8 GB"},
        {"present CPUs 0-15 and 88-103", machine_fixtures::sparse_partition, 32,
         "4 Cores / 32 Threads / RAM 16/64 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree machine;
        const std::vector<int> online = c.build(machine);
        auto metrics = std::make_unique<SystemMetrics>(machine.root());
        metrics->sample_once();
        std::vector<CpuCluster> clusters =
            CpuTopology::detect(metrics->get_cpu_numbers(), machine.root());
        auto reader = std::make_unique<CPUReader>(machine.root());
        // A load is the difference between two readings of proc/stat, so the file is rewritten
        // between the first sample and the second. Without the rewrite the counters would not have
        // moved.
        reader->take_first_sample();
        machine.write("proc/stat", machine_fixtures::proc_stat(online, 2));
        reader->sample_once();
        AppWidgetTest::build(std::move(clusters), false, 4, std::move(reader), std::move(metrics));
        refresh();

        size_t cards = 0;
        for (const MonitorWindow::Section& ui : monitor().sections()) {
            for (const MonitorWindow::Card& core : ui.cards) {
                SCOPED_TRACE(core.cpu_index);
                ++cards;
                // Titles count from 1 and keep the CPU's own number: CPU 88 is "Core 89", wherever
                // its card stands in the window.
                EXPECT_EQ(gtk_label_get_text(GTK_LABEL(core.title)),
                          "Core " + std::to_string(core.cpu_index + 1));
                const bool is_online =
                    std::find(online.begin(), online.end(), core.cpu_index) != online.end();
                const std::string pct = percent_markup(core.percent);
                if (!is_online) {
                    EXPECT_EQ(pct, "–");
                    continue;
                }
                const int percent =
                    static_cast<int>(std::lround(machine_fixtures::load_of(core.cpu_index) * 100));
                // Appended, not added: GCC 12 at -O3 warns falsely (-Wrestrict) on ">" + string.
                std::string shown = ">";
                // The bracket of the span tag on either side makes the match exact; a bare "5%"
                // would also be found in "25%".
                shown.append(std::to_string(percent)).append("%<");
                EXPECT_NE(pct.find(shown), std::string::npos) << pct;
            }
        }
        // Offline CPUs keep their cards but are not counted in the info line: with CPU 0 offline
        // there are 4 cards and 3 cores.
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(info_for(2000), c.info);
    }
}

} // namespace
