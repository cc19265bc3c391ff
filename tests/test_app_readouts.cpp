#include "app_widget_test.h"
#include "look/i18n.h"
#include "machine_fixtures.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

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
        double r = -1;
        double g = -1;
        double b = -1;
        App::usage_color(c.u, c.dark, r, g, b);
        EXPECT_DOUBLE_EQ(r, c.r);
        EXPECT_DOUBLE_EQ(g, c.g);
        EXPECT_DOUBLE_EQ(b, c.b);
    }
}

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
        EXPECT_EQ(App::freq_texts(c.mhz), c.texts);
    }
}

// A machine of 16 logical CPUs on 8 cores with 12 of 31 GiB in use and a package at 65 °C.
void write_machine(const TempTree& tree, int physical) {
    for (int i = 0; i < 16; ++i) {
        const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
        tree.write(cpu + "/topology/physical_package_id", "0\n");
        tree.write(cpu + "/topology/core_id", std::to_string(i % physical) + "\n");
    }
    tree.write("proc/meminfo", "MemTotal:       32505856 kB\n"
                               "MemFree:         1000000 kB\n"
                               "MemAvailable:   19922944 kB\n");
    tree.write("proc/cpuinfo", "model name\t: Test CPU\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "65000\n");
}

class ReadoutTest : public AppWidgetTest {
protected:
    void build(int physical, std::vector<CpuCluster> clusters = fixture::clusters({16})) {
        renew();
        write_machine(m_machine, physical);
        auto metrics = std::make_unique<SystemMetrics>(m_machine.root());
        metrics->sample_once();
        AppTestAccess::set_sys_metrics(app(), std::move(metrics));
        AppTestAccess::set_clusters(app(), std::move(clusters));
        AppTestAccess::set_columns(app(), 4);
        AppTestAccess::make_window(app());
        app().build_layout();
    }

    App::Cache& cache() { return AppTestAccess::cache(app()); }

    // The label's markup; a label of plain text in one colour reads as the markup of it.
    static std::string markup(GtkWidget* label) {
        const std::string text = gtk_label_get_label(GTK_LABEL(label));
        PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(label));
        if (!attributes)
            return text;
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        const auto* colour = reinterpret_cast<const PangoAttrColor*>(
            pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
        std::string out = text;
        if (colour) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour->color.red >> 8,
                          colour->color.green >> 8, colour->color.blue >> 8);
            out = std::string("<span color='") + hex + "'>" + text + "</span>";
        }
        pango_attr_iterator_destroy(it);
        return out;
    }
    static std::string tooltip(GtkWidget* widget) {
        gchar* text = gtk_widget_get_tooltip_text(widget);
        std::string out = text ? text : "<none>";
        g_free(text);
        return out;
    }

    // Gives the info label exactly `width` pixels, as a parent box would.
    void allocate_info(int width) {
        GtkWidget* label = AppTestAccess::info_label(app());
        gtk_widget_show(label);
        int minimum = 0;
        gtk_widget_get_preferred_width(label, &minimum, nullptr);
        gtk_widget_get_preferred_height_for_width(label, width, &minimum, nullptr);
        GtkAllocation area{0, 0, width, 20};
        gtk_widget_size_allocate(label, &area);
        ASSERT_EQ(gtk_widget_get_allocated_width(label), width);
    }

    std::string info_for(int width) {
        allocate_info(width);
        AppTestAccess::update_info_line(app());
        return gtk_label_get_text(GTK_LABEL(AppTestAccess::info_label(app())));
    }

    TempTree m_machine;
};

TEST_F(ReadoutTest, InfoLinePicksTheLongestCandidateThatFits) {
    build(8);
    cache().cores.resize(16);
    cache().mem_used_gb = 12.0;
    cache().mem_total_gb = 31.0;
    const std::vector<std::string> candidates = {"8 Cores / 16 Threads / RAM 12/31 GB",
                                                 "8C/16T / RAM 12/31 GB", "8C/16T / 12/31 GB",
                                                 "8C/16T"};
    GtkWidget* label = AppTestAccess::info_label(app());

    // 20 pixels or less count as no usable width: the longest text, left to wrap.
    EXPECT_EQ(info_for(20), candidates[0]);
    // 21 pixels fit none of them: the shortest.
    EXPECT_EQ(info_for(21), candidates[3]);
    EXPECT_EQ(info_for(2000), candidates[0]);
    for (size_t i = 1; i < candidates.size(); ++i) {
        SCOPED_TRACE(candidates[i]);
        const int exact = App::text_width(label, candidates[i]);
        ASSERT_LT(exact, App::text_width(label, candidates[i - 1]));
        EXPECT_EQ(info_for(exact), candidates[i]);
        EXPECT_EQ(info_for(exact - 1),
                  i + 1 < candidates.size() ? candidates[i + 1] : candidates.back());
    }
}

TEST_F(ReadoutTest, InfoLineFormsWithoutMemoryOrThreads) {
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
        build(c.physical);
        cache().cores.resize(16);
        cache().mem_used_gb = c.used;
        cache().mem_total_gb = c.total;
        EXPECT_EQ(info_for(2000), c.wide);
        EXPECT_EQ(info_for(21), c.narrow);
    }
}

TEST_F(ReadoutTest, InfoLineBeforeTheFirstSampleCountsTheKnownCpus) {
    build(8);
    ASSERT_TRUE(cache().cores.empty());
    EXPECT_EQ(info_for(2000), "8 Cores / 16 Threads");
}

TEST_F(ReadoutTest, InfoLineBeforeAllocationUsesTheWindowWidth) {
    build(8);
    cache().cores.resize(16);
    cache().mem_used_gb = 12.0;
    cache().mem_total_gb = 31.0;
    GtkWidget* label = AppTestAccess::info_label(app());
    const std::string second = "8C/16T / RAM 12/31 GB";
    AppTestAccess::set_last_window_w(app(), App::text_width(label, second) + 12);
    AppTestAccess::update_info_line(app());
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), second);
}

// A layout built anew, as an orientation switch or a change between one and more rows
// does, starts with an empty info label that the next refresh must fill.
TEST_F(ReadoutTest, InfoLineOfARebuiltLayoutIsSetAgain) {
    build(8);
    cache().cores.resize(16);
    AppTestAccess::set_last_window_w(app(), 2000);
    AppTestAccess::update_info_line(app());
    const std::string before = gtk_label_get_text(GTK_LABEL(AppTestAccess::info_label(app())));
    ASSERT_EQ(before, "8 Cores / 16 Threads");

    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(app().window())));
    for (App::ClusterUI& ui : AppTestAccess::clusters_ui(app())) {
        g_object_unref(ui.section_hdr);
        for (App::CoreWidgets& core : ui.cores)
            g_object_unref(core.card);
    }
    AppTestAccess::clusters_ui(app()).clear();
    app().build_layout();

    AppTestAccess::update_info_line(app());
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(AppTestAccess::info_label(app()))), before);
}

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
        EXPECT_DOUBLE_EQ(AppTestAccess::compute_throttle(app()), c.expected);
    }
}

TEST_F(ReadoutTest, ThrottleLabelTextColourAndTooltip) {
    build(8);
    GtkWidget* label = AppTestAccess::throttle_label(app());
    cache().cores = {CoreStats{0.5, {}}, CoreStats{1.0, {}}};
    cache().frequencies = {2000, 4400};
    cache().max_frequencies = {4000, 4000};
    AppTestAccess::update_throttle_label(app());
    // 25% is in the low band: (0.1, 0.6, 0.2) truncated to bytes.
    EXPECT_EQ(markup(label), "<span color='#199933'>Throttle 25%</span>");
    // Not throttling thermally: temperature against its limit.
    EXPECT_EQ(tooltip(label), "65°C / 95°C");

    cache().frequencies = {2400, 2000};
    AppTestAccess::update_throttle_label(app());
    EXPECT_EQ(markup(label), "<span color='#cc9900'>Throttle 45%</span>");
    cache().frequencies = {800, 1000};
    AppTestAccess::update_throttle_label(app());
    EXPECT_EQ(markup(label), "<span color='#e53319'>Throttle 78%</span>");

    cache().frequencies.clear();
    AppTestAccess::update_throttle_label(app());
    EXPECT_EQ(markup(label), "");
    EXPECT_EQ(tooltip(label), "<none>");
}

TEST_F(ReadoutTest, ThermalThrottlingShowsTheFlame) {
    struct Case {
        bool temperature;
        bool dark;
        std::string markup, tooltip;
    } cases[] = {
        {true, false, "<span color='#d8190c'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%"},
        {true, true, "<span color='#ff593f'>🔥 Throttle 25%</span>",
         "Throttle: 65°C / 95°C\nThrottle 25%"},
        {false, false, "<span color='#d8190c'>🔥 Throttle 25%</span>", "Throttle 25%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup + (c.temperature ? " with" : " without") + " temperature");
        build(8);
        TempTree machine;
        write_machine(machine, 8);
        if (!c.temperature)
            machine.write("sys/class/thermal/thermal_zone0/temp", "garbage\n");
        const std::string counter =
            "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
        machine.write(counter, "1\n");
        auto metrics = std::make_unique<SystemMetrics>(machine.root());
        machine.write(counter, "2\n");
        metrics->sample_once();
        ASSERT_TRUE(metrics->is_thermal_throttling());
        ASSERT_EQ(metrics->get_temperature() >= 0, c.temperature);
        AppTestAccess::set_sys_metrics(app(), std::move(metrics));
        AppTestAccess::set_dark(app(), c.dark);

        cache().cores = {CoreStats{0.5, {}}, CoreStats{1.0, {}}};
        cache().frequencies = {2000, 4400};
        cache().max_frequencies = {4000, 4000};
        AppTestAccess::update_throttle_label(app());
        GtkWidget* label = AppTestAccess::throttle_label(app());
        EXPECT_EQ(markup(label), c.markup);
        EXPECT_EQ(tooltip(label), c.tooltip);
    }
}

TEST_F(ReadoutTest, RefreshSetsPercentagesAndTemperature) {
    // Two cards beyond the two CPUs that the sampler knows: they report nothing.
    build(8, {fixture::cluster(0, 4, 0)});
    AppTestAccess::set_cpu_reader(app(), fixture::sampled_reader(m_machine, {999, 500}, 3));
    app().update();

    const std::vector<App::CoreWidgets>& cores = AppTestAccess::clusters_ui(app())[0].cores;
    // 0.999 shows as 100% but keeps the colour of its own band.
    EXPECT_EQ(markup(cores[0].pct_label), "<span color='#e53319'>100%</span>");
    EXPECT_EQ(markup(cores[1].pct_label), "<span color='#cc9900'>50%</span>");
    EXPECT_EQ(markup(cores[2].pct_label), "–");
    EXPECT_EQ(markup(cores[3].pct_label), "–");
    EXPECT_EQ(cache().cores.size(), 2u);
    EXPECT_EQ(cache().cores[0].history.size(), 3u);
    EXPECT_NEAR(cache().total, 0.7495, 1e-9);
    EXPECT_DOUBLE_EQ(cache().mem_total_gb, 31.0);

    // The light theme's text colour; no power counter on the fake machine.
    EXPECT_EQ(markup(AppTestAccess::right_info_label(app())),
              "<span color='#404040'>CPU 65°C</span>");
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(AppTestAccess::cpu_label(app()))),
              std::string("Test CPU"));
}

TEST_F(ReadoutTest, SmallBoardShowsItsMemoryInTenths) {
    TempTree board;
    machine_fixtures::small_arm32_board(board);
    AppTestAccess::set_sys_metrics(app(), std::make_unique<SystemMetrics>(board.root()));
    AppTestAccess::set_cpu_reader(app(), std::make_unique<CPUReader>(board.root()));
    AppTestAccess::set_clusters(app(), {fixture::cluster(0, 1, 0)});
    AppTestAccess::make_window(app());
    app().build_layout();
    app().update();
    EXPECT_EQ(info_for(2000), "1 Cores / RAM 0.1/0.3 GB");
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(AppTestAccess::cpu_label(app()))),
              std::string("ARMv6-compatible processor rev 7 (v6l)"));
}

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
        app().update();
        GtkWidget* label = AppTestAccess::right_info_label(app());
        EXPECT_EQ(markup(label), std::string("<span color='") + c.shown + "'>CPU 65°C</span>");
        EXPECT_EQ(gtk_label_get_text(GTK_LABEL(label)), std::string("CPU 65°C"));
        EXPECT_EQ(settings.text_light, c.stored);
    }
    settings = Settings{};
}

TEST_F(ReadoutTest, RefreshWithNothingKnown) {
    TempTree empty;
    AppTestAccess::set_sys_metrics(app(), std::make_unique<SystemMetrics>(empty.root()));
    AppTestAccess::set_cpu_reader(app(), std::make_unique<CPUReader>(empty.root()));
    AppTestAccess::set_clusters(app(), {fixture::cluster(0, 2, 1)});
    AppTestAccess::make_window(app());
    app().build_layout();
    app().update();
    EXPECT_EQ(markup(AppTestAccess::right_info_label(app())), "");
    EXPECT_EQ(markup(AppTestAccess::throttle_label(app())), "");
    EXPECT_EQ(markup(AppTestAccess::clusters_ui(app())[0].cores[1].pct_label),
              "<span color='#199933'>0%</span>");
}

// Whole machines with offline or sparsely numbered CPUs, read by the real samplers: every
// present CPU has a card with its own number and its own load; offline ones show a dash.
TEST_F(ReadoutTest, EveryCardShowsItsOwnCpu) {
    struct Case {
        const char* name;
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
        renew();
        TempTree machine;
        const std::vector<int> online = c.build(machine);
        auto metrics = std::make_unique<SystemMetrics>(machine.root());
        metrics->sample_once();
        AppTestAccess::set_clusters(
            app(), CpuTopology::detect(metrics->get_cpu_numbers(), machine.root()));
        AppTestAccess::set_sys_metrics(app(), std::move(metrics));
        auto reader = std::make_unique<CPUReader>(machine.root());
        reader->take_first_sample();
        machine.write("proc/stat", machine_fixtures::proc_stat(online, 2));
        reader->sample_once();
        AppTestAccess::set_cpu_reader(app(), std::move(reader));
        AppTestAccess::set_columns(app(), 4);
        AppTestAccess::make_window(app());
        app().build_layout();
        app().update();

        size_t cards = 0;
        for (const App::ClusterUI& ui : AppTestAccess::clusters_ui(app())) {
            for (const App::CoreWidgets& core : ui.cores) {
                SCOPED_TRACE(core.cpu_index);
                ++cards;
                EXPECT_EQ(gtk_label_get_text(GTK_LABEL(core.name_label)),
                          "Core " + std::to_string(core.cpu_index + 1));
                const bool is_online =
                    std::find(online.begin(), online.end(), core.cpu_index) != online.end();
                const std::string pct = markup(core.pct_label);
                if (!is_online) {
                    EXPECT_EQ(pct, "–");
                    continue;
                }
                const int percent =
                    static_cast<int>(std::lround(machine_fixtures::load_of(core.cpu_index) * 100));
                // Appended, not added: GCC 12 at -O3 warns falsely (-Wrestrict) on ">" + string.
                std::string shown = ">";
                shown.append(std::to_string(percent)).append("%<");
                EXPECT_NE(pct.find(shown), std::string::npos) << pct;
            }
        }
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(info_for(2000), c.info);
    }
}

} // namespace
