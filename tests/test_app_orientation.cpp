#include "app_widget_test.h"
#include "child_test.h"
#include "look/text_scale.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "test_access.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/display.h"
#include "ui/placement/placement.h"
#include "xsettings_daemon.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings Xlib.
#include "wm_display.h"

namespace {

const auto* const g_wm_display = ::testing::AddGlobalTestEnvironment(new WmDisplay);

// Past the 450 ms settle callback, with time for the window manager's answers.
constexpr int SETTLED_MS = 800;

struct Placement {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The placement trace's lines among whatever else reached standard error.
std::vector<std::string> trace_lines(const std::string& captured) {
    std::vector<std::string> out;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[trace] ", 0) == 0)
            out.push_back(line);
    return out;
}

void run_loop_for(int ms) {
    bool done = false;
    g_timeout_add(
        ms,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &done);
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
}

bool source_exists(guint id) {
    return g_main_context_find_source_by_id(nullptr, id) != nullptr;
}

// Left, right, top and bottom of the frame the window manager put around `window`, in
// device pixels; all 0 while it has put none.
struct Extents {
    long left = 0;
    long right = 0;
    long top = 0;
    long bottom = 0;
};

Extents frame_extents(GtkWidget* window) {
    Extents extents;
    GdkWindow* surface = gtk_widget_get_window(window);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(surface));
    const Atom name = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, GDK_WINDOW_XID(surface), name, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &rest, &data) == Success &&
        data) {
        if (count == 4) {
            const long* values = reinterpret_cast<const long*>(data);
            extents = {values[0], values[1], values[2], values[3]};
        }
        XFree(data);
    }
    return extents;
}

// The program's window on 8 + 8 CPUs under a window manager, switched the way the
// settings window switches it: the orientation stored, then a rebuild queued.
class SwitchTest : public AppWidgetTest {
protected:
    // The monitor less the frame the window manager put around the window: where a window
    // placed by its frame's corner fits with its frame. At the suite's scale 1 the frame's
    // device pixels are the window's.
    GdkRectangle room() {
        const Extents frame = frame_extents(window());
        return {0, 0, WmDisplay::WIDTH - static_cast<int>(frame.left + frame.right),
                WmDisplay::HEIGHT - static_cast<int>(frame.top + frame.bottom)};
    }

    void SetUp() override {
        if (!WmDisplay::failure().empty())
            GTEST_SKIP() << WmDisplay::failure();
        AppWidgetTest::SetUp();
        unsetenv("VANTOREL_TRACE");
    }
    void TearDown() override {
        AppWidgetTest::TearDown();
        unsetenv("VANTOREL_TRACE");
    }

    static void store_orientation(bool horizontal) {
        Settings& settings = SettingsStore::instance().mutable_get();
        settings.orientation = horizontal ? "horizontal" : "vertical";
        SettingsStore::instance().save();
    }

    // As at start-up, in the given layout.
    App& start(bool horizontal, std::initializer_list<int> clusters = {8, 8}) {
        SettingsStore::instance().mutable_get() = Settings{};
        SettingsStore::instance().mutable_get().language = "en";
        store_orientation(horizontal);
        m_machine = std::make_unique<TempTree>();
        fixture::tiered_machine(*m_machine, clusters);
        App& started = open_app(*m_machine);
        run_loop_for(300);
        return started;
    }

    // Asked for twice, as a user clicking twice would.
    void ask_for(bool horizontal) {
        store_orientation(horizontal);
        m_app->orientation_switch().queue();
        m_app->orientation_switch().queue();
    }

    // Switches and waits until the window settled; returns the trace lines of the switch.
    std::vector<std::string> switch_to(bool horizontal) {
        setenv("VANTOREL_TRACE", "1", 1);
        testing::internal::CaptureStderr();
        ask_for(horizontal);
        run_loop_for(SETTLED_MS);
        unsetenv("VANTOREL_TRACE");
        return trace_lines(testing::internal::GetCapturedStderr());
    }

    Placement placement() {
        Placement p;
        gtk_window_get_position(GTK_WINDOW(window()), &p.x, &p.y);
        gtk_window_get_size(GTK_WINDOW(window()), &p.w, &p.h);
        return p;
    }

    std::unique_ptr<TempTree> m_machine;

    static void expect_stored(bool horizontal, const Placement& p, int columns) {
        const WindowGeometry stored = GeometryStore::instance().load(horizontal);
        EXPECT_TRUE(stored.valid);
        EXPECT_EQ(stored.x, p.x);
        EXPECT_EQ(stored.y, p.y);
        EXPECT_EQ(stored.width, p.w);
        EXPECT_EQ(stored.height, p.h);
        EXPECT_EQ(stored.num_columns, columns);
    }
};

TEST_F(SwitchTest, FirstSwitchToHorizontalIsOneColumnCentredOnTheMonitor) {
    GeometryStore::instance().save(300, 200, 400, 600, 3, false);
    start(false);
    ASSERT_EQ(monitor().columns(), 3);
    const Placement before = placement();

    const std::vector<std::string> trace = switch_to(true);
    EXPECT_TRUE(monitor().horizontal());
    EXPECT_EQ(monitor().columns(), 1);
    const placement::Size size = placement::default_horizontal_size(monitor().clusters(), 1);
    const int w = size.width;
    const int h = size.height;
    // Centred by the size the window has, which its content raises above the default 124.
    const Placement after = placement();
    EXPECT_EQ(after.w, w);
    EXPECT_GT(after.h, h);
    int x = 0;
    int y = 0;
    display_info::centre_in(room(), after.w, after.h, x, y);
    EXPECT_EQ(after.x, x);
    EXPECT_EQ(after.y, y);

    // Asked for twice, switched once; the horizontal set was never stored, so it reads 0, 0.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0], format("[trace] rebuild: leave vert save %dx%d at %d,%d", before.w,
                               before.h, before.x, before.y));
    EXPECT_EQ(trace[1], format("[trace] rebuild: enter horiz stored=0 %dx%d at 0,0 -> move %d,%d",
                               w, h, x, y));
    EXPECT_EQ(trace[2],
              format("[trace] settled(horiz): %dx%d at %d,%d", after.w, after.h, after.x, after.y));
    expect_stored(false, before, 3);
    expect_stored(true, after, 1);
    // The one row of sixteen cards gets a card column's width each, enough for a number
    // beside its percentage.
    for (const MonitorWindow::Section& cluster : monitor().sections())
        for (const MonitorWindow::Card& core : cluster.cards)
            EXPECT_GE(gtk_widget_get_allocated_width(core.card), layout::COL_W) << core.cpu_index;
}

TEST_F(SwitchTest, SwitchingBackRestoresTheVerticalPositionSizeAndColumns) {
    GeometryStore::instance().save(300, 200, 400, 600, 3, false);
    start(false);
    const Placement before = placement();
    EXPECT_EQ(before.x, 300);
    EXPECT_EQ(before.y, 200);
    switch_to(true);
    const Placement horizontal = placement();
    switch_to(false);
    EXPECT_FALSE(monitor().horizontal());
    EXPECT_EQ(monitor().columns(), 3);
    const Placement after = placement();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
    // Leaving the horizontal layout stored where it was.
    expect_stored(true, horizontal, 1);
    ASSERT_TRUE(GTK_IS_GRID(panel().cards));
}

TEST_F(SwitchTest, VerticalWithNothingStoredKeepsTheColumnsAnd700) {
    GeometryStore::instance().save(100, 100, 700, 400, 3, true);
    start(true);
    ASSERT_EQ(monitor().columns(), 3);
    const std::vector<std::string> trace = switch_to(false);
    EXPECT_EQ(monitor().columns(), 3);
    const Placement after = placement();
    EXPECT_EQ(after.h, 700);
    int x = 0;
    int y = 0;
    display_info::centre_in(room(), after.w, after.h, x, y);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1], format("[trace] rebuild: enter vert stored=0 %dx700 at 0,0 -> move %d,%d",
                               placement::cards_width_for(3), x, y));
    EXPECT_EQ(after.x, x);
    EXPECT_EQ(after.y, y);
}

// 64 cards in one column are far taller than the monitor.
TEST_F(SwitchTest, VerticalWithNothingStoredTakesMoreColumnsWhereOneDoesNotFit) {
    GeometryStore::instance().save(0, 0, 1900, 300, 1, true);
    start(true, {32, 32});
    ASSERT_EQ(monitor().columns(), 1);
    switch_to(false);
    const int columns = monitor().columns();
    EXPECT_GT(columns, 1);
    const Placement after = placement();
    EXPECT_LE(after.y + after.h, WmDisplay::HEIGHT);
    EXPECT_GE(after.y, 0);
    int fewer_w = placement::cards_width_for(columns - 1);
    int fewer_h = 0;
    monitor().place_cards(columns - 1);
    gtk_widget_show_all(panel().cards);
    placement::real_window_size(window(), fewer_w, fewer_h, nullptr);
    EXPECT_GT(fewer_h, WmDisplay::HEIGHT);
}

TEST_F(SwitchTest, StoredPositionIsPulledInsideTheMonitor) {
    struct Case {
        const char* what;
        Placement stored;
        // Where the window ends up; at the right or bottom edge the frame is on the monitor too.
        int x, y;
        bool at_right, at_bottom;
    } cases[] = {
        {"off the left and bottom", {-300, 1000, 600, 300}, 0, 0, false, true},
        {"off the right and top", {1700, -40, 600, 300}, 0, 0, true, false},
        {"inside", {500, 400, 600, 300}, 500, 400, false, false},
        {"wider than the monitor", {-50, 100, 2500, 300}, 0, 100, false, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryStore::instance().save(300, 200, 400, 600, 3, false);
        GeometryStore::instance().save(c.stored.x, c.stored.y, c.stored.w, c.stored.h, 2, true);
        start(false);
        const GdkRectangle fits = room();
        if (c.at_right)
            c.x = fits.width - c.stored.w;
        if (c.at_bottom)
            c.y = fits.height - c.stored.h;
        const std::vector<std::string> trace = switch_to(true);
        ASSERT_EQ(trace.size(), 3u);
        EXPECT_EQ(trace[1], format("[trace] rebuild: enter horiz stored=1 %dx%d at %d,%d -> move "
                                   "%d,%d",
                                   c.stored.w, c.stored.h, c.stored.x, c.stored.y, c.x, c.y));
        const Placement after = placement();
        EXPECT_EQ(after.x, c.x);
        EXPECT_EQ(after.y, c.y);
        EXPECT_LE(after.w, WmDisplay::WIDTH);
        EXPECT_EQ(monitor().columns(), 2);
    }
}

TEST_F(SwitchTest, ConfigureEventsDuringTheFreezeChangeNothingAndTheSettleSavesOnce) {
    GeometryStore::instance().save(300, 200, 400, 600, 3, false);
    start(false);
    setenv("VANTOREL_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    ask_for(true);
    run_loop_for(30);
    ASSERT_TRUE(monitor().geometry_frozen());
    const WindowGeometry vertical = GeometryStore::instance().load(false);

    // A configure event of the toolkit's own, and the window manager's answers to a move
    // by the user before the switch's own move.
    GdkEventConfigure event{};
    event.type = GDK_CONFIGURE;
    event.width = 999;
    event.height = 555;
    fixture::send_configure(window(), event);
    gtk_window_move(GTK_WINDOW(window()), 20, 30);
    run_loop_for(60);
    EXPECT_FALSE(GeometryStore::instance().load(true).valid);
    const WindowGeometry still = GeometryStore::instance().load(false);
    EXPECT_EQ(still.x, vertical.x);
    EXPECT_EQ(still.width, vertical.width);
    EXPECT_EQ(still.height, vertical.height);

    run_loop_for(SETTLED_MS);
    unsetenv("VANTOREL_TRACE");
    const std::vector<std::string> trace = trace_lines(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(monitor().geometry_frozen());
    const Placement after = placement();
    expect_stored(true, after, 1);
    // Nothing between the leave and the settle: the frozen configure events trace nothing.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].rfind("[trace] rebuild: leave vert", 0), 0u);
    EXPECT_EQ(trace[1].rfind("[trace] rebuild: enter horiz", 0), 0u);
    EXPECT_EQ(trace[2].rfind("[trace] settled(horiz)", 0), 0u);

    // Back to normal: a configure event saves again.
    fixture::send_configure(window(), event);
    EXPECT_EQ(GeometryStore::instance().load(true).width, 999);
}

TEST_F(SwitchTest, ClosingDuringTheFreezeStillSaves) {
    start(false);
    ask_for(true);
    run_loop_for(30);
    ASSERT_TRUE(monitor().geometry_frozen());
    const std::vector<guint> pending = SwitchTestAccess::sources(m_app->orientation_switch());
    ASSERT_NE(pending[1], 0u);
    ASSERT_NE(pending[2], 0u);
    gtk_window_close(GTK_WINDOW(window()));
    // Past the settle callback, which must not run on a window that is gone.
    run_loop_for(SETTLED_MS);
    EXPECT_EQ(m_app->monitor()->window(), nullptr);
    for (guint id : pending)
        EXPECT_FALSE(id && source_exists(id));
    const WindowGeometry stored = GeometryStore::instance().load(true);
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.num_columns, 1);
}

TEST_F(SwitchTest, DestroyingTheAppRemovesWhatIsPending) {
    struct Case {
        const char* what;
        int run_ms; // how long the switch runs before the App goes
    } cases[] = {{"rebuild queued", 0}, {"move and settle pending", 30}, {"settle pending", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(false);
        ask_for(true);
        if (c.run_ms)
            run_loop_for(c.run_ms);
        std::vector<guint> pending = SwitchTestAccess::sources(m_app->orientation_switch());
        size_t count = 0;
        for (guint id : pending)
            count += id ? 1 : 0;
        EXPECT_GT(count, 0u);
        m_app.reset();
        for (guint id : pending)
            EXPECT_FALSE(id && source_exists(id));
        run_loop_for(SETTLED_MS);
    }
}

// The first start under a window manager on 16 CPUs, as one cluster or two, at the scale
// the environment sets; run by the test below in a process of its own.
class FirstStartTest : public AppWidgetTest {
protected:
    void SetUp() override {
        if (!WmDisplay::failure().empty())
            GTEST_SKIP() << WmDisplay::failure();
        AppWidgetTest::SetUp();
    }
};

TEST_F(FirstStartTest, DISABLED_WindowAndFrameFitTheScreen) {
    const char* wanted_scale = std::getenv("GDK_SCALE");
    ASSERT_NE(wanted_scale, nullptr);
    ASSERT_NE(std::getenv("VANTOREL_TEST_CLUSTERS"), nullptr);
    std::unique_ptr<XSettingsDaemon> xsettings;
    if (const char* xft_dpi = std::getenv("VANTOREL_TEST_XFT_DPI")) {
        xsettings = std::make_unique<XSettingsDaemon>(std::atoi(xft_dpi));
        ASSERT_TRUE(xsettings->served());
    }
    const char* text_scale = std::getenv("VANTOREL_TEST_TEXT_SCALE");
    const double wanted_text_scale = text_scale ? std::atof(text_scale) : 1.0;
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().mutable_get().language = "en";
    TempTree machine;
    const std::string clusters = std::getenv("VANTOREL_TEST_CLUSTERS");
    if (clusters == "8+8")
        fixture::tiered_machine(machine, {8, 8});
    else
        fixture::tiered_machine(machine, {std::stoi(clusters)});
    open_app(machine);
    // Until the window manager framed the window and the toolkit took its answer.
    run_loop_for(600);

    GtkWidget* toplevel = window();
    const int scale = gtk_widget_get_scale_factor(toplevel);
    EXPECT_EQ(scale, std::atoi(wanted_scale));
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    gtk_window_get_position(GTK_WINDOW(toplevel), &x, &y);
    gtk_window_get_size(GTK_WINDOW(toplevel), &w, &h);
    const Extents frame = frame_extents(toplevel);
    EXPECT_GT(frame.top, 0) << "the window manager puts a title bar on the window";
    const long top = static_cast<long>(y) * scale;
    const long bottom = top + frame.top + static_cast<long>(h) * scale + frame.bottom;
    const long left = static_cast<long>(x) * scale;
    const long right = left + frame.left + static_cast<long>(w) * scale + frame.right;
    EXPECT_GE(top, 0);
    EXPECT_LE(bottom, WmDisplay::HEIGHT) << w << "x" << h << " at " << x << "," << y;
    EXPECT_GE(left, 0);
    EXPECT_LE(right, WmDisplay::WIDTH);
    // The panels and texts at the desktop's text size.
    EXPECT_DOUBLE_EQ(text_scale::current(), wanted_text_scale);
    int total_chart_h = 0;
    gtk_widget_get_size_request(panel().total_chart, nullptr, &total_chart_h);
    EXPECT_EQ(total_chart_h, std::lround(layout::TOTAL_CHART_H * wanted_text_scale));

    // The columns give square charts, or come as near as the room with the frame allows.
    GdkRectangle room{};
    ASSERT_TRUE(display_info::usable_area(toplevel, room));
    const bool full_height = h >= room.height;
    for (const MonitorWindow::Section& section : monitor().sections())
        for (const MonitorWindow::Card& card : section.cards) {
            const int chart_w = gtk_widget_get_allocated_width(card.chart);
            EXPECT_GT(chart_w, 1);
            if (!full_height) {
                EXPECT_GE(gtk_widget_get_allocated_height(card.chart), chart_w) << card.cpu_index;
            }
        }

    // The last card is inside the window, so nothing is cut off.
    GtkWidget* last = monitor().sections().back().cards.back().card;
    int card_x = 0;
    int card_y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(last, toplevel, 0, 0, &card_x, &card_y));
    EXPECT_LE(card_y + gtk_widget_get_allocated_height(last), h);
}

// Each case in a process of its own, on a screen of its own: the toolkit reads the scale
// once. At scale 2 the window manager gives the frame's extents in device pixels, the
// toolkit every other geometry in application pixels.
TEST(FirstStart, WindowAndFrameFitTheScreenAtEachScale) {
    if (!WmDisplay::failure().empty())
        GTEST_SKIP() << WmDisplay::failure();
    struct Case {
        const char* scale;
        const char* clusters;
    } cases[] = {{"1", "8+8"}, {"1", "16"}, {"2", "8+8"}, {"2", "8"},
                 {"2", "12"},  {"2", "15"}, {"2", "16"},  {"2", "24"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale + ", clusters " + c.clusters);
        EXPECT_TRUE(
            passes_in_child("FirstStartTest.DISABLED_WindowAndFrameFitTheScreen",
                            {{"GDK_SCALE", c.scale}, {"VANTOREL_TEST_CLUSTERS", c.clusters}}));
    }
}

// Larger text as a desktop asks for it: GNOME's text scaling of 1.5 through its settings
// daemon, or GDK_DPI_SCALE where no daemon runs. The window grows with the text, and each
// card keeps a chart.
TEST(FirstStart, LargeTextGrowsTheWindowAndKeepsTheCharts) {
    if (!WmDisplay::failure().empty())
        GTEST_SKIP() << WmDisplay::failure();
    if (!XSettingsDaemon::installed())
        GTEST_SKIP() << "xsettingsd is not installed (scripts/setup.sh test installs it)";
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"VANTOREL_TEST_XFT_DPI", "147456"}},
        {{"GDK_DPI_SCALE", "1.5"}},
    };
    for (std::vector<std::pair<std::string, std::string>> environment : cases) {
        SCOPED_TRACE(environment.front().first);
        environment.insert(environment.end(), {{"GDK_SCALE", "1"},
                                               {"VANTOREL_TEST_CLUSTERS", "15"},
                                               {"VANTOREL_TEST_TEXT_SCALE", "1.5"}});
        EXPECT_TRUE(
            passes_in_child("FirstStartTest.DISABLED_WindowAndFrameFitTheScreen", environment));
    }
}

} // namespace
