#include "app/app.h"
#include "app_fixture.h"
#include "child_test.h"
#include "file_writes.h"
#include "fresh_x_server.h"
#include "look/i18n.h"
#include "machine/cpu_topology.h"
#include "machine_fixtures.h"
#include "pinned_fonts.h"
#include "private_bus.h"
#include "shown_window.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "ui/monitor/first_layout.h"
#include "ui/monitor/monitor_window.h"
#include "ui/placement/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros such as None that clash with other headers.
#include "program_runner.h"

namespace {

void pump_events() {
    for (int i = 0; i < 50; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each test gets a fresh HOME, so the stores read and write only its files.
class AppWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
    }
    void SetUp() override {
        if (!gdk_display_get_default())
            GTEST_SKIP() << "no display";
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        unsetenv("VANTOREL_TRACE");
        fixture::tiered_machine(m_machine, {4});
    }
    void TearDown() override {
        m_app.reset();
        unsetenv("VANTOREL_TRACE");
        // A held save must not reach the next test's HOME.
        GeometryStore::instance().flush();
    }

    GdkRectangle monitor_area() {
        GdkRectangle area{};
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        gdk_monitor_get_geometry(monitor, &area);
        return area;
    }

    // The window's position and size as the toolkit reports them.
    GdkRectangle window_geometry() {
        GdkRectangle at{};
        gtk_window_get_position(GTK_WINDOW(window()), &at.x, &at.y);
        gtk_window_get_size(GTK_WINDOW(window()), &at.width, &at.height);
        return at;
    }

    // What the first start chooses for this window's measures in the monitor's room.
    first_layout::Choice first_choice() {
        std::vector<int> sizes;
        for (const MonitorWindow::Section& section : monitor().sections())
            sizes.push_back(static_cast<int>(section.cards.size()));
        const GdkRectangle area = monitor_area();
        return first_layout::choose(sizes, monitor().first_layout_measures(), area.width,
                                    area.height);
    }

    // Every card's chart at least as tall as it is wide, or the window as tall as the monitor.
    void expect_readable_charts() {
        int w = 0;
        int h = 0;
        gtk_window_get_size(GTK_WINDOW(window()), &w, &h);
        const bool full_height = h >= monitor_area().height;
        for (const MonitorWindow::Section& section : monitor().sections())
            for (const MonitorWindow::Card& card : section.cards) {
                const int chart_w = gtk_widget_get_allocated_width(card.chart);
                const int chart_h = gtk_widget_get_allocated_height(card.chart);
                EXPECT_GT(chart_w, 1) << card.cpu_index;
                if (!full_height) {
                    EXPECT_GE(chart_h, chart_w) << card.cpu_index;
                }
            }
    }

    std::string geometry_file() { return m_home.read(".config/Vantorel/geometry.json"); }

    // The program on `machine`, the test's four-CPU one unless another is given.
    static std::unique_ptr<App> program(const TempTree& machine) {
        return std::make_unique<App>(std::make_unique<CPUReader>(machine.root()),
                                     std::make_unique<SystemMetrics>(machine.root()));
    }
    App& app() {
        if (!m_app)
            m_app = program(m_machine);
        return *m_app;
    }
    MonitorWindow& monitor() { return *app().monitor(); }
    GtkWidget* window() { return app().monitor() ? monitor().window() : nullptr; }

    TempTree m_home;
    TempTree m_machine;
    std::unique_ptr<App> m_app;
};

TEST_F(AppWindowTest, FirstStartIsOneColumnOfSquareChartsCentredOnTheMonitor) {
    app().open_window();
    EXPECT_EQ(monitor().columns(), 1) << "one column of four square charts fits the monitor";
    GtkWindow* window = GTK_WINDOW(AppWindowTest::window());
    EXPECT_STREQ(gtk_window_get_title(window), "Vantorel");
    EXPECT_STREQ(gtk_window_get_default_icon_name(), VANTOREL_APP_ID);
    EXPECT_EQ(gtk_window_get_type_hint(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    EXPECT_TRUE(gtk_window_get_resizable(window));
    int w = 0;
    int h = 0;
    gtk_window_get_default_size(window, &w, &h);
    const first_layout::Choice choice = first_choice();
    EXPECT_EQ(choice.columns, 1);
    EXPECT_EQ(w, choice.width);
    EXPECT_EQ(h, choice.height);

    gtk_widget_show_all(GTK_WIDGET(window));
    pump_events();
    const GdkRectangle area = monitor_area();
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    // Centred by the size it really has.
    int real_w = 0;
    int real_h = 0;
    gtk_window_get_size(window, &real_w, &real_h);
    EXPECT_GE(real_w, 150);
    EXPECT_EQ(real_h, choice.height);
    expect_readable_charts();
    EXPECT_EQ(x, area.x + (area.width - real_w) / 2);
    EXPECT_EQ(y, area.y + (area.height - real_h) / 2);

    // The size limits hold against a request outside them; with its content hidden the
    // content's own minimum cannot hide the limit.
    gtk_widget_hide(gtk_bin_get_child(GTK_BIN(window)));
    gtk_window_resize(window, 20, 20);
    pump_events();
    gtk_window_get_size(window, &w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 150);
    gtk_window_resize(window, area.width + 500, area.height + 500);
    pump_events();
    gtk_window_get_size(window, &w, &h);
    EXPECT_LE(w, area.width);
    EXPECT_LE(h, area.height);
}

// Machines whose square charts need more columns, or more than the monitor has room for.
TEST_F(AppWindowTest, FirstStartChoosesTheColumnsForSquareChartsWithinTheMonitor) {
    struct Case {
        std::initializer_list<int> clusters;
        int columns;
    } cases[] = {{{15}, 2}, {{8, 8}, 2}, {{24, 24}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // Nothing stored: each machine's first start.
        TempTree home;
        setenv("HOME", home.root().c_str(), 1);
        TempTree machine;
        fixture::tiered_machine(machine, c.clusters);
        m_app = program(machine);
        app().open_window();
        gtk_widget_show_all(window());
        pump_events();
        EXPECT_EQ(monitor().columns(), c.columns);
        EXPECT_EQ(monitor().columns(), first_choice().columns);
        const GdkRectangle area = monitor_area();
        const GdkRectangle at = window_geometry();
        EXPECT_LE(at.height, area.height);
        EXPECT_LE(at.width, area.width);
        expect_readable_charts();
        m_app.reset();
        GeometryStore::instance().flush();
    }
    setenv("HOME", m_home.root().c_str(), 1);
}

// One column of 256 cards would be over 6000 pixels tall, and its stored height rejected.
TEST_F(AppWindowTest, BigMachineOpensWithTheTallestChartsTheMonitorAllows) {
    TempTree machine;
    machine_fixtures::server_256(machine);
    SettingsStore::instance().mutable_get().theme = "light";
    m_app = program(machine);
    app().open_window();
    const int columns = monitor().columns();
    EXPECT_GT(columns, 1);
    EXPECT_LE(columns, 16);

    gtk_widget_show_all(window());
    pump_events();
    const GdkRectangle area = monitor_area();
    int w = 0;
    int h = 0;
    gtk_window_get_size(GTK_WINDOW(window()), &w, &h);
    EXPECT_LE(h, area.height);
    int card_x = 0;
    int card_y = 0;
    GtkWidget* last = monitor().sections().back().cards.back().card;
    ASSERT_TRUE(gtk_widget_translate_coordinates(last, window(), 0, 0, &card_x, &card_y));
    EXPECT_LE(card_y + gtk_widget_get_allocated_height(last), h) << "the last card is visible";
    const WindowGeometry saved = GeometryStore::instance().load(false);
    EXPECT_TRUE(saved.valid);
    EXPECT_EQ(saved.num_columns, columns);
    EXPECT_GE(saved.height, 101);
    EXPECT_LE(saved.height, 2999);

    // No count gives square charts: the most columns, and the charts as tall as the monitor
    // lets them be.
    EXPECT_EQ(columns, 16);
    EXPECT_EQ(h, area.height);
    const first_layout::Choice choice = first_choice();
    EXPECT_LT(choice.chart_h, choice.chart_w);
    for (const MonitorWindow::Section& section : monitor().sections())
        for (const MonitorWindow::Card& card : section.cards)
            EXPECT_GE(gtk_widget_get_allocated_height(card.chart), choice.chart_h);
    SettingsStore::instance().mutable_get() = Settings{};
}

// The column choice measures the window the toolkit really makes, so it holds whatever
// fonts the desktop has; each set runs the test above in a process of its own.
TEST(AppPlacement, BigMachineFitsTheMonitorUnderEachFontSet) {
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    struct Case {
        const std::string& config;
        std::string monospace;
    } cases[] = {
        {pinned_fonts::DEJAVU, pinned_fonts::DEJAVU_DIR + "DejaVuSansMono.ttf"},
        {pinned_fonts::NOTO_MONO, "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        if (access(c.monospace.c_str(), R_OK) != 0)
            GTEST_SKIP() << c.monospace << " is not installed (scripts/setup.sh test installs it)";
        ASSERT_EQ(pinned_fonts::file_of_in("monospace", c.config), c.monospace);
        EXPECT_TRUE(
            passes_in_child("AppWindowTest.BigMachineOpensWithTheTallestChartsTheMonitorAllows",
                            {{"FONTCONFIG_FILE", c.config}}));
    }
}

// The icon the windows name is found by the toolkit, at every size, in the tree the build
// installs; the theme's own directories come from the system's hicolor index.
TEST(AppIcon, TheThemeFindsTheIconAtEverySize) {
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    GtkIconTheme* theme = gtk_icon_theme_new();
    const gchar* path[] = {VANTOREL_BINARY_DIR "/data/icons", "/usr/share/icons"};
    gtk_icon_theme_set_search_path(theme, path, 2);
    gtk_icon_theme_set_custom_theme(theme, "hicolor");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        GtkIconInfo* info =
            gtk_icon_theme_lookup_icon(theme, VANTOREL_APP_ID, size, GTK_ICON_LOOKUP_NO_SVG);
        ASSERT_NE(info, nullptr);
        const std::string wanted = std::string(VANTOREL_BINARY_DIR "/data/icons/hicolor/") +
                                   std::to_string(size) + "x" + std::to_string(size) +
                                   "/apps/" VANTOREL_APP_ID ".png";
        EXPECT_EQ(gtk_icon_info_get_filename(info), wanted);
        GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), size);
        g_object_unref(pixbuf);
        g_object_unref(info);
    }
    g_object_unref(theme);
}

TEST_F(AppWindowTest, StoredLanguageSetsTheTextDirection) {
    struct Case {
        const char* language;
        GtkTextDirection direction;
    } cases[] = {{"he", GTK_TEXT_DIR_RTL}, {"ar", GTK_TEXT_DIR_RTL}, {"de", GTK_TEXT_DIR_LTR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        m_home.write(".config/Vantorel/settings.json",
                     std::string("{\n\"language\": \"") + c.language + "\"\n}\n");
        SettingsStore::instance().mutable_get() = Settings{};
        std::unique_ptr<App> started = program(m_machine);
        started->open_window();
        EXPECT_EQ(I18n::instance().effective_language(), c.language);
        EXPECT_EQ(gtk_widget_get_default_direction(), c.direction);
        EXPECT_EQ(gtk_widget_get_direction(started->monitor()->window()), c.direction);
    }
    I18n::instance().set_language("en");
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

TEST_F(AppWindowTest, StoredGeometryDecidesSizeAndPosition) {
    struct Case {
        int stored_height;
        int expected_height;
    } cases[] = {{100, 700}, {101, 101}, {2999, 2999}, {3000, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_height);
        GeometryStore::instance().save(40, 30, 300, c.stored_height, 3, false);
        std::unique_ptr<App> started = program(m_machine);
        started->open_window();
        EXPECT_EQ(started->monitor()->columns(), 3);
        int w = 0;
        int h = 0;
        gtk_window_get_default_size(GTK_WINDOW(started->monitor()->window()), &w, &h);
        // The stored width stays even when the stored height is rejected.
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, c.expected_height);
    }
}

// A stored place off every monitor, as after a second monitor was unplugged, is pulled
// back inside the monitor's work area; a place inside it stays as it was.
TEST_F(AppWindowTest, AStoredPlaceOffTheMonitorIsPulledBackInside) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    GdkRectangle work{};
    gdk_monitor_get_workarea(primary ? primary : gdk_display_get_monitor(display, 0), &work);
    const int right = work.x + work.width;
    const int bottom = work.y + work.height;
    struct Case {
        int x;
        int y;
        // Where the window's near edge is expected: a fixed place, or against an edge.
        enum Edge { AS_STORED, LEFT_OR_TOP, RIGHT_OR_BOTTOM } ex, ey;
    } cases[] = {
        {right + 580, work.y + 30, Case::RIGHT_OR_BOTTOM, Case::AS_STORED},
        {work.x - 800, work.y + 40, Case::LEFT_OR_TOP, Case::AS_STORED},
        {work.x + 50, bottom + 900, Case::AS_STORED, Case::RIGHT_OR_BOTTOM},
        {work.x - 5000, work.y - 3000, Case::LEFT_OR_TOP, Case::LEFT_OR_TOP},
        {work.x + 100, work.y + 100, Case::AS_STORED, Case::AS_STORED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GeometryStore::instance().save(c.x, c.y, 300, 500, 3, false);
        m_app = program(m_machine);
        app().open_window();
        gtk_widget_show_all(window());
        pump_events();
        const GdkRectangle at = window_geometry();
        auto expected = [](Case::Edge edge, int stored, int low, int high, int size) {
            if (edge == Case::AS_STORED)
                return stored;
            return edge == Case::LEFT_OR_TOP ? low : high - size;
        };
        EXPECT_EQ(at.x, expected(c.ex, c.x, work.x, right, at.width));
        EXPECT_EQ(at.y, expected(c.ey, c.y, work.y, bottom, at.height));
    }
}

TEST_F(AppWindowTest, ConfigureSavesUnlessFrozenAndTracesOnRequest) {
    app().open_window();
    GdkEventConfigure event{};
    event.type = GDK_CONFIGURE;
    event.width = 222;
    event.height = 333;

    monitor().freeze_geometry(true);
    fixture::send_configure(window(), event);
    EXPECT_FALSE(GeometryStore::instance().load(false).valid);

    monitor().freeze_geometry(false);
    testing::internal::CaptureStderr();
    fixture::send_configure(window(), event);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const WindowGeometry saved = GeometryStore::instance().load(false);
    EXPECT_TRUE(saved.valid);
    EXPECT_EQ(saved.width, 222);
    EXPECT_EQ(saved.height, 333);
    EXPECT_EQ(saved.num_columns, 1);

    // Set but empty still asks for the trace.
    setenv("VANTOREL_TRACE", "", 1);
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window()), &x, &y);
    testing::internal::CaptureStderr();
    fixture::send_configure(window(), event);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[trace] configure(vert): 222x333 at " +
                                                          std::to_string(x) + "," +
                                                          std::to_string(y) + "\n");
}

TEST_F(AppWindowTest, ClosingSavesEvenDuringTheFreeze) {
    app().open_window();
    gtk_widget_show_all(window());
    pump_events();
    monitor().freeze_geometry(true);
    monitor().set_layout(false, 5);
    gtk_window_close(GTK_WINDOW(window()));
    pump_events();
    EXPECT_EQ(window(), nullptr) << "closed";
    const WindowGeometry saved = GeometryStore::instance().load(false);
    EXPECT_TRUE(saved.valid);
    EXPECT_EQ(saved.num_columns, 5);
    EXPECT_EQ(saved.width, 150); // the default width 5 * 58 + 8 was not yet applied
}

// A window dragged across the screen: every step is a configure event and asks for a save.
TEST_F(AppWindowTest, MovingWritesTheGeometryBoundedTimesAndClosingTheLastPosition) {
    app().open_window();
    GtkWindow* window = GTK_WINDOW(AppWindowTest::window());
    gtk_widget_show_all(GTK_WIDGET(window));
    pump_events();
    FileReplacements writes(m_home.path(".config/Vantorel/geometry.json"));
    ASSERT_TRUE(writes.watching());

    const auto start = std::chrono::steady_clock::now();
    int configures = 0;
    const gulong counter =
        g_signal_connect_swapped(window, "configure-event", G_CALLBACK(+[](int* count) {
                                     ++*count;
                                     return FALSE;
                                 }),
                                 &configures);
    constexpr int STEPS = 60;
    for (int i = 0; i < STEPS; ++i) {
        gtk_window_move(window, 40 + 9 * i, 30 + 4 * i);
        for (int j = 0; j < 10; ++j) {
            while (gtk_events_pending())
                gtk_main_iteration();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    g_signal_handler_disconnect(window, counter);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_GE(configures, STEPS / 2) << "the window did not move";
    const int while_moving = writes.count();
    EXPECT_LE(while_moving, 1 + elapsed / GeometryStore::MIN_WRITE_INTERVAL);
    // The saves are not all left for the close.
    if (elapsed >= 2 * GeometryStore::MIN_WRITE_INTERVAL) {
        EXPECT_GE(while_moving, 1);
    }

    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &w, &h);
    gtk_window_close(window);
    pump_events();
    EXPECT_EQ(writes.count(), while_moving + 1);
    EXPECT_EQ(geometry_file(),
              "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"width\":" +
                  std::to_string(w) + ",\"height\":" + std::to_string(h) + R"(,"num_columns":1,)" +
                  R"("h_x":0,"h_y":0,"h_width":0,"h_height":0,"h_num_columns":4})");
}

TEST_F(AppWindowTest, TerminationSignalWritesAHeldSave) {
    app().open_window();
    gtk_widget_show_all(window());
    pump_events();
    // Two saves in a row: the second is held back for the interval.
    GeometryStore::instance().save(1, 2, 300, 400, 3, false);
    GeometryStore::instance().save(5, 6, 300, 400, 3, false);
    g_idle_add(
        [](gpointer app) {
            static_cast<App*>(app)->save_geometry_and_quit();
            return G_SOURCE_REMOVE;
        },
        &app());
    gtk_main();
    const GdkRectangle at = window_geometry();
    EXPECT_EQ(geometry_file().substr(0, geometry_file().find(R"(,"num_columns")")),
              "{\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(at.y) + ",\"width\":" +
                  std::to_string(at.width) + ",\"height\":" + std::to_string(at.height));
}

// A tick due in the same main-loop pass as the close must not reach the freed labels.
TEST_F(AppWindowTest, RefreshTimerEndsWithTheWindow) {
    app().open_window();
    gtk_widget_show_all(window());
    pump_events();
    monitor().start_refreshing();
    ASSERT_TRUE(monitor().refreshing());

    gtk_widget_destroy(window());
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(monitor().refreshing());
    // A refresh asked for anyway touches nothing that is gone.
    monitor().update();
    for (int i = 0; i < 3; ++i)
        g_main_context_iteration(nullptr, FALSE);
}

TEST(AppPlacement, DefaultHorizontalSizeFitsTheClustersRows) {
    struct Case {
        std::vector<int> clusters;
        int columns;
        int w, h;
    } cases[] = {
        {{}, 4, 470, 124},                          // nothing to place
        {{}, 1, 470, 124},      {{8}, 1, 695, 124}, // one row of all eight cards
        {{8, 4}, 4, 467, 328},                      // two rows and one row, two headers
        {{8, 4}, 1, 923, 124},                      // one row of all twelve cards under two headers
        {{8, 8}, 1, 1151, 124},                     // sixteen cards, each 54 wide
        {{8, 4}, 0, 695, 236}, // no column count: each cluster in a row of its own
        {{6, 4}, 3, 410, 420}, // 2 + 2 rows, the last of each short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clusters.size());
        std::vector<CpuCluster> clusters;
        int next = 0;
        for (int size : c.clusters) {
            clusters.push_back(fixture::cluster(next, size, 0));
            next += size;
        }
        EXPECT_EQ(placement::default_horizontal_size(clusters, c.columns),
                  (placement::Size{c.w, c.h}));
    }
    // 54 a column and the gap of 3 that the grid leaves between two, within margins of 6.
    EXPECT_EQ(placement::cards_width_for(1), 66);
    EXPECT_EQ(placement::cards_width_for(16), 921);
}

// Large-text users get a larger window: each default size 1.5 times its size at 96 dpi, as
// GNOME's text scaling of 1.5 asks, rounded to whole pixels.
TEST(AppPlacement, DefaultSizesGrowWithTheDesktopsTextSize) {
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    GtkSettings* settings = gtk_settings_get_default();
    int was = -1;
    g_object_get(settings, "gtk-xft-dpi", &was, nullptr);
    struct Case {
        std::vector<CpuCluster> clusters;
        int columns;
        placement::Size at_96_dpi;
        placement::Size large;
    } cases[] = {
        {{}, 4, {470, 124}, {705, 186}},
        {fixture::clusters({8}), 1, {695, 124}, {1043, 186}},
        {fixture::clusters({8, 4}), 4, {467, 328}, {701, 492}},
        {fixture::clusters({8, 4}), 1, {923, 124}, {1385, 186}},
        {fixture::clusters({6, 4}), 3, {410, 420}, {615, 630}},
    };
    struct Width {
        int columns;
        int at_96_dpi;
        int large;
    } widths[] = {{1, 66, 99}, {4, 237, 356}, {16, 921, 1382}};
    for (const int xft_dpi : {96 * 1024 * 3 / 2, 96 * 1024, -1}) {
        SCOPED_TRACE(xft_dpi);
        g_object_set(settings, "gtk-xft-dpi", xft_dpi, nullptr);
        const bool large = xft_dpi > 96 * 1024;
        for (const Case& c : cases) {
            EXPECT_EQ(placement::default_horizontal_size(c.clusters, c.columns),
                      large ? c.large : c.at_96_dpi)
                << c.clusters.size() << " clusters, " << c.columns << " columns";
        }
        for (const Width& w : widths)
            EXPECT_EQ(placement::cards_width_for(w.columns), large ? w.large : w.at_96_dpi)
                << w.columns;
    }
    g_object_set(settings, "gtk-xft-dpi", was, nullptr);
}

// A change of direction lays the whole window out again; the refresh right after it must
// not draw charts that still wait for that layout, which the toolkit reports on stderr.
TEST_F(ShownWindowTest, ChangingTheTextDirectionPrintsNothing) {
    show(false, false, 2);
    const char* languages[] = {"fi", "he", "ca", "ar"};
    testing::internal::CaptureStderr();
    for (int round = 0; round < 16; ++round) {
        I18n::instance().set_language(languages[round % 4]);
        gtk_widget_set_default_direction(I18n::instance().is_rtl() ? GTK_TEXT_DIR_RTL
                                                                   : GTK_TEXT_DIR_LTR);
        // New data, so the refresh has charts to draw.
        m_machine->advance();
        monitor().retranslate();
        settle();
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    // Once laid out right to left, a refresh draws what a whole new paint gives.
    refresh();
    EXPECT_TRUE(same_pixels(shot(), fresh_shot()));
    I18n::instance().set_language("en");
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    EXPECT_EQ(printed, "");
}

// The real program with a HOME and session bus of its own, and `more` in its environment.
pid_t start_as_a_user(const TempTree& home, const PrivateBus& bus,
                      std::vector<program_runner::EnvChange> more = {}) {
    more.insert(more.begin(), {{"HOME", home.root()},
                               {"SNAP_USER_COMMON", std::nullopt},
                               {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                               {"NO_AT_BRIDGE", "1"}});
    return program_runner::start({}, more);
}

// The real program, as a user starts it: it maps its window, and SIGTERM saves
// the geometry and ends it normally once both samplers are joined.
TEST(AppProgram, MapsItsWindowAndEndsCleanlyOnSigterm) {
    if (!getenv("DISPLAY") || access(program_runner::PROGRAM.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs an X display and the built program";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    TempTree home;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());

    const pid_t pid = start_as_a_user(home, bus);
    ASSERT_GT(pid, 0);
    const Window window = program_runner::wait_for_window(display, pid);
    char* name = nullptr;
    std::string title;
    if (window && XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    XCloseDisplay(display);
    EXPECT_EQ(title, "Vantorel");

    // Let the samplers run a little before they are asked to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    const std::optional<int> status = program_runner::wait_exit(pid, std::chrono::seconds(30));
    if (!status)
        program_runner::kill_and_reap(pid);
    ASSERT_TRUE(status.has_value()) << "did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(home.read(".config/Vantorel/geometry.json").find("\"width\":"), std::string::npos);
}

// The shared objects mapped into process `pid`, by file name.
std::vector<std::string> mapped_libraries(pid_t pid) {
    std::vector<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.push_back(line.substr(slash + 1));
    }
    return names;
}

bool maps(const std::vector<std::string>& libraries, const std::string& prefix) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

// The program never draws with OpenGL, so the toolkit does not load the GL drivers to probe
// for it as the first client of an X server (later ones find its findings on the root
// window); a user who sets GDK_GL still gets what they asked for. Watching only this
// machine, it maps nothing of the PCP client either.
TEST(AppProgram, LoadsTheGlDriversOnlyWhenTheUserAsksTheToolkitForThem) {
    if (access(program_runner::PROGRAM.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs the built program";
    const struct {
        std::optional<std::string> gdk_gl;
        bool loaded;
    } cases[] = {{std::nullopt, false}, {"legacy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gdk_gl.value_or("(unset)"));
        const fresh_x_server::Server server;
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        Display* display = XOpenDisplay(server.display().c_str());
        ASSERT_NE(display, nullptr);
        TempTree home;
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        const pid_t pid = start_as_a_user(
            home, bus,
            {{"DISPLAY", server.display()}, {"GDK_BACKEND", "x11"}, {"GDK_GL", c.gdk_gl}});
        ASSERT_GT(pid, 0);
        const Window window = program_runner::wait_for_window(display, pid);
        XCloseDisplay(display);
        const std::vector<std::string> libraries = mapped_libraries(pid);
        program_runner::kill_and_reap(pid);
        ASSERT_NE(window, 0UL);
        EXPECT_EQ(maps(libraries, "libGL") || maps(libraries, "libEGL"), c.loaded);
        EXPECT_FALSE(maps(libraries, "libpcp"));
        EXPECT_FALSE(maps(libraries, "vantorel-pcp"));
    }
}

} // namespace
