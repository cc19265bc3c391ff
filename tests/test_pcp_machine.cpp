#include "machine/cpu_reader.h"
#include "machine/cpu_topology.h"
#include "machine/pcp_machine.h"
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "private_pmcd.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Per CPU, the eight counters of a /proc/stat line (user nice system idle iowait irq
// softirq steal), in ticks; a CPU without counters has no line, as when it is offline.
using StatLines = std::vector<std::optional<std::vector<uint64_t>>>;

std::string proc_stat(const StatLines& lines) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (size_t cpu = 0; cpu < lines.size(); ++cpu) {
        if (!lines[cpu])
            continue;
        text += "cpu" + std::to_string(cpu);
        for (uint64_t value : *lines[cpu])
            text += " " + std::to_string(value);
        text += " 0 0\n";
    }
    return text + "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
}

// Counters for `cpus` CPUs after `round` seconds of a load that differs per CPU and is
// spread over every kind of time.
StatLines counters_at(int cpus, uint64_t round) {
    StatLines lines;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        const uint64_t c = static_cast<uint64_t>(cpu);
        lines.push_back(std::vector<uint64_t>{(10 + c) * round, 2 * round, (5 + c % 3) * round,
                                              (60 - c) * round, 3 * round, round, 2 * round,
                                              (c % 2) * round});
    }
    return lines;
}

// The kernel's "cpu MHz" lines as the clocks of scaling_cur_freq: pmcd reads the former,
// the local reader the latter, and a real x86 kernel writes the same in both.
void match_cpuinfo_clocks(const TempTree& t, int cpus) {
    std::string cpuinfo = t.read("proc/cpuinfo");
    size_t at = 0;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        at = cpuinfo.find("cpu MHz\t\t: ", at);
        if (at == std::string::npos)
            return;
        at += 11;
        const size_t end = cpuinfo.find('\n', at);
        const std::string khz =
            t.read(machine_fixtures::cpu_dir(cpu) + "/cpufreq/scaling_cur_freq");
        cpuinfo.replace(at, end - at, std::to_string(std::stoul(khz) / 1000) + ".000");
    }
    t.write("proc/cpuinfo", cpuinfo);
}

// Polls until `done` holds or `limit` passes; true when it held.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// Two CPUs of two clock tiers: the largest machine that every test machine can serve whole.
void two_tier_pair(const TempTree& t) {
    t.write("proc/cpuinfo", machine_fixtures::cpuinfo_blocks(2, "Intel(R) Core(TM) i5-1240U"));
    t.write("proc/meminfo", machine_fixtures::meminfo(8388608, 1048576, 2097152));
    machine_fixtures::write_cpu_dir_extras(t, "0-1");
    for (int cpu = 0; cpu < 2; ++cpu) {
        machine_fixtures::write_topology(t, cpu, 0, cpu);
        machine_fixtures::write_siblings(t, cpu, std::to_string(cpu));
        machine_fixtures::write_max_freq(t, cpu, cpu == 0 ? 4400000 : 3300000);
        machine_fixtures::write_cur_freq(t, cpu, cpu == 0 ? 1900000 : 1200000);
    }
}

// The CPUs that pmcd's Linux agent serves of a fixture machine: it counts no more than the
// machine running the tests has (glibc reads the real /sys for that).
int servable_cpus(int cpus) {
    return std::min(cpus, static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)));
}

// A fixture machine served by a pmcd of its own, with its counters at round 1; trimmed to
// the CPUs the agent can serve here, so that the local readers see the same machine.
struct ServedMachine {
    ServedMachine(void (*build)(const TempTree&), int all_cpus)
        : cpus(servable_cpus(all_cpus)), pmcd(tree.root()) {
        build(tree);
        match_cpuinfo_clocks(tree, cpus);
        if (cpus < all_cpus) {
            const std::string list = machine_fixtures::cpu_list(0, cpus - 1) + "\n";
            tree.write("sys/devices/system/cpu/present", list);
            tree.write("sys/devices/system/cpu/online", list);
        }
        tree.replace("proc/stat", proc_stat(counters_at(cpus, 1)));
    }
    TempTree tree;
    int cpus;
    PrivatePmcd pmcd;
};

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

// One pmcd for the tests that follow, serving a machine whose files they change.
class SharedPmcdTest : public PcpMachineTest {
protected:
    static void SetUpTestSuite() {
        if (PrivatePmcd::missing_tool().empty())
            s_served = std::make_unique<ServedMachine>(two_tier_pair, 2);
    }
    static void TearDownTestSuite() { s_served.reset(); }

    void SetUp() override {
        PcpMachineTest::SetUp();
        if (IsSkipped())
            return;
        served().tree.replace("proc/stat", proc_stat(counters_at(served().cpus, 1)));
        // A test that ended it left it for the next one to start again.
        if (served().pmcd.pid() <= 0) {
            ASSERT_TRUE(served().pmcd.start()) << served().pmcd.reason();
        }
    }

    static ServedMachine& served() { return *s_served; }
    static inline std::unique_ptr<ServedMachine> s_served;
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

// A pmcd that stops answering (SIGSTOP) blocks the fetch under way: the figures stay at hand
// all the while, the source says it waits, and stop() leaves the worker to end on its own.
TEST_F(SharedPmcdTest, AStoppedPmcdBlocksOnlyTheWorker) {
    auto remote = std::make_unique<PcpMachine>(served().pmcd.host());
    start_and_wait(*remote);
    served().pmcd.pause();
    int reads = 0;
    const bool waited = eventually([&] {
        ++reads;
        return remote->snapshot().waiting;
    });
    EXPECT_TRUE(waited);
    // Polled every 10 ms through the request timeout: the reads never waited for the fetch.
    EXPECT_GT(reads, 50);
    remote->stop();
    const PcpMachine& stopped = *remote;
    EXPECT_FALSE(stopped.finished());
    remote.reset();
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

} // namespace
