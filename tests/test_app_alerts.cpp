#include "pinned_spinner.h"
#include "private_bus.h"
#include "private_dunst.h"
#include "private_pmcd.h"
#include "served_machine.h"
#include "temp_tree.h"
#include "ui/outside_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros such as None clash with other headers.
#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
using namespace served_machine;
namespace pr = program_runner;

// The real program under the test's X display, on a session bus of the test's own with a
// real notification daemon on it.
class ProgramAlerts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || access(pr::PROGRAM.c_str(), X_OK) != 0)
            GTEST_SKIP() << "needs an X display and the built program";
        if (const std::string why = PrivateDunst::missing_tool(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_FALSE(m_bus.address().empty());
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        ASSERT_TRUE(m_dunst.start());
    }
    void TearDown() override {
        for (pid_t pid : m_started)
            pr::kill_and_reap(pid);
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The program with a settings file that holds `members`, alerts of the real machine's
    // heat left out.
    pid_t start(const std::string& members, const std::vector<std::string>& args = {}) {
        m_home.write(".config/Vantorel/settings.json",
                     R"({"alert_hot": "off", "alert_throttled": "off", )" + members + "}");
        const pid_t pid = pr::start(args,
                                    {{"HOME", m_home.root()},
                                     {"SNAP_USER_COMMON", std::nullopt},
                                     {"DBUS_SESSION_BUS_ADDRESS", m_bus.address()},
                                     {"NO_AT_BRIDGE", "1"}},
                                    "", m_home.path("err.txt"));
        if (pid > 0)
            m_started.push_back(pid);
        return pid;
    }

    // How long the program took to end after SIGTERM, or nothing when it did not within 5 s.
    std::optional<std::chrono::milliseconds> end(pid_t pid) {
        const auto asked = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        const std::optional<int> status = pr::wait_exit(pid, 5s);
        if (!status)
            return std::nullopt;
        std::erase(m_started, pid);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - asked);
    }

    // A notification that arrived with this summary, and the body it had.
    std::optional<std::string> received(const std::string& summary) const {
        for (const PrivateDunst::Shown& shown : m_dunst.received())
            if (shown.summary == summary)
                return shown.body;
        return std::nullopt;
    }
    // The summary of one that arrived ending so.
    std::optional<std::string> received_ending(const std::string& tail) const {
        for (const PrivateDunst::Shown& shown : m_dunst.received())
            if (shown.summary.size() > tail.size() &&
                shown.summary.compare(shown.summary.size() - tail.size(), tail.size(), tail) == 0)
                return shown.summary;
        return std::nullopt;
    }

    PrivateBus m_bus;
    PrivateDunst m_dunst{m_bus.address()};
    TempTree m_home;
    Display* m_display = nullptr;
    std::vector<pid_t> m_started;
};

// The process pinned to a CPU is named with its PID in that CPU's alert; activating the
// notification opens that card's window; a daemon that stops answering holds up neither the
// windows nor the end.
TEST_F(ProgramAlerts, APeggedCpuNamesItsProcessAndTheNotificationOpensItsCard) {
    const int cpu = PinnedSpinner::last_allowed_cpu();
    ASSERT_GE(cpu, 0);
    PinnedSpinner spinner(cpu);
    const pid_t pid = start(R"("alert_pegged": "on", "alert_pegged_seconds": 1)");
    ASSERT_NE(pr::wait_for_window(m_display, pid), 0u) << m_home.read("err.txt");
    const std::string summary = "Core " + std::to_string(cpu + 1) + " has been busy for 1 second";
    ASSERT_TRUE(eventually([&] { return received(summary).has_value(); }, 30s))
        << m_dunst.received().size() << " other notifications";
    const std::string process = outside_text::isolated(PinnedSpinner::NAME) + " (PID " +
                                std::to_string(spinner.pid()) + "): ";
    EXPECT_EQ(received(summary)->rfind(process, 0), 0u) << *received(summary);

    // The one pegged CPU notification shown, whichever CPU it names now: its card's window
    // joins the monitor's.
    m_dunst.ctl("action 0");
    EXPECT_TRUE(eventually([&] { return pr::windows_of(m_display, pid).size() >= 2; }, 10s));

    m_dunst.pause();
    std::this_thread::sleep_for(2500ms);
    const std::optional<std::chrono::milliseconds> took = end(pid);
    m_dunst.resume();
    ASSERT_TRUE(took.has_value()) << "still running 5 s after SIGTERM";
    std::printf("ended %lld ms after SIGTERM with the daemon silent\n",
                static_cast<long long>(took->count()));
}

// Without any daemon on the bus the program runs and ends as ever.
TEST_F(ProgramAlerts, WithoutADaemonTheProgramRunsAndEndsAsEver) {
    m_dunst.stop();
    const int cpu = PinnedSpinner::last_allowed_cpu();
    PinnedSpinner spinner(cpu);
    const pid_t pid = start(R"("alert_pegged": "on", "alert_pegged_seconds": 1)");
    ASSERT_NE(pr::wait_for_window(m_display, pid), 0u) << m_home.read("err.txt");
    // Long enough for the pegged CPU's alert and its scan.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << m_home.read("err.txt");
    const std::optional<std::chrono::milliseconds> took = end(pid);
    ASSERT_TRUE(took.has_value()) << "still running 5 s after SIGTERM";
    std::printf("ended %lld ms after SIGTERM without a daemon\n",
                static_cast<long long>(took->count()));
}

// A watched host whose pmcd is killed: one alert that it does not answer, after 30 s; once
// its pmcd is back, one that it answers again, which takes the first one's place.
TEST_F(ProgramAlerts, AHostLostAndFoundAgain) {
    if (const std::string why = serve_shared_machine(); !why.empty())
        GTEST_SKIP() << why;
    PrivatePmcd& pmcd = shared_machine()->pmcd;
    const pid_t pid = start(R"("alert_lost": "on")", {"--host", pmcd.host()});
    ASSERT_NE(pr::wait_for_window(m_display, pid), 0u) << m_home.read("err.txt");
    // Its first answer.
    std::this_thread::sleep_for(2s);
    pmcd.kill_now();
    ASSERT_TRUE(eventually([&] { return received_ending(" does not answer").has_value(); }, 60s))
        << m_dunst.received().size() << " other notifications";
    const std::string lost = *received_ending(" does not answer");
    EXPECT_NE(lost.find(pmcd.host().substr(pmcd.host().rfind(':'))), std::string::npos) << lost;
    ASSERT_TRUE(pmcd.start()) << pmcd.reason();
    ASSERT_TRUE(eventually([&] { return received_ending(" answers again").has_value(); }, 60s));
    const std::string found = *received_ending(" answers again");
    EXPECT_EQ(found.substr(0, found.find(' ')), lost.substr(0, lost.find(' ')));
    std::vector<std::string> shown;
    for (const PrivateDunst::Shown& s : m_dunst.history())
        shown.push_back(s.summary);
    EXPECT_EQ(shown, std::vector<std::string>{found});
    end(pid);
}

} // namespace
