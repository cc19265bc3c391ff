#include "app_widget_test.h"
#include "child_test.h"
#include "headless_compositor.h"
#include "kwin_desktop.h"
#include "machine/cpu_reader.h"
#include "machine/kernel_files.h"
#include "private_bus.h"
#include "shown_window.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "test_access.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/display.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_way.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

// Last: it brings Xlib, whose macros such as None clash with other headers.
#include "program_runner.h"
#include "wm_display.h"
#include "x_desktop.h"
#include "x_property.h"

namespace {

using namespace std::chrono_literals;
namespace pr = program_runner;
using Kind = WindowWay::Kind;

TEST(WindowWayChoice, EachDesktopGetsItsWay) {
    struct Case {
        const char* desktop;
        DesktopFacts facts;
        std::optional<Kind> way;
    };
    // backend chosen, compositor, layer shell, X display, native chosen
    const Case cases[] = {
        {"X11 session", {false, false, false, true, false}, Kind::X11},
        {"X11 session, native chosen", {false, false, false, true, true}, Kind::X11},
        {"sway", {false, true, true, true, false}, Kind::LAYER_SHELL},
        {"sway, native chosen", {false, true, true, true, true}, Kind::LAYER_SHELL},
        {"sway without XWayland", {false, true, true, false, false}, Kind::LAYER_SHELL},
        {"GNOME", {false, true, false, true, false}, Kind::X11},
        {"GNOME, native chosen", {false, true, false, true, true}, Kind::PLAIN_WAYLAND},
        {"weston without XWayland", {false, true, false, false, false}, Kind::PLAIN_WAYLAND},
        {"GDK_BACKEND set on sway", {true, true, true, true, false}, std::nullopt},
        {"GDK_BACKEND set on GNOME", {true, true, false, true, false}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowWay::choose(c.facts), c.way) << c.desktop;
}

// A screenshot in the binary PPM that grim writes.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int depth = 0;
        in >> magic >> width >> height >> depth;
        in.get();
        if (magic != "P6" || width <= 0 || height <= 0 || depth != 255)
            return false;
        rgb.resize(static_cast<size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return in.good();
    }
    bool same_at(const Picture& other, int x, int y) const { return same_as(other, x, y, x, y); }
    // This picture's pixel at x, y and the other's at ox, oy.
    bool same_as(const Picture& other, int x, int y, int ox, int oy) const {
        if (ox < 0 || oy < 0 || ox >= other.width || oy >= other.height)
            return false;
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        const size_t other_at = (static_cast<size_t>(oy) * other.width + ox) * 3;
        return std::equal(rgb.begin() + at, rgb.begin() + at + 3, other.rgb.begin() + other_at);
    }
};

// Where two pictures of one size differ outside `inside` (a window whose own drawing
// changes), within `within` where it is given; empty when they do not.
GdkRectangle difference_outside(const Picture& a, const Picture& b, const GdkRectangle& inside,
                                std::optional<GdkRectangle> within = std::nullopt) {
    const GdkRectangle area = within.value_or(GdkRectangle{0, 0, a.width, a.height});
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = area.y; y < std::min(a.height, area.y + area.height); ++y) {
        for (int x = area.x; x < std::min(a.width, area.x + area.width); ++x) {
            const bool in = x >= inside.x && x < inside.x + inside.width && y >= inside.y &&
                            y < inside.y + inside.height;
            if (in || a.same_at(b, x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

GdkRectangle difference(const Picture& a, const Picture& b) {
    return difference_outside(a, b, {});
}

// The window's edge band, three pixels wide, shows the same in both, in b moved by dx, dy:
// its background, which the readouts never touch.
bool same_edges(const Picture& a, const Picture& b, const GdkRectangle& r, int dx = 0, int dy = 0) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const bool edge =
                x < r.x + 3 || y < r.y + 3 || x >= r.x + r.width - 3 || y >= r.y + r.height - 3;
            if (edge && !a.same_as(b, x, y, x + dx, y + dy))
                return false;
        }
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A number member of the geometry file, or nothing.
std::optional<int> stored(const TempTree& home, const std::string& key) {
    const std::string text = home.read(".config/Vantorel/geometry.json");
    const std::string quoted = "\"" + key + "\":";
    const size_t at = text.find(quoted);
    if (at == std::string::npos)
        return std::nullopt;
    return std::atoi(text.c_str() + at + quoted.size());
}

// The real program on a headless compositor of the test's own, with a home and a session
// bus of its own.
class ProgramOnCompositor : public ::testing::Test {
protected:
    void TearDown() override {
        pr::kill_and_reap(m_pid);
        m_pid = 0;
    }

    // The program runs on this machine's CPUs: columns enough to hold them in the eight rows
    // of two columns of 16, so that the window can keep a stored height on any machine of up
    // to 128 CPUs, and a stored width no less than those columns need.
    static int fitting_columns() {
        const std::optional<std::string> stat = kernel_files::read_text("/proc/stat");
        const int cpus = stat ? static_cast<int>(CPUReader::parse_stat_text(*stat).size()) : 0;
        return std::clamp((cpus + 7) / 8, 2, WindowGeometry::MAX_COLUMNS);
    }
    static int fitting_width(int width) {
        return std::max(width, placement::cards_width_for(fitting_columns()));
    }

    void store_geometry(int x, int y, int width, int height) {
        m_home.write(".config/Vantorel/geometry.json",
                     "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                         ",\"width\":" + std::to_string(fitting_width(width)) +
                         ",\"height\":" + std::to_string(height) +
                         ",\"num_columns\":" + std::to_string(fitting_columns()) + "}");
    }

    // Started and shown; false when neither its first frame nor a configure event came.
    bool start(const HeadlessCompositor& compositor, const std::vector<pr::EnvChange>& extra = {}) {
        return start(compositor.env(), extra);
    }
    // As a client of the display server that `env` names.
    bool start(std::vector<pr::EnvChange> env, const std::vector<pr::EnvChange>& extra = {}) {
        env.insert(env.end(), {{"HOME", m_home.root()},
                               {"SNAP_USER_COMMON", std::nullopt},
                               {"DBUS_SESSION_BUS_ADDRESS", m_bus.address()},
                               {"NO_AT_BRIDGE", "1"},
                               {"VANTOREL_TRACE", "1"}});
        env.insert(env.end(), extra.begin(), extra.end());
        m_err = m_home.path("stderr");
        // Emptied before the start, so that the last start's trace is not taken for this one's.
        m_home.write("stderr", "");
        m_pid = pr::start({}, env, "", m_err);
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end) {
            const std::string trace = read_file(m_err);
            if (trace.find("[trace] first frame") != std::string::npos ||
                trace.find("[trace] configure(") != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // SIGTERM, as at logout: the program saves and ends with 0.
    void end() {
        kill(m_pid, SIGTERM);
        const std::optional<int> status = pr::wait_exit(m_pid, 20s);
        ASSERT_TRUE(status.has_value()) << "did not end on SIGTERM";
        m_pid = 0;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }

    std::string errors() const { return read_file(m_err); }

    TempTree m_home;
    PrivateBus m_bus;
    pid_t m_pid = 0;
    std::string m_err;
};

// What the program wrote on standard error besides its trace lines. A compositor without a
// seat makes the toolkit complain of the missing seat; that is the compositor's lack.
std::vector<std::string> untraced_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("[trace] ") ||
            line.find("assertion 'GDK_IS_SEAT (seat)' failed") != std::string::npos)
            continue;
        lines.push_back(line);
    }
    return lines;
}

// Where the window's position cannot be read, a save keeps the stored one; a stored size is
// the window's own, without the shadows and the title bar that the toolkit draws around it.
TEST_F(ProgramOnCompositor, PlainWaylandWindowKeepsTheStoredPlaceAndItsOwnSize) {
    if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::WESTON);
        !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_FALSE(m_bus.address().empty());
    struct Case {
        const char* start;
        std::vector<pr::EnvChange> env;
    };
    const Case cases[] = {
        {"the plain way, with neither layer surfaces nor XWayland", {}},
        {"GDK_BACKEND=wayland, with an X display beside",
         {{"GDK_BACKEND", "wayland"}, {"DISPLAY", ":4242"}}},
        {"XWayland chosen, but no X server answers", {{"DISPLAY", ":4242"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HeadlessCompositor weston(HeadlessCompositor::Kind::WESTON);
        ASSERT_TRUE(weston.ready());
        store_geometry(500, 300, 300, 500);
        ASSERT_TRUE(start(weston, c.env)) << errors();
        // The saves of the window's configure events are written by now.
        std::this_thread::sleep_for(1s);
        EXPECT_NE(errors().find("[trace] first frame (wayland)"), std::string::npos);
        EXPECT_EQ(stored(m_home, "width"), fitting_width(300));
        EXPECT_EQ(stored(m_home, "height"), 500);
        end();
        EXPECT_EQ(stored(m_home, "x"), 500);
        EXPECT_EQ(stored(m_home, "y"), 300);
        EXPECT_EQ(stored(m_home, "width"), fitting_width(300));
        EXPECT_EQ(stored(m_home, "height"), 500);
        EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
    }
}

// The test run in a child that is a Wayland client of `compositor`.
::testing::AssertionResult passes_on(const HeadlessCompositor& compositor,
                                     const std::string& test) {
    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [name, value] : compositor.env())
        env.emplace_back(name, value.value_or(""));
    env.emplace_back("GDK_BACKEND", "wayland");
    return passes_in_child(test, env);
}

void run_loop_for(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(5ms);
    }
}

// Run in a child on the compositor that the test below starts.
class PlainWaylandWindow : public AppWidgetTest {};

TEST_F(PlainWaylandWindow, DISABLED_ApplyAndTheLayoutSwitchKeepTheStoredPosition) {
    ASSERT_TRUE(display_info::running_on_wayland());
    ASSERT_EQ(WindowWay::instance().kind(), Kind::PLAIN_WAYLAND);
    TempTree machine;
    fixture::tiered_machine(machine, {4, 4});
    GeometryStore::instance().save(500, 300, 300, 500, 2, false);
    GeometryStore::instance().flush();
    App& app = open_app(machine);
    run_loop_for(300ms);

    app.monitor()->apply_columns(3);
    run_loop_for(100ms);
    WindowGeometry vertical = GeometryStore::instance().load(false);
    EXPECT_EQ(vertical.num_columns, 3);
    EXPECT_EQ(vertical.x, 500);
    EXPECT_EQ(vertical.y, 300);

    // The leave save and the settle save.
    SettingsStore::instance().mutable_get().orientation = "horizontal";
    app.orientation_switch().queue();
    run_loop_for(800ms);
    ASSERT_TRUE(app.monitor()->horizontal());
    vertical = GeometryStore::instance().load(false);
    EXPECT_EQ(vertical.x, 500);
    EXPECT_EQ(vertical.y, 300);
    // Nothing was stored for it: where an X11 start would centre it, not the corner.
    const WindowGeometry horizontal = GeometryStore::instance().load(true);
    EXPECT_TRUE(horizontal.valid);
    EXPECT_FALSE(horizontal.x == 0 && horizontal.y == 0);
}

TEST(PlainWaylandSaves, ApplyAndTheLayoutSwitchKeepTheStoredPositionOnWeston) {
    if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::WESTON);
        !missing.empty())
        GTEST_SKIP() << missing;
    HeadlessCompositor weston(HeadlessCompositor::Kind::WESTON);
    ASSERT_TRUE(weston.ready());
    EXPECT_TRUE(passes_on(
        weston, "PlainWaylandWindow.DISABLED_ApplyAndTheLayoutSwitchKeepTheStoredPosition"));
}

// GNOME has no layer surfaces: the monitor runs on XWayland, where the window manager keeps it
// above the active window and puts it back where it was.
TEST_F(ProgramOnCompositor, OnMutterItRunsOnXWaylandKeptAboveWhereItWasLeft) {
    if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::MUTTER);
        !missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_FALSE(m_bus.address().empty());
    HeadlessCompositor mutter(HeadlessCompositor::Kind::MUTTER);
    ASSERT_TRUE(mutter.ready());
    store_geometry(400, 200, 320, 420);
    ASSERT_TRUE(start(mutter)) << errors();

    setenv("XAUTHORITY", mutter.x_authority().c_str(), 1);
    Display* display = XOpenDisplay(mutter.x_display().c_str());
    unsetenv("XAUTHORITY");
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    auto monitor_window = [&]() -> Window {
        for (unsigned long w : x_property(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
            if (pr::window_pid(display, w) == m_pid)
                return w;
        }
        return 0;
    };
    Window monitor = 0;
    for (int i = 0; i < 300 && !(monitor = monitor_window()); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(monitor, 0u);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    const std::vector<unsigned long> state = x_property(display, monitor, "_NET_WM_STATE", XA_ATOM);
    EXPECT_NE(std::find(state.begin(), state.end(), above), state.end());

    // A new window of the test's own, which the window manager makes the active one.
    const Window own = XCreateSimpleWindow(display, root, 0, 0, 900, 700, 0, 0, 0);
    XMapWindow(display, own);
    XSync(display, False);
    bool active = false;
    for (int i = 0; i < 300 && !active; ++i) {
        const std::vector<unsigned long> now =
            x_property(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        active = !now.empty() && now[0] == own;
        if (!active)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(active);
    const std::vector<unsigned long> stacking =
        x_property(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    const auto own_at = std::find(stacking.begin(), stacking.end(), own);
    const auto monitor_at = std::find(stacking.begin(), stacking.end(), monitor);
    ASSERT_NE(own_at, stacking.end());
    ASSERT_NE(monitor_at, stacking.end());
    EXPECT_GT(monitor_at, own_at) << "the active window is above the monitor";
    // GNOME keeps it above a focused full-screen window too.
    EXPECT_TRUE(x_desktop::make_full_screen(display, own));
    EXPECT_EQ(x_desktop::active(display), own);
    EXPECT_TRUE(x_desktop::above(display, monitor, own)) << "covered by the full-screen window";
    XCloseDisplay(display);

    end();
    EXPECT_EQ(stored(m_home, "x"), 400);
    EXPECT_EQ(stored(m_home, "y"), 200);
    store_geometry(300, 150, 320, 420);
    ASSERT_TRUE(start(mutter)) << errors();
    // The start may have said only that it was configured: on a busy machine its frame comes
    // later.
    EXPECT_TRUE(x_desktop::soon(
        [&] { return errors().find("[trace] first frame (x11)") != std::string::npos; }));
    end();
    EXPECT_EQ(stored(m_home, "x"), 300);
    EXPECT_EQ(stored(m_home, "y"), 150);
}

class LayerSurfaceOnSway : public ProgramOnCompositor {
protected:
    // The gear, from the window's corner, in the suite's fonts at scale 1.
    static constexpr int GEAR_X = 16;
    static constexpr int GEAR_Y = 53;

    void SetUp() override {
        for (const char* tool : {"grim", "wtype", "weston-eventdemo"}) {
            if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is not installed";
        }
        if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::SWAY);
            !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_FALSE(m_bus.address().empty());
    }

    Picture screenshot(const HeadlessCompositor& sway) {
        const std::string file = m_home.path("shot.ppm");
        Picture picture;
        EXPECT_EQ(sway.run("grim -t ppm " + file), 0);
        EXPECT_TRUE(picture.read(file));
        return picture;
    }

    // The tool's pointer at x, y on the output, moved by dx, dy: pressed, or as `mode` says.
    static int pointer(const HeadlessCompositor& sway, int x, int y, int dx, int dy,
                       const std::string& mode = "") {
        return sway.run(std::string(VIRTUAL_POINTER) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(sway.width()) + " " +
                        std::to_string(sway.height()) + " " + std::to_string(dx) + " " +
                        std::to_string(dy) + " " + mode);
    }

    // The tiled window that `demo` starts, and the screen's picture once it stays.
    Picture tiled_window(const HeadlessCompositor& sway, const std::string& demo);
    // Inside the tiled window's frame and title bar, whose look follows the keyboard.
    static GdkRectangle inside_frame(const HeadlessCompositor& sway) {
        return {8, 100, sway.width() - 16, sway.height() - 108};
    }
};

// Asks until the check holds, for a few seconds at most: a compositor's answer is not at once.
bool eventually(const std::function<bool()>& check) {
    return x_desktop::soon(check);
}

Picture LayerSurfaceOnSway::tiled_window(const HeadlessCompositor& sway, const std::string& demo) {
    Picture tiled;
    EXPECT_EQ(sway.run(demo + " &"), 0);
    EXPECT_TRUE(
        eventually([&] { return sway.run("swaymsg -t get_tree | grep -q EventDemo") == 0; }));
    // Drawn once its picture stays.
    EXPECT_TRUE(eventually([&] {
        const Picture before = tiled;
        tiled = screenshot(sway);
        return !before.rgb.empty() && difference(before, tiled).width == 0;
    }));
    return tiled;
}

// Sway tiles the next window over the whole output, and floats it when asked: the monitor
// stays above either at its stored place, comes back there, moves by the pointer's way while
// dragged, and never takes the keys from the window the user types in.
TEST_F(LayerSurfaceOnSway, StaysAboveWhereItWasLeftAndMovesWhereItIsDragged) {
    HeadlessCompositor sway(HeadlessCompositor::Kind::SWAY);
    ASSERT_TRUE(sway.ready());
    auto pointer = [&](int x, int y, int dx, int dy, const char* hover = "") {
        return LayerSurfaceOnSway::pointer(sway, x, y, dx, dy, hover);
    };
    const std::string keys = m_home.path("keys");
    // Typed until the window has it: a new virtual keyboard's first press can go missing.
    auto reaches = [&](const std::string& letter, const char* code) {
        return eventually([&] {
            EXPECT_EQ(sway.run("wtype " + letter + letter), 0);
            return read_file(keys).find(std::string("unicode: ") + code + ", state: pressed") !=
                   std::string::npos;
        });
    };
    const Picture tiled =
        tiled_window(sway, "stdbuf -oL weston-eventdemo --log-key >" + keys + " 2>/dev/null");
    ASSERT_FALSE(tiled.rgb.empty());
    Picture shot;

    store_geometry(400, 200, 320, 420);
    ASSERT_TRUE(start(sway)) << errors();
    const GdkRectangle place{400, 200, fitting_width(320), 420};
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        const GdkRectangle found = difference(tiled, shot);
        return found.x == place.x && found.y == place.y && found.width == place.width &&
               found.height == place.height;
    })) << "not at its stored place";
    const Picture shown = shot;
    EXPECT_NE(errors().find("[trace] first frame (layer-shell)"), std::string::npos);

    // Typed after the monitor appeared: the tiled window has the keys.
    EXPECT_TRUE(reaches("l", "108"));

    ASSERT_EQ(sway.run("swaymsg -q floating enable"), 0);
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        return !same_edges(tiled, shot, place);
    })) << "the window did not float";
    EXPECT_TRUE(same_edges(shown, shot, place)) << "covered by the floating window";

    end();
    EXPECT_EQ(stored(m_home, "x"), 400);
    EXPECT_EQ(stored(m_home, "y"), 200);
    ASSERT_TRUE(start(sway)) << errors();
    EXPECT_TRUE(eventually([&] { return same_edges(shown, screenshot(sway), place); }))
        << "not where it was left";

    // Tiled again, under the whole output; pressed on the monitor's background, three pixels
    // inside its corner.
    ASSERT_EQ(sway.run("swaymsg -q floating disable"), 0);
    ASSERT_EQ(pointer(place.x + 3, place.y + 3, 150, 60), 0);
    const GdkRectangle moved{place.x + 150, place.y + 60, place.width, place.height};
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        return same_edges(shown, shot, place, 150, 60);
    })) << "not where it was dragged";
    const Picture dragged = shot;

    // The settings open beside it, above the tiled window, and it stays in view meanwhile;
    // the gear is where it is drawn after the move, and closes them again.
    ASSERT_EQ(pointer(moved.x + GEAR_X, moved.y + GEAR_Y, 0, 0), 0);
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        return difference_outside(dragged, shot, moved, inside_frame(sway)).width > 0;
    })) << "the settings did not open";
    EXPECT_TRUE(same_edges(dragged, shot, moved)) << "hidden while the settings are open";
    ASSERT_EQ(pointer(moved.x + GEAR_X, moved.y + GEAR_Y, 0, 0), 0);
    EXPECT_TRUE(eventually([&] {
        return difference_outside(dragged, screenshot(sway), moved, inside_frame(sway)).width == 0;
    })) << "the settings did not close";

    // The press gave it the keys; they go back to the window the pointer leaves it for.
    ASSERT_EQ(pointer(40, 40, 0, 0, "hover"), 0);
    EXPECT_TRUE(reaches("m", "109"));

    end();
    EXPECT_EQ(stored(m_home, "x"), moved.x);
    EXPECT_EQ(stored(m_home, "y"), moved.y);
    EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
}

// The real program under an X11 window manager of the test's own, on an Xvfb of its own.
class ProgramUnderWindowManager : public ProgramOnCompositor,
                                  public ::testing::WithParamInterface<WmServer::Manager> {
protected:
    void SetUp() override {
        if (const std::string missing = WmServer::missing(GetParam()); !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_FALSE(m_bus.address().empty());
        chmod(m_runtime.root().c_str(), 0700);
        m_server = std::make_unique<WmServer>(
            GetParam(),
            std::vector<WmServer::EnvChange>{{"HOME", m_home.root()},
                                             {"DBUS_SESSION_BUS_ADDRESS", m_bus.address()},
                                             {"NO_AT_BRIDGE", "1"}});
        ASSERT_EQ(m_server->failure(), "");
        m_display = XOpenDisplay(m_server->display().c_str());
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        ProgramOnCompositor::TearDown();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Started on the server; its window, once the window manager has taken it, or 0.
    Window start_monitor() {
        if (!start({{"DISPLAY", m_server->display()},
                    {"XAUTHORITY", std::nullopt},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"GDK_BACKEND", std::nullopt},
                    {"XDG_RUNTIME_DIR", m_runtime.root()}}))
            return 0;
        return x_desktop::client_of(m_display, m_pid);
    }

    TempTree m_runtime;
    std::unique_ptr<WmServer> m_server;
    Display* m_display = nullptr;
};

// Started while the user types in another window, the monitor leaves the keyboard there and
// opens above that window. Above a focused full-screen window it stays where the window
// manager's own convention keeps windows kept above: Xfce's keeps them above, openbox lets
// the full-screen window cover them.
TEST_P(ProgramUnderWindowManager, StartsWithoutTheKeyboardAboveTheFocusedWindow) {
    const Window own = x_desktop::focused_window(m_display);
    ASSERT_NE(own, 0u);
    store_geometry(400, 200, 320, 420);
    const Window monitor = start_monitor();
    ASSERT_NE(monitor, 0u) << errors();
    EXPECT_TRUE(x_desktop::has_state(m_display, monitor, "_NET_WM_STATE_ABOVE"));
    // A window manager gives a window the keyboard as it takes it, if at all; half a second
    // on, nothing of the start can take it still.
    const auto settled = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < settled) {
        ASSERT_EQ(x_desktop::active(m_display), own) << "the monitor took the keyboard";
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(x_desktop::above(m_display, monitor, own));

    ASSERT_TRUE(x_desktop::make_full_screen(m_display, own));
    EXPECT_EQ(x_desktop::active(m_display), own);
    const bool stays_above = GetParam() == WmServer::Manager::XFWM4;
    EXPECT_TRUE(x_desktop::soon([&] {
        return x_desktop::above(m_display, monitor, own) == stays_above;
    })) << (stays_above ? "covered by the full-screen window" : "above the full-screen window");
    end();
    EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
}

// A press on the background and a drag move the window by the pointer's way; the place it
// is dropped at is stored.
TEST_P(ProgramUnderWindowManager, MovesWhereItsBackgroundIsDragged) {
    store_geometry(400, 200, 320, 420);
    const Window monitor = start_monitor();
    ASSERT_NE(monitor, 0u) << errors();
    int x = 0;
    int y = 0;
    x_desktop::corner(m_display, monitor, x, y);
    // Three pixels inside the corner of its content.
    x_desktop::drag(m_display, x + 3, y + 3, 150, 60, [&] {
        int now_x = 0;
        int now_y = 0;
        x_desktop::corner(m_display, monitor, now_x, now_y);
        return now_x == x + 150 && now_y == y + 60;
    });
    int dropped_x = 0;
    int dropped_y = 0;
    x_desktop::corner(m_display, monitor, dropped_x, dropped_y);
    EXPECT_EQ(dropped_x - x, 150);
    EXPECT_EQ(dropped_y - y, 60);
    EXPECT_TRUE(x_desktop::soon([&] { return stored(m_home, "x") == 400 + 150; }));
    end();
    EXPECT_EQ(stored(m_home, "x"), 400 + 150);
    EXPECT_EQ(stored(m_home, "y"), 200 + 60);
    EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(X11, ProgramUnderWindowManager,
                         ::testing::Values(WmServer::Manager::XFWM4, WmServer::Manager::OPENBOX),
                         [](const ::testing::TestParamInfo<WmServer::Manager>& info) {
                             return std::string(WmServer::name(info.param));
                         });

// Sway's bar keeps the output's top for itself. A stored place is still that place on the
// screen, a drag keeps the whole monitor on the screen, and against its edges the card's
// window and the settings open beside the monitor on the screen, above the tiled window,
// the monitor in view meanwhile.
TEST_F(LayerSurfaceOnSway, WithItsBarKeepsItsPlaceAndItsWindowsOnTheScreen) {
    HeadlessCompositor sway(HeadlessCompositor::Kind::SWAY, {1920, 1080, true});
    ASSERT_TRUE(sway.ready());
    auto pointer = [&](int x, int y, int dx, int dy, const char* mode = "") {
        return LayerSurfaceOnSway::pointer(sway, x, y, dx, dy, mode);
    };
    ASSERT_TRUE(
        eventually([&] { return sway.run("swaymsg -t get_bar_config | grep -q bar") == 0; }));
    const Picture tiled = tiled_window(sway, "weston-eventdemo >/dev/null 2>&1");
    ASSERT_FALSE(tiled.rgb.empty());
    Picture shot;

    store_geometry(300, 200, 320, 420);
    ASSERT_TRUE(start(sway)) << errors();
    GdkRectangle place{300, 200, fitting_width(320), 420};
    GdkRectangle found{};
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        found = difference(tiled, shot);
        return found.x == place.x && found.y == place.y && found.width == place.width &&
               found.height == place.height;
    })) << "at "
        << found.x << "," << found.y << ", not at its stored place";
    const Picture shown = shot;

    // Dragged far past the bottom-right corner, it stops there whole.
    ASSERT_EQ(pointer(place.x + 3, place.y + 3, 2000, 1000), 0);
    const int dx = sway.width() - place.width - place.x;
    const int dy = sway.height() - place.height - place.y;
    EXPECT_TRUE(eventually([&] { return same_edges(shown, screenshot(sway), place, dx, dy); }))
        << "not whole in the corner";
    place.x += dx;
    place.y += dy;

    // Off the tiled window, which draws where the pointer is, the cursor in the pictures
    // where the monitor's own changes are left out: on its title, then resting on the first
    // card.
    ASSERT_EQ(pointer(place.x + 150, place.y + 8, 0, 0, "move"), 0);
    const Picture cornered = screenshot(sway);
    ASSERT_EQ(pointer(place.x + 30, place.y + 170, 10, 0, "rest &"), 0);
    GdkRectangle card{};
    EXPECT_TRUE(eventually([&] {
        card = difference_outside(cornered, screenshot(sway), place);
        return card.width > 0;
    })) << "no card window to be seen";
    EXPECT_GE(card.x, 0);
    EXPECT_LE(card.x + card.width, place.x) << "over the monitor";
    EXPECT_LE(card.y + card.height, sway.height());
    // Within the tiled window's frame, whose look follows the keyboard. Moved until the card
    // window goes, as a new virtual pointer's first motion can go missing under load.
    const GdkRectangle inner = inside_frame(sway);
    GdkRectangle left_over{};
    EXPECT_TRUE(eventually([&] {
        EXPECT_EQ(pointer(place.x + 150, place.y + 8, 0, 0, "move"), 0);
        left_over = difference_outside(cornered, screenshot(sway), place, inner);
        return left_over.width == 0;
    })) << "the card window stays: "
        << left_over.x << "," << left_over.y << " " << left_over.width << "x" << left_over.height
        << ", the card's was " << card.x << "," << card.y << " " << card.width << "x"
        << card.height;

    // The settings: beside it, whole, above the tiled window, and it stays in view.
    ASSERT_EQ(pointer(place.x + GEAR_X, place.y + GEAR_Y, 0, 0, "move"), 0);
    ASSERT_EQ(pointer(place.x + GEAR_X, place.y + GEAR_Y, 0, 0), 0);
    GdkRectangle settings{};
    EXPECT_TRUE(eventually([&] {
        shot = screenshot(sway);
        settings = difference_outside(cornered, shot, place, inner);
        return settings.width > 0;
    })) << "the settings are not to be seen";
    EXPECT_LE(settings.x + settings.width, place.x) << "over the monitor";
    EXPECT_GT(settings.y, inner.y);
    EXPECT_LE(settings.y + settings.height, sway.height());
    EXPECT_TRUE(
        same_edges(shown, shot, {place.x - dx, place.y - dy, place.width, place.height}, dx, dy))
        << "hidden while the settings are open";
    // They have the keys; typed until they go, as a new virtual keyboard's first press can
    // go missing.
    EXPECT_TRUE(eventually([&] {
        EXPECT_EQ(sway.run("wtype -k Escape"), 0);
        return difference_outside(cornered, screenshot(sway), place, inner).width == 0;
    })) << "Escape did not close the settings";

    end();
    EXPECT_EQ(stored(m_home, "x"), place.x);
    EXPECT_EQ(stored(m_home, "y"), place.y);
    EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
}

// KWin 5.27 offers layer surfaces of the protocol's version 3, without keyboard on demand.
class LayerSurfaceOnKWin : public ProgramOnCompositor {
protected:
    static constexpr int GEAR_X = 16;
    static constexpr int GEAR_Y = 53;
    // KEY_A and KEY_ESC, as the kernel numbers them.
    static constexpr int KEY_A = 30;
    static constexpr int KEY_ESC = 1;

    void SetUp() override {
        if (std::string(FAKE_INPUT).empty())
            GTEST_SKIP() << "Plasma's fake-input protocol description is not installed";
        if (std::system("command -v weston-eventdemo >/dev/null") != 0)
            GTEST_SKIP() << "weston-eventdemo is not installed";
        if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::KWIN);
            !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_FALSE(m_bus.address().empty());
    }
};

std::string listed(const std::vector<KWinDesktop::Shown>& windows) {
    std::string text;
    for (const KWinDesktop::Shown& w : windows)
        text += w.app + " '" + w.caption + "' " + std::to_string(w.x) + "," + std::to_string(w.y) +
                " " + std::to_string(w.width) + "x" + std::to_string(w.height) + " layer " +
                std::to_string(w.layer) + (w.active ? " active" : "") + "\n";
    return text;
}

bool overlap(const GdkRectangle& a, const GdkRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The settings open above the monitor and the ordinary windows, again and again (KWin takes
// a new layer only at a new map, so a race decides where the step back would have gone); a
// click on the monitor leaves the keys to the window the pointer goes on to; the card's
// window opens beside the monitor's real place, on the screen; nothing is warned of.
TEST_F(LayerSurfaceOnKWin, SettingsAboveKeysLeftAndTheCardWindowOnTheScreen) {
    HeadlessCompositor kwin(HeadlessCompositor::Kind::KWIN, {1920, 1080, false});
    ASSERT_TRUE(kwin.ready()) << kwin.log();
    KWinDesktop desktop(kwin);
    ASSERT_TRUE(eventually([&] { return desktop.ready(); })) << kwin.log();
    // One device for the whole test, its steps done once they are listed in `done`.
    const std::string done = m_home.path("input-done");
    FILE* device = popen(kwin.client(std::string(FAKE_INPUT) + " " + done).c_str(), "we");
    ASSERT_NE(device, nullptr);
    int lines = 0;
    auto input = [&](const std::string& steps) {
        std::fprintf(device, "%s\n", steps.c_str());
        std::fflush(device);
        ++lines;
        const bool ran = eventually([&] {
            const std::string text = read_file(done);
            return std::count(text.begin(), text.end(), '\n') >= lines;
        });
        return ran ? 0 : 1;
    };
    auto picture = [&] {
        Picture shot;
        EXPECT_TRUE(desktop.picture(shot.width, shot.height, shot.rgb));
        return shot;
    };
    // The window of `app` that is (or is not) of the size, whatever its title: a layer
    // surface has none.
    auto find = [&](const std::vector<KWinDesktop::Shown>& windows, const std::string& app,
                    const GdkRectangle& size, bool of_size = true) -> std::optional<GdkRectangle> {
        for (const KWinDesktop::Shown& w : windows) {
            const bool sized = w.width == size.width && w.height == size.height;
            if (w.app.find(app) != std::string::npos && sized == of_size)
                return GdkRectangle{w.x, w.y, w.width, w.height};
        }
        return std::nullopt;
    };
    const std::string keys = m_home.path("keys");
    ASSERT_EQ(kwin.run("stdbuf -oL weston-eventdemo --log-key >" + keys + " 2>/dev/null &"), 0);
    std::vector<KWinDesktop::Shown> windows;
    ASSERT_TRUE(eventually([&] {
        windows = desktop.windows();
        return find(windows, "eventdemo", {}, false).has_value();
    })) << listed(windows);
    const GdkRectangle demo = *find(windows, "eventdemo", {}, false);

    store_geometry(600, 350, 320, 420);
    ASSERT_TRUE(start(kwin)) << errors();
    GdkRectangle place{600, 350, fitting_width(320), 420};
    ASSERT_TRUE(eventually([&] {
        windows = desktop.windows();
        const std::optional<GdkRectangle> found = find(windows, "vantorel", place);
        return found && found->x == place.x && found->y == place.y;
    })) << listed(windows);
    Picture shown;
    // Drawn once its edges stay.
    ASSERT_TRUE(eventually([&] {
        const Picture before = shown;
        shown = picture();
        return !before.rgb.empty() && same_edges(before, shown, place);
    }));

    const std::string gear =
        "at " + std::to_string(place.x + GEAR_X) + " " + std::to_string(place.y + GEAR_Y);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("opened " + std::to_string(round + 1) + " times");
        ASSERT_EQ(input(gear + " down up"), 0);
        std::optional<GdkRectangle> settings;
        ASSERT_TRUE(eventually([&] {
            windows = desktop.windows();
            settings = find(windows, "vantorel", place, false);
            return settings.has_value();
        })) << listed(windows);
        EXPECT_FALSE(overlap(*settings, place)) << listed(windows);
        EXPECT_GE(settings->x, 0);
        EXPECT_LE(settings->x + settings->width, kwin.width());
        Picture shot;
        EXPECT_TRUE(eventually([&] {
            shot = picture();
            return difference_outside(shown, shot, place).width > 0;
        })) << "the settings are not to be seen";
        EXPECT_TRUE(same_edges(shown, shot, place)) << "the monitor is hidden";
        // Closed by the gear, or by Escape: the settings have the keys.
        ASSERT_EQ(input(round % 2 ? "key " + std::to_string(KEY_ESC) : gear + " down up"), 0);
        EXPECT_TRUE(eventually(
            [&] { return !find(desktop.windows(), "vantorel", place, false).has_value(); }));
    }

    // The last click was on the monitor; the pointer goes on to the other window, beside the
    // monitor, which covers more of it the more CPUs it shows.
    const int beside = std::max(demo.x + demo.width / 2, place.x + place.width + 10);
    ASSERT_LT(beside, demo.x + demo.width) << "the monitor covers the other window";
    ASSERT_EQ(
        input("at " + std::to_string(beside) + " " + std::to_string(demo.y + demo.height / 2)), 0);
    EXPECT_TRUE(eventually([&] {
        EXPECT_EQ(input("key " + std::to_string(KEY_A)), 0);
        return read_file(keys).find("unicode: 97, state: pressed") != std::string::npos;
    })) << "the keys stayed with the monitor";
    windows = desktop.windows();
    for (const KWinDesktop::Shown& w : windows)
        EXPECT_FALSE(w.active && w.app.find("vantorel") != std::string::npos) << listed(windows);

    // Dragged by its background against the screen's right edge, the card window opens on
    // the side there is room on.
    ASSERT_EQ(input("at " + std::to_string(place.x + 3) + " " + std::to_string(place.y + 3) +
                    " down by 1100 -50 up"),
              0);
    place.x = kwin.width() - place.width;
    place.y -= 50;
    ASSERT_TRUE(eventually([&] {
        windows = desktop.windows();
        const std::optional<GdkRectangle> found = find(windows, "vantorel", place);
        return found && found->x == place.x && found->y == place.y;
    })) << listed(windows);
    const Picture before = picture();
    // Onto the first row's right card: motion over it, not only an entry, opens its window.
    ASSERT_EQ(input("at " + std::to_string(place.x + place.width - 50) + " " +
                    std::to_string(place.y + 170) + " by 10 0"),
              0);
    GdkRectangle card{};
    EXPECT_TRUE(eventually([&] {
        card = difference_outside(before, picture(), place);
        return card.width > 0;
    })) << "no card window";
    EXPECT_GE(card.x, 0);
    EXPECT_LE(card.x + card.width, place.x) << "over the monitor or off the screen";

    pclose(device);
    end();
    EXPECT_EQ(stored(m_home, "x"), place.x);
    EXPECT_EQ(stored(m_home, "y"), place.y);
    EXPECT_EQ(untraced_lines(errors()), std::vector<std::string>{});
}

} // namespace

// Under Wayland only the toolkit's frames reach the screen. One that holds just the charts
// and percentages a refresh changed is drawn by the window itself, without the walk of the
// cards: the compositor shows what the toolkit's own full paint shows. Run in a child on the
// sway that the test below starts, whose pictures grim takes.
class WaylandFrames : public ShownWindowTest {
protected:
    // Until the compositor has what the toolkit drew.
    void presented() {
        settle();
        run_loop_for(250ms);
    }
    Picture picture() {
        const std::string file = m_home.path("frame.ppm");
        Picture taken;
        EXPECT_EQ(std::system(("grim -t ppm " + file).c_str()), 0);
        EXPECT_TRUE(taken.read(file));
        return taken;
    }
};

TEST_F(WaylandFrames, DISABLED_RefreshesShowWhatAFullPaintShows) {
    ASSERT_TRUE(display_info::running_on_wayland());
    show(false, false, 4);
    presented();
    GtkWidget* card = monitor().sections()[0].cards[0].card;
    int card_draws = 0;
    g_signal_connect(card, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) {
                         ++*static_cast<int*>(n);
                         return FALSE;
                     }),
                     &card_draws);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("refresh " + std::to_string(round));
        const std::deque<double> before =
            MonitorTestAccess::chart_shown(monitor().sections()[0].cards[0].chart).history;
        card_draws = 0;
        refresh();
        presented();
        EXPECT_NE(MonitorTestAccess::chart_shown(monitor().sections()[0].cards[0].chart).history,
                  before)
            << "the chart was drawn";
        EXPECT_EQ(card_draws, 0) << "the toolkit walked the cards";
        const Picture refreshed = picture();
        gtk_widget_queue_draw(window());
        presented();
        EXPECT_GT(card_draws, 0) << "the full paint walks them";
        const Picture full = picture();
        ASSERT_EQ(refreshed.rgb.size(), full.rgb.size());
        const GdkRectangle differs = difference(refreshed, full);
        EXPECT_EQ(differs.width, 0) << "differs in " << differs.width << "x" << differs.height
                                    << " at " << differs.x << "," << differs.y;
    }
}

TEST(WaylandFramesOnSway, RefreshesShowWhatAFullPaintShows) {
    if (std::system("command -v grim >/dev/null") != 0)
        GTEST_SKIP() << "grim is not installed";
    if (const std::string missing = HeadlessCompositor::missing(HeadlessCompositor::Kind::SWAY);
        !missing.empty())
        GTEST_SKIP() << missing;
    HeadlessCompositor sway(HeadlessCompositor::Kind::SWAY);
    ASSERT_TRUE(sway.ready());
    EXPECT_TRUE(passes_on(sway, "WaylandFrames.DISABLED_RefreshesShowWhatAFullPaintShows"));
}
