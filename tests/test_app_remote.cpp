#include "private_bus.h"
#include "private_pmcd.h"
#include "served_machine.h"
#include "temp_tree.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros such as None clash with other headers.
#include "program_runner.h"
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using namespace served_machine;
namespace pr = program_runner;

// The real program watching machines through a pmcd of the test's own.
class ProgramRemote : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp() at once, but TearDown() still runs, which is why it checks for a
        // display and a shared machine before using them.
        if (!std::getenv("DISPLAY") || access(pr::PROGRAM.c_str(), X_OK) != 0)
            GTEST_SKIP() << "needs an X display and the built program";
        const std::string why = serve_shared_machine();
        if (!why.empty())
            GTEST_SKIP() << why;
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override {
        for (pid_t pid : m_started)
            pr::kill_and_reap(pid);
        if (m_display)
            XCloseDisplay(m_display);
        // One test pauses the pmcd and may fail before anything else wakes it. The next test uses
        // the same pmcd and would find it stopped.
        if (shared_machine())
            served().pmcd.resume();
    }

    pid_t start(const std::vector<std::string>& args, const std::string& bus_address,
                const std::string& err_file = "", const std::string& program = pr::PROGRAM) {
        const pid_t pid = pr::start(args,
                                    {{"HOME", m_home.root()},
                                     {"SNAP_USER_COMMON", std::nullopt},
                                     {"DBUS_SESSION_BUS_ADDRESS", bus_address},
                                     {"NO_AT_BRIDGE", "1"}},
                                    "", err_file, program);
        if (pid > 0)
            m_started.push_back(pid);
        return pid;
    }

    std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
        const std::optional<int> status = pr::wait_exit(pid, limit);
        // A process that was waited for has given up its id, and the system may hand that id to
        // another program, so TearDown() must not kill it.
        if (status)
            std::erase(m_started, pid);
        return status;
    }

    std::string title_of(Window window) {
        // A window listed a moment ago may be gone by now.
        const pr::IgnoredXErrors vanished_window(m_display);
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title;
    }

    std::vector<std::string> titles_of(pid_t pid) {
        std::vector<std::string> titles;
        for (Window window : pr::windows_of(m_display, pid))
            titles.push_back(title_of(window));
        // Sorted because the order in which windows are found says nothing; callers sort their
        // expected titles likewise.
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    static ServedMachine& served() { return *shared_machine(); }

    TempTree m_home;
    TempTree m_nowhere;
    Display* m_display = nullptr;
    std::vector<pid_t> m_started;
};

// A fetch that hangs on a stopped pmcd does not hold the program's end.
TEST_F(ProgramRemote, QuitsAtOnceWhileItsHostIsStopped) {
    // The address names a socket that does not exist, so the program has no session bus on which
    // to meet a running instance.
    const std::string no_bus = "unix:path=" + m_nowhere.path("no-bus-here");
    const pid_t pid = start({"--host", served().pmcd.host()}, no_bus, m_home.path("err.txt"));
    ASSERT_NE(pr::wait_for_window(m_display, pid), 0u) << m_home.read("err.txt");
    // Gives the program time to be fetching regularly, so the pause hits a working connection and
    // not the start.
    std::this_thread::sleep_for(1500ms);
    served().pmcd.pause();
    // Long enough for the program's next fetch to be under way, unanswered.
    std::this_thread::sleep_for(1500ms);
    kill(pid, SIGTERM);
    const std::optional<int> status = wait_exit(pid, 1s);
    ASSERT_TRUE(status.has_value()) << "still running a second after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// A name the resolver does not know, a pmcd that refuses the program, and a copy of the
// program without the module that reads other machines: a message and status 2, no window
// left.
TEST_F(ProgramRemote, AHostThatCannotBeWatchedEndsWithStatus2) {
    ServedMachine refused_machine(two_tier_pair, 2);
    PrivatePmcd refusing(refused_machine.tree.root(), "disallow * : all;\n");
    ASSERT_TRUE(refusing.start()) << refusing.reason();
    const std::string alone = m_nowhere.path("vantorel");
    std::filesystem::copy_file(pr::PROGRAM, alone);
    const struct {
        std::string host;
        std::string message;
        std::string program;
    } cases[] = {
        // The message names the host in every language.
        {"no-such-host.invalid", "no-such-host.invalid", pr::PROGRAM},
        {refusing.host(), refusing.host(), pr::PROGRAM},
        {served().pmcd.host(), served().pmcd.host() + ": vantorel-pcp.so not found", alone},
    };
    const std::string no_bus = "unix:path=" + m_nowhere.path("no-bus-here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string err = m_home.path("err.txt");
        const pid_t pid = start({"--host", c.host}, no_bus, err, c.program);
        const std::optional<int> status = wait_exit(pid, 20s);
        ASSERT_TRUE(status.has_value()) << "still running";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_NE(m_home.read("err.txt").find(c.message), std::string::npos)
            << m_home.read("err.txt");
    }
}

// Two hosts of one start in two windows; a later start's host in a third window of the
// running program, which that start hands it to.
TEST_F(ProgramRemote, EveryHostInAWindowOfOneProgram) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Three spellings of one pmcd: its own host text, the IPv4 address and the IPv6 address. They
    // must count as three hosts, each with a window titled by the spelling used.
    const std::string by_name = served().pmcd.host();
    const std::string by_address = "127.0.0.1:" + std::to_string(served().pmcd.port());
    const std::string by_v6 = "[::1]:" + std::to_string(served().pmcd.port());
    const pid_t first = start({"--host", by_name, "--host", by_address}, bus.address());
    std::vector<std::string> expected = {by_address + " — Vantorel", by_name + " — Vantorel"};
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(eventually([&] { return titles_of(first) == expected; }, 20s));

    const pid_t second = start({"--host", by_v6}, bus.address());
    // The later start must end by itself with status 0, and its window is then looked for among
    // those of the first process.
    const std::optional<int> status = wait_exit(second, 20s);
    ASSERT_TRUE(status.has_value()) << "the second start kept running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    expected.push_back(by_v6 + " — Vantorel");
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(eventually([&] { return titles_of(first) == expected; }, 20s))
        << titles_of(first).size() << " windows";
}

// A fleet in one window; a later start's fleet takes its place in the running program; the
// last fleet opens again at a start that names none.
TEST_F(ProgramRemote, TheLastFleetOpensAgain) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const std::string by_name = served().pmcd.host();
    const std::string by_address = "127.0.0.1:" + std::to_string(served().pmcd.port());
    const std::vector<std::string> fleet = {"Fleet — Vantorel"};
    const pid_t first = start({"--fleet", by_name, by_address}, bus.address());
    ASSERT_TRUE(eventually([&] { return titles_of(first) == fleet; }, 20s));
    const pid_t second = start({"--fleet", by_address}, bus.address());
    const std::optional<int> status = wait_exit(second, 20s);
    ASSERT_TRUE(status.has_value()) << "the second start kept running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(eventually(
        [&] {
            return m_home.read(".config/Vantorel/fleet.json").find("\"host_2\"") ==
                   std::string::npos;
        },
        20s));
    EXPECT_TRUE(eventually([&] { return titles_of(first) == fleet; }, 20s));
    kill(first, SIGTERM);
    ASSERT_TRUE(wait_exit(first, 10s).has_value());

    const std::string no_bus = "unix:path=" + m_nowhere.path("no-bus-here");
    const pid_t again = start({"--fleet"}, no_bus, m_home.path("err.txt"));
    EXPECT_TRUE(eventually([&] { return titles_of(again) == fleet; }, 20s))
        << m_home.read("err.txt");
    EXPECT_NE(m_home.read(".config/Vantorel/fleet.json").find("\"host_1\":\"" + by_address + "\""),
              std::string::npos);
}

// SIGTERM while the password dialog runs its own loop ends the program, as at any other time.
TEST_F(ProgramRemote, EndsOnSigtermWhileAskingForAPassword) {
    const std::string no_bus = "unix:path=" + m_nowhere.path("no-bus-here");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t pid = start({"--host", "localhost:9?method=scram-sha-256&username=x"}, no_bus,
                                m_home.path("err.txt"));
        ASSERT_NE(pr::wait_for_window(m_display, pid), 0u) << m_home.read("err.txt");
        kill(pid, signal);
        const std::optional<int> status = wait_exit(pid, 10s);
        ASSERT_TRUE(status.has_value()) << "still asking after the signal";
        EXPECT_TRUE(WIFEXITED(*status));
    }
}

// What a session-bus client calls the running program's actions with.
void activate_watch(const std::string& bus_address, const std::string& host) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(bus, nullptr) << error->message;
    GVariantBuilder parameters;
    g_variant_builder_init(&parameters, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&parameters, "v", g_variant_new_string(host.c_str()));
    GVariant* reply = g_dbus_connection_call_sync(
        bus, VANTOREL_APP_ID, "/org/vantorel/Vantorel", "org.gtk.Actions", "Activate",
        g_variant_new("(sava{sv})", "watch", &parameters, nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE,
        10000, nullptr, &error);
    EXPECT_NE(reply, nullptr) << error->message;
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(bus);
}

// A host handed over that cannot be watched: the start that handed it ends with the failure's
// status and message, and the running program says it in a dialog over its window. Nor does
// any client of the bus get a window for an empty host.
TEST_F(ProgramRemote, AHostHandedOverThatFailsEndsThatStartWithIt) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const std::string host = served().pmcd.host();
    const pid_t first = start({"--host", host}, bus.address());
    ASSERT_TRUE(eventually([&] { return titles_of(first).size() == 1u; }, 20s));

    const pid_t second =
        start({"--host", "no-such-host.invalid"}, bus.address(), m_home.path("second.txt"));
    const std::optional<int> status = wait_exit(second, 20s);
    ASSERT_TRUE(status.has_value()) << "the second start kept running";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_NE(m_home.read("second.txt").find("Cannot watch no-such-host.invalid"),
              std::string::npos)
        << m_home.read("second.txt");
    Window monitor = 0;
    Window dialog = 0;
    ASSERT_TRUE(eventually(
        [&] {
            const pr::IgnoredXErrors vanished_windows(m_display);
            for (Window window : pr::windows_of(m_display, first)) {
                if (title_of(window) == host + " — Vantorel")
                    monitor = window;
                Window parent = 0;
                if (XGetTransientForHint(m_display, window, &parent))
                    dialog = parent;
            }
            return dialog != 0;
        },
        20s));
    EXPECT_EQ(dialog, monitor) << "the dialog is not over the monitor window";

    activate_watch(bus.address(), "");
    const std::string by_address = "127.0.0.1:" + std::to_string(served().pmcd.port());
    activate_watch(bus.address(), by_address);
    const auto monitors = [&] {
        std::vector<std::string> titles;
        for (const std::string& title : titles_of(first))
            if (title.ends_with("Vantorel"))
                titles.push_back(title);
        return titles;
    };
    std::vector<std::string> expected = {by_address + " — Vantorel", host + " — Vantorel"};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(eventually([&] { return monitors().size() >= 2u; }, 20s));
    EXPECT_EQ(monitors(), expected);
}

} // namespace
