#include "look/i18n.h"
#include "machine/cpu_reader.h"
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "pinned_spinner.h"
#include "private_bus.h"
#include "private_dunst.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "ui/alert_notifier.h"
#include "ui/outside_text.h"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace mf = machine_fixtures;

// A machine of `cpus` CPUs at 97 °C against a limit of 95 °C whose counters a thread moves
// on as time passes: the busy CPUs' /proc/stat ticks all busy, the others' all idle, and
// one CPU's throttle counter rising.
class MovingMachine {
public:
    MovingMachine(int cpus, int throttling_cpu) : m_cpus(cpus), m_throttling(throttling_cpu) {
        m_tree.write("proc/cpuinfo", mf::cpuinfo_blocks(cpus, "Test CPU"));
        m_tree.write("proc/meminfo", mf::meminfo(16777216, 2097152, 4194304));
        mf::write_cpu_dir_extras(m_tree, mf::cpu_list(0, cpus - 1));
        for (int cpu = 0; cpu < cpus; ++cpu) {
            mf::write_topology(m_tree, cpu, 0, cpu);
            mf::write_throttle_count(m_tree, cpu, 0);
        }
        const std::string coretemp = mf::write_hwmon(m_tree, 0, "coretemp");
        m_tree.write(coretemp + "/temp1_input", "97000\n");
        m_tree.write(coretemp + "/temp1_crit", "95000\n");
        m_busy.assign(static_cast<size_t>(cpus), false);
        write(0);
        m_thread = std::jthread([this](std::stop_token stop) {
            const auto start = std::chrono::steady_clock::now();
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(50ms);
                write(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count() /
                      10);
            }
        });
    }
    const TempTree& tree() const { return m_tree; }
    void set_busy(int cpu, bool busy) {
        std::lock_guard lock(m_mutex);
        m_busy[static_cast<size_t>(cpu)] = busy;
    }
    // The process appears in the machine's proc/ as on the real one.
    void show_process(pid_t pid) const {
        std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid),
                                                  m_tree.path("proc/" + std::to_string(pid)));
    }

private:
    // Ticks of 10 ms since the start; each CPU's counters grow by the ticks since the last.
    void write(long ticks) {
        std::lock_guard lock(m_mutex);
        const long step = ticks - m_last_ticks;
        m_last_ticks = ticks;
        m_user.resize(static_cast<size_t>(m_cpus));
        m_idle.resize(static_cast<size_t>(m_cpus));
        std::string stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (size_t cpu = 0; cpu < m_busy.size(); ++cpu) {
            (m_busy[cpu] ? m_user[cpu] : m_idle[cpu]) += step;
            stat += "cpu" + std::to_string(cpu) + " " + std::to_string(m_user[cpu]) + " 0 0 " +
                    std::to_string(m_idle[cpu]) + " 0 0 0 0 0 0\n";
        }
        m_tree.replace("proc/stat", stat + "intr 0\n");
        mf::write_throttle_count(m_tree, m_throttling, ticks);
    }

    TempTree m_tree;
    const int m_cpus;
    const int m_throttling;
    std::mutex m_mutex;
    std::vector<bool> m_busy;
    std::vector<long> m_user;
    std::vector<long> m_idle;
    long m_last_ticks = 0;
    std::jthread m_thread;
};

class AlertNotifications : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_bus = new PrivateBus();
        // Before anything of GIO looks for the session bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().c_str(), 1);
    }
    static void TearDownTestSuite() {
        g_clear_object(&m_application);
        delete s_bus;
        s_bus = nullptr;
    }

    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the notification daemon needs an X display";
        if (const std::string why = PrivateDunst::missing_tool(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_FALSE(s_bus->address().empty());
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        I18n::instance().set_language("en");
        m_dunst = std::make_unique<PrivateDunst>(s_bus->address());
        ASSERT_TRUE(m_dunst->start());
        m_shown.clear();
        ASSERT_TRUE(application_registered());
    }
    void TearDown() override {
        m_dunst.reset();
        SettingsStore::instance().mutable_get() = Settings{};
    }

    // One for the suite: the application's id stays on the bus for the process's life.
    static bool application_registered() {
        if (m_application)
            return true;
        m_application = g_application_new("org.vantorel.AlertTest", G_APPLICATION_DEFAULT_FLAGS);
        GSimpleAction* show = g_simple_action_new(AlertNotifier::SHOW_ACTION,
                                                  G_VARIANT_TYPE(AlertNotifier::SHOW_TARGET_TYPE));
        g_signal_connect(show, "activate",
                         G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer) {
                             const gchar* host = nullptr;
                             gint32 cpu = -1;
                             g_variant_get(target, "(&si)", &host, &cpu);
                             m_shown.push_back(std::string(host) + "/" + std::to_string(cpu));
                         }),
                         nullptr);
        g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(show));
        g_object_unref(show);
        return g_application_register(m_application, nullptr, nullptr);
    }

    // The choices of a settings file that holds `members`.
    AlertChoices choices_of(const std::string& members) {
        m_home.write(".config/Vantorel/settings.json", "{" + members + "}");
        SettingsStore::instance().mutable_get() = Settings{};
        SettingsStore::instance().load(I18n::codes());
        return SettingsStore::instance().get().alerts;
    }

    // Runs the main loop, `tick` each quarter of a second, until `done` or the limit.
    static bool run_until(const std::function<void()>& tick, const std::function<bool()>& done,
                          std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (std::chrono::steady_clock::now() >= next) {
                tick();
                next += 250ms;
                if (done())
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static bool has(const std::vector<PrivateDunst::Shown>& shown, const std::string& summary) {
        for (const PrivateDunst::Shown& s : shown)
            if (s.summary == summary)
                return true;
        return false;
    }

    static PrivateBus* s_bus;
    TempTree m_home;
    std::unique_ptr<PrivateDunst> m_dunst;
    static GApplication* m_application;
    static std::vector<std::string> m_shown;
};

PrivateBus* AlertNotifications::s_bus = nullptr;
GApplication* AlertNotifications::m_application = nullptr;
std::vector<std::string> AlertNotifications::m_shown;

// A fixture machine hot, throttling and busy, one of its CPUs with a real process pinned to
// it: each kind alerts once, as the settings file asks, and the second pegged CPU's alert
// replaces the first's; a window whose switches are off sends nothing.
TEST_F(AlertNotifications, AFixtureMachineAlertsEachKindOnceAndTheNextReplacesItsKind) {
    const int spun = PinnedSpinner::last_allowed_cpu();
    ASSERT_GE(spun, 0);
    const int cpus = std::max(spun + 1, 2);
    // The others alert together once they are busy: the last of them is the one kept.
    const int last_other = spun == cpus - 1 ? cpus - 2 : cpus - 1;
    MovingMachine machine(cpus, 1);
    PinnedSpinner spinner(spun);
    machine.show_process(spinner.pid());
    machine.set_busy(spun, true);

    CPUReader reader(machine.tree().root());
    SystemMetrics metrics(machine.tree().root());
    reader.start();
    metrics.start();
    AlertNotifier notifier(m_application, I18n::instance(), "", machine.tree().root());
    notifier.set_choices(
        choices_of(R"("alert_pegged": "on", "alert_busy": "on", "alert_pegged_seconds": 1,
                      "alert_busy_seconds": 1)"));
    AlertNotifier silent(m_application, I18n::instance(), "elsewhere", machine.tree().root());
    silent.set_choices(choices_of(R"("alert_hot": "off", "alert_throttled": "off")"));

    const std::string first_pegged =
        "Core " + std::to_string(spun + 1) + " has been busy for 1 second";
    const std::string second_pegged =
        "Core " + std::to_string(last_other + 1) + " has been busy for 1 second";
    const std::string hot = "CPU at 97 °C (limit 95 °C)";
    const std::string busy = "The whole machine has been busy for 1 second";
    bool all_busy = false;
    // When each value was first seen past its threshold, for the delay figure.
    std::optional<std::chrono::system_clock::time_point> hot_seen;
    std::optional<std::chrono::system_clock::time_point> busy_seen;
    const bool arrived = run_until(
        [&] {
            const Snapshot snapshot = take_snapshot(reader, metrics);
            if (!hot_seen && snapshot.temperature >= 95.0)
                hot_seen = std::chrono::system_clock::now();
            if (!busy_seen && snapshot.total >= 0.9)
                busy_seen = std::chrono::system_clock::now();
            notifier.check(snapshot);
            silent.check(snapshot);
            // The rest of the machine joins in once the first CPU's alert is there.
            if (!all_busy && has(m_dunst->received(), first_pegged)) {
                all_busy = true;
                for (int cpu = 0; cpu < cpus; ++cpu)
                    machine.set_busy(cpu, true);
            }
        },
        [&] {
            const std::vector<PrivateDunst::Shown> received = m_dunst->received();
            return has(received, hot) && has(received, busy) && has(received, second_pegged);
        },
        30s);
    reader.stop();
    metrics.stop();
    const std::vector<PrivateDunst::Shown> received = m_dunst->received();
    std::string told;
    for (const PrivateDunst::Shown& shown : received)
        told += "\n" + shown.summary + " | " + shown.body;
    ASSERT_TRUE(arrived) << told;

    const std::string process = outside_text::isolated(PinnedSpinner::NAME) + " (PID " +
                                std::to_string(spinner.pid()) + "): ";
    bool named = false;
    for (const PrivateDunst::Shown& shown : received) {
        EXPECT_EQ(shown.body.find("elsewhere"), std::string::npos) << shown.summary;
        if (shown.summary == first_pegged)
            named = shown.body.rfind(process, 0) == 0;
        if (shown.summary == "CPU throttled") {
            EXPECT_EQ(shown.body, "Throttled CPUs: Core 2");
        }
    }
    EXPECT_TRUE(named) << "no pegged alert names " << process;
    // From the moment the threshold had been held to the daemon's log, as a figure.
    for (const PrivateDunst::Shown& shown : received) {
        const auto held = shown.summary == hot    ? hot_seen.value() + AlertRules::HOT_HOLD
                          : shown.summary == busy ? busy_seen.value() + std::chrono::seconds(1)
                                                  : std::chrono::system_clock::time_point{};
        if (held != std::chrono::system_clock::time_point{})
            std::printf(
                "%s: in the daemon %lld ms after the threshold was held\n", shown.summary.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(shown.arrived - held)
                        .count()));
    }

    std::vector<std::string> summaries;
    for (const PrivateDunst::Shown& shown : m_dunst->history())
        summaries.push_back(shown.summary);
    std::sort(summaries.begin(), summaries.end());
    std::vector<std::string> expected = {second_pegged, hot, "CPU throttled", busy};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(summaries, expected);
}

// The daemon's default action reaches the application's action with the window's host and
// the pegged CPU.
TEST_F(AlertNotifications, ActivatingTheNotificationCallsTheShowAction) {
    AlertNotifier notifier(m_application, I18n::instance(), "", std::nullopt);
    AlertChoices pegged;
    pegged.pegged = true;
    pegged.pegged_hold = 1s;
    notifier.set_choices(pegged);
    Snapshot snapshot;
    snapshot.cores.resize(3);
    snapshot.cores[2].usage = 1.0;
    ASSERT_TRUE(run_until([&] { notifier.check(snapshot); },
                          [&] { return m_dunst->received().size() == 1; }, 20s));
    m_dunst->ctl("action 0");
    EXPECT_TRUE(run_until([] {}, [&] { return !m_shown.empty(); }, 10s));
    EXPECT_EQ(m_shown, std::vector<std::string>{"/2"});
}

// A daemon that holds the bus name but never answers holds nothing up: the refreshes go on
// while each of several windows sends to it, and what they sent arrives once it answers.
TEST_F(AlertNotifications, ASilentDaemonHoldsUpNoRefresh) {
    AlertChoices pegged;
    pegged.pegged = true;
    pegged.pegged_hold = 1s;
    std::vector<std::unique_ptr<AlertNotifier>> windows;
    for (const char* host : {"a", "b", "c"}) {
        windows.push_back(
            std::make_unique<AlertNotifier>(m_application, I18n::instance(), host, std::nullopt));
        windows.back()->set_choices(pegged);
    }
    Snapshot snapshot;
    snapshot.cores.resize(2);
    snapshot.cores[1].usage = 1.0;
    m_dunst->pause();
    int refreshes = 0;
    run_until(
        [&] {
            ++refreshes;
            for (const auto& window : windows)
                window->check(snapshot);
        },
        [] { return false; }, 3s);
    m_dunst->resume();
    // A quarter-second tick for three seconds; a refresh that waited for the daemon would
    // have lost most of them.
    EXPECT_GE(refreshes, 6);
    EXPECT_TRUE(run_until([] {}, [&] { return m_dunst->received().size() == 3; }, 20s))
        << m_dunst->received().size();
}

} // namespace
