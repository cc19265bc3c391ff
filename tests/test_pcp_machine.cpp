#include "child_test.h"
#include "machine/cpu_reader.h"
#include "machine/cpu_topology.h"
#include "machine/pcp_host.h"
#include "machine/pcp_machine.h"
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "private_pmcd.h"
#include "served_machine.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace served_machine;

class PcpMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = PrivatePmcd::missing_tool();
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }

    // Started, with the host's first answer in.
    static void start_and_wait(PcpMachine& machine) {
        machine.start();
        ASSERT_TRUE(eventually([&] { return !machine.snapshot().waiting; }))
            << "no answer from " << machine.host_name();
    }

    // The snapshot once the source has compared `samples` fetches with their predecessors.
    static Snapshot after_steps(const PcpMachine& machine, size_t samples) {
        Snapshot s;
        eventually([&] {
            s = machine.snapshot();
            return s.total_history.size() >= samples;
        });
        return s;
    }
};

// The same machine read by the local readers and through pmcd gives the same figures, apart
// from what a stock pmcd does not serve: temperature, power and physical cores.
TEST_F(PcpMachineTest, GivesTheLocalReadersFiguresOfTheSameMachine) {
    struct Case {
        const char* label;
        void (*build)(const TempTree&);
        int cpus;
    } const cases[] = {
        {"two tiers of one CPU", two_tier_pair, 2},
        {"hybrid laptop", machine_fixtures::hybrid_laptop, 16},
        {"amd desktop", machine_fixtures::amd_desktop, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ServedMachine served(c.build, c.cpus);
        ASSERT_TRUE(served.pmcd.start()) << served.pmcd.reason();
        PcpMachine remote(served.pmcd.host());
        start_and_wait(remote);

        CPUReader reader(served.tree.root());
        reader.take_first_sample();
        served.tree.replace("proc/stat", proc_stat(counters_at(served.cpus, 3)));
        reader.sample_once();
        SystemMetrics metrics(served.tree.root());
        metrics.sample_once();
        const Snapshot local = take_snapshot(reader, metrics);
        const Snapshot seen = after_steps(remote, 1);

        ASSERT_EQ(seen.cores.size(), local.cores.size());
        for (size_t cpu = 0; cpu < local.cores.size(); ++cpu) {
            SCOPED_TRACE(cpu);
            EXPECT_DOUBLE_EQ(seen.cores[cpu].usage, local.cores[cpu].usage);
            EXPECT_GT(seen.cores[cpu].usage, 0.0);
            EXPECT_DOUBLE_EQ(seen.cores[cpu].split.user, local.cores[cpu].split.user);
            EXPECT_DOUBLE_EQ(seen.cores[cpu].split.irq, local.cores[cpu].split.irq);
            EXPECT_DOUBLE_EQ(seen.cores[cpu].split.steal, local.cores[cpu].split.steal);
            EXPECT_DOUBLE_EQ(seen.cores[cpu].split.iowait, local.cores[cpu].split.iowait);
        }
        EXPECT_DOUBLE_EQ(seen.total, local.total);
        EXPECT_EQ(seen.frequencies, local.frequencies);
        EXPECT_EQ(seen.max_frequencies, local.max_frequencies);
        EXPECT_EQ(seen.cpu_name, local.cpu_name);
        EXPECT_DOUBLE_EQ(seen.mem_used_gb, local.mem_used_gb);
        EXPECT_DOUBLE_EQ(seen.mem_total_gb, local.mem_total_gb);
        EXPECT_EQ(seen.logical_count, local.logical_count);
        EXPECT_FALSE(seen.thermal_throttling);
        EXPECT_EQ(seen.physical_count, 0);
        EXPECT_EQ(seen.temperature, -1.0);
        EXPECT_EQ(seen.temp_limit, -1.0);
        EXPECT_EQ(seen.power, -1.0);

        const std::vector<CpuCluster> expected =
            CpuTopology::detect(metrics.get_cpu_numbers(), served.tree.root());
        const std::vector<CpuCluster> clusters = remote.clusters();
        ASSERT_EQ(clusters.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(clusters[i].name_key, expected[i].name_key);
            EXPECT_EQ(clusters[i].cpu_indices, expected[i].cpu_indices);
            EXPECT_DOUBLE_EQ(clusters[i].max_freq_mhz, expected[i].max_freq_mhz);
        }
        EXPECT_FALSE(remote.local_root());
        EXPECT_EQ(remote.host_name(), served.pmcd.host());
    }
}

} // namespace

namespace {

// The shared pmcd, serving a machine whose files the tests change.
class SharedPmcdTest : public PcpMachineTest {
protected:
    void SetUp() override {
        const std::string why = serve_shared_machine();
        if (!why.empty())
            GTEST_SKIP() << why;
        served().tree.replace("proc/stat", proc_stat(counters_at(served().cpus, 1)));
    }

    static ServedMachine& served() { return *shared_machine(); }
};

// CPUs that go offline and come back with their counters restarted give what the local
// reader gives: nothing while offline, then a fresh start and no load from a backward step.
TEST_F(SharedPmcdTest, CpusThatComeAndGoAsLocally) {
    PcpMachine remote(served().pmcd.host());
    start_and_wait(remote);
    CPUReader reader(served().tree.root());
    reader.take_first_sample();

    StatLines cpu1_offline = counters_at(2, 2);
    cpu1_offline[1].reset();
    StatLines cpu1_restarted = counters_at(2, 3);
    (*cpu1_restarted[1])[0] = 1;
    const StatLines steps[] = {counters_at(2, 2), cpu1_offline, counters_at(2, 3), cpu1_restarted,
                               counters_at(2, 5)};
    size_t step = 0;
    for (const StatLines& lines : steps) {
        SCOPED_TRACE(step);
        served().tree.replace("proc/stat", proc_stat(lines));
        reader.sample_once();
        const Snapshot seen = after_steps(remote, ++step);
        const std::vector<CoreStats> local = reader.get_cores();
        ASSERT_EQ(seen.cores.size(), local.size());
        for (size_t cpu = 0; cpu < local.size(); ++cpu) {
            EXPECT_EQ(seen.cores[cpu].offline, local[cpu].offline) << "CPU " << cpu;
            EXPECT_DOUBLE_EQ(seen.cores[cpu].usage, local[cpu].usage) << "CPU " << cpu;
            EXPECT_EQ(seen.cores[cpu].history, local[cpu].history) << "CPU " << cpu;
        }
        EXPECT_DOUBLE_EQ(seen.total, reader.get_total());
    }
}

// A pmcd that dies shows as waiting, with the last figures kept; once it runs again the
// source is back by itself.
TEST_F(SharedPmcdTest, WaitsForAKilledPmcdAndRecovers) {
    PcpMachine remote(served().pmcd.host());
    start_and_wait(remote);
    const Snapshot before = after_steps(remote, 1);

    served().pmcd.kill_now();
    ASSERT_TRUE(eventually([&] { return remote.snapshot().waiting; }));
    const Snapshot waiting = remote.snapshot();
    EXPECT_EQ(waiting.cpu_name, before.cpu_name);
    EXPECT_EQ(waiting.cores.size(), before.cores.size());

    ASSERT_TRUE(served().pmcd.start()) << served().pmcd.reason();
    EXPECT_TRUE(eventually([&] { return !remote.snapshot().waiting; }));
    const size_t samples = remote.snapshot().total_history.size();
    EXPECT_TRUE(eventually([&] { return remote.snapshot().total_history.size() > samples; }));
}

// A pmcd that stops answering (SIGSTOP) blocks the fetch under way, and only that: stop()
// returns while it hangs, the figures stay at hand all the while, and the worker ends on its
// own once libpcp gives the fetch up.
TEST_F(SharedPmcdTest, AStoppedPmcdBlocksOnlyTheWorker) {
    PcpMachine remote(served().pmcd.host());
    start_and_wait(remote);
    served().pmcd.pause();
    // A fetch starts within a second, then waits for the request timeout of 2 s.
    std::this_thread::sleep_for(1200ms);
    remote.stop();
    EXPECT_FALSE(remote.finished()) << "the fetch was not under way";
    int reads = 0;
    EXPECT_TRUE(eventually([&] {
        ++reads;
        return remote.snapshot().waiting;
    }));
    // Polled every 10 ms until the fetch gave up: the reads never waited for it.
    EXPECT_GT(reads, 20);
    EXPECT_TRUE(eventually([&] { return remote.finished(); }));
    served().pmcd.resume();
}

TEST_F(SharedPmcdTest, AnUnknownHostFailsForGood) {
    PcpMachine remote("no-such-host.invalid:" + std::to_string(served().pmcd.port()));
    remote.start();
    ASSERT_TRUE(eventually([&] { return remote.finished(); }));
    EXPECT_FALSE(remote.failure().empty());
    EXPECT_TRUE(remote.snapshot().waiting);
}

TEST_F(SharedPmcdTest, ANameWithoutAPmcdIsWaitedFor) {
    // Loopback answers, nothing listens.
    PcpMachine remote("localhost:1");
    remote.start();
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(remote.failure().empty());
    EXPECT_FALSE(remote.finished());
    EXPECT_TRUE(remote.snapshot().waiting);
}

TEST_F(PcpMachineTest, ARefusingPmcdFailsForGood) {
    ServedMachine served(two_tier_pair, 2);
    PrivatePmcd refusing(served.tree.root(), "disallow * : all;\n");
    ASSERT_TRUE(refusing.start()) << refusing.reason();
    PcpMachine remote(refusing.host());
    remote.start();
    ASSERT_TRUE(eventually([&] { return remote.finished(); }));
    EXPECT_FALSE(remote.failure().empty());
}

// libpcp copies its configuration into the environment at its first use; that happens
// before the source's thread, never on it, where it would race the toolkit reading the
// environment on the main thread.
TEST_F(SharedPmcdTest, DISABLED_LeavesTheEnvironmentAloneOnItsThread) {
    PcpMachine remote(served().pmcd.host());
    gchar** before = g_get_environ();
    ASSERT_NE(g_environ_getenv(before, "PCP_VAR_DIR"), nullptr);
    ASSERT_STREQ(g_environ_getenv(before, "PMCD_REQUEST_TIMEOUT"), "2");
    ASSERT_STREQ(g_environ_getenv(before, "PMCD_CONNECT_TIMEOUT"), "7");
    start_and_wait(remote);
    gchar** after = g_get_environ();
    EXPECT_EQ(g_strv_length(after), g_strv_length(before));
    g_strfreev(before);
    g_strfreev(after);
}

TEST_F(SharedPmcdTest, LeavesTheEnvironmentAloneOnItsThread) {
    // In a process of its own whose environment holds none of libpcp's variables, and a
    // timeout of the user's own, which is kept.
    std::vector<std::string> unset = {"PMCD_REQUEST_TIMEOUT", "PMCD_RECONNECT_TIMEOUT"};
    gchar** names = g_listenv();
    for (gchar** name = names; *name; ++name)
        if (g_str_has_prefix(*name, "PCP_"))
            unset.emplace_back(*name);
    g_strfreev(names);
    EXPECT_TRUE(passes_in_child("SharedPmcdTest.DISABLED_LeavesTheEnvironmentAloneOnItsThread",
                                {{"PMCD_CONNECT_TIMEOUT", "7"}}, unset));
}

// A SASL login: every spelling of the user, a password of characters that end an attribute
// in a host string, both mechanisms; a wrong password ends the watch at its first refusal
// instead of trying again each second, which could lock the account.
TEST_F(PcpMachineTest, LogsInToASaslPmcdOrEndsAtARefusal) {
    if (const std::string missing = PrivatePmcd::missing_login_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string password = "a&b/c?d=e f%\xc3\xa4\xe2\x82\xac";
    GuardedMachine served(password);
    const std::string& user = served.pmcd.login_user();
    ASSERT_TRUE(served.pmcd.start()) << served.pmcd.reason();
    const struct {
        std::string attributes;
        std::string password;
        bool answers;
    } cases[] = {
        {"?method=scram-sha-256&username=" + user, password, true},
        {"?method=scram-sha-256&user=" + user, password, true},
        {"?method=plain&username=" + user, password, true},
        {"?method=scram-sha-256&username=" + user, "a", false},
        {"?method=plain&user=" + user, password + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes + (c.answers ? " (right password)" : " (wrong password)"));
        PcpMachine remote(served.pmcd.host() + c.attributes, c.password);
        remote.start();
        if (c.answers) {
            EXPECT_TRUE(eventually([&] { return !remote.snapshot().waiting; }));
            EXPECT_EQ(remote.failure(), "");
        } else {
            EXPECT_TRUE(eventually([&] { return remote.finished(); }));
            EXPECT_NE(remote.failure(), "");
        }
    }
}

// Something that answers on the port, but with bytes that make no pmcd's reply: a failure
// for good, not a host to wait for.
TEST_F(PcpMachineTest, APeerThatIsNoPmcdFailsForGood) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    std::atomic<int> answered = 0;
    std::thread peer([&] {
        // Each connection gets the same pseudo-random kilobytes, then is closed.
        std::minstd_rand random(36);
        std::vector<unsigned char> noise(4096);
        for (unsigned char& byte : noise)
            byte = static_cast<unsigned char>(random());
        while (true) {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            // Counted first: the program may be done with it before the write returns.
            ++answered;
            (void)!write(client, noise.data(), noise.size());
            close(client);
        }
    });
    PcpMachine remote("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    remote.start();
    EXPECT_TRUE(eventually([&] { return remote.finished(); }));
    EXPECT_NE(remote.failure(), "");
    EXPECT_EQ(answered.load(), 1);
    shutdown(listener, SHUT_RDWR);
    close(listener);
    peer.join();
}

} // namespace
