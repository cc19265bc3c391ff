#include "private_bus.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros such as None clash with other headers.
#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
namespace pr = program_runner;

// Starts of the real program under the test's X display (which has no window manager, so the
// toolkit raises and focuses windows itself) and a session bus of the test's own.
class ProgramInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || access(pr::PROGRAM.c_str(), X_OK) != 0)
            GTEST_SKIP() << "needs an X display and the built program";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        for (pid_t pid : m_started)
            pr::kill_and_reap(pid);
        if (m_display)
            XCloseDisplay(m_display);
    }

    pid_t start(const TempTree& home, const std::string& bus_address) {
        const pid_t pid = pr::start({}, {{"HOME", home.root()},
                                         {"SNAP_USER_COMMON", std::nullopt},
                                         {"DBUS_SESSION_BUS_ADDRESS", bus_address},
                                         {"NO_AT_BRIDGE", "1"}});
        if (pid > 0)
            m_started.push_back(pid);
        return pid;
    }

    // SIGTERM, as the session does at logout; the program ends normally.
    void end(pid_t pid) {
        kill(pid, SIGTERM);
        const std::optional<int> status = pr::wait_exit(pid, 20s);
        ASSERT_TRUE(status.has_value()) << "did not end on SIGTERM";
        std::erase(m_started, pid);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }

    // A plain window of the test's own, put above everything and given the focus.
    Window cover_with_own_window() {
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 400, 400, 0, 0, 0);
        XMapRaised(m_display, window);
        XSync(m_display, False);
        for (int i = 0; i < 200 && !viewable(window); ++i)
            std::this_thread::sleep_for(10ms);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return window;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    Window focus() {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        return focused;
    }

    // Whether `upper` lies above `lower` among the root window's children.
    bool above(Window upper, Window lower) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(m_display, False);
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return false;
        int upper_at = -1;
        int lower_at = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == upper)
                upper_at = static_cast<int>(i);
            if (children[i] == lower)
                lower_at = static_cast<int>(i);
        }
        if (children)
            XFree(children);
        return upper_at > lower_at && lower_at >= 0;
    }

    Display* m_display = nullptr;
    std::vector<pid_t> m_started;
};

TEST_F(ProgramInstance, SecondStartRaisesTheRunningWindowAndWritesNothing) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    TempTree first_home;
    const pid_t first = start(first_home, bus.address());
    const Window window = pr::wait_for_window(m_display, first);
    ASSERT_NE(window, 0u);

    const Window cover = cover_with_own_window();
    ASSERT_EQ(focus(), cover);
    ASSERT_TRUE(above(cover, window));

    TempTree second_home;
    const pid_t second = start(second_home, bus.address());
    const std::optional<int> status = pr::wait_exit(second, 20s);
    ASSERT_TRUE(status.has_value()) << "the second start kept running";
    std::erase(m_started, second);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // No settings, no geometry, nothing else of the user's.
    EXPECT_TRUE(std::filesystem::is_empty(second_home.root()));

    bool raised = false;
    for (int i = 0; i < 500 && !raised; ++i) {
        raised = focus() == window && above(window, cover);
        if (!raised)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(raised) << "the running window was neither raised nor focused";
    EXPECT_EQ(pr::windows_of(m_display, first).size(), 1u);
    XDestroyWindow(m_display, cover);
    end(first);

    // The id went with the first instance: the next start opens a window of its own.
    const pid_t third = start(first_home, bus.address());
    EXPECT_NE(pr::wait_for_window(m_display, third), 0u);
    end(third);
}

TEST_F(ProgramInstance, WithoutASessionBusEveryStartOpensItsWindow) {
    TempTree nowhere;
    const std::string no_bus = "unix:path=" + nowhere.path("no-bus-here");
    TempTree first_home;
    TempTree second_home;
    const pid_t first = start(first_home, no_bus);
    ASSERT_NE(pr::wait_for_window(m_display, first), 0u);
    const pid_t second = start(second_home, no_bus);
    EXPECT_NE(pr::wait_for_window(m_display, second), 0u);
    end(second);
    end(first);
}

} // namespace
