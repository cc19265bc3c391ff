/*
 * Tests SystemMetrics against small copies of /proc and /sys written into a temporary tree, whose
 * root is handed to the constructor. Construction detects the fixed values and takes the first
 * counter readings; sample_once makes one pass and publishes temperature, clocks, power, memory
 * and throttling; start runs such passes in a worker thread until stop or destruction. Tests
 * change files between passes and check what the next pass makes of them, with -1.0 standing for a
 * value that is not available. The last test reads the machine it runs on.
 */
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "open_descriptors.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using machine_fixtures::write_cur_freq;
using machine_fixtures::write_energy;
using machine_fixtures::write_thermal_zone;
using machine_fixtures::write_throttle_count;

// Waits for a worker to publish; the bound only keeps a broken worker from hanging.
template <class Condition> bool eventually(Condition condition) {
    // A thousand checks 10 ms apart give the worker at least ten seconds before the answer is
    // false. The condition is checked once more after the last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Two CPUs with a package zone (no trip points: limit 95.0), clocks and memory.
void small_machine(const TempTree& t, const std::string& temp) {
    t.write("proc/cpuinfo", "model name\t: Test CPU\n");
    // 4194304 KiB are the 4.0 GB the tests expect, and the 2000000 kHz below are read back as
    // 2000.0 MHz.
    t.write("proc/meminfo", machine_fixtures::meminfo(4194304, 1048576, 2097152));
    write_thermal_zone(t, 0, "x86_pkg_temp", temp);
    for (int cpu = 0; cpu < 2; ++cpu) {
        machine_fixtures::write_topology(t, cpu, 0, cpu);
        write_cur_freq(t, cpu, 2000000);
    }
}

// The small machine with a throttle counter on both CPUs.
void machine_with_counters(const TempTree& t) {
    small_machine(t, "40000");
    write_throttle_count(t, 0, 10);
    write_throttle_count(t, 1, 20);
}

void set_temp(const TempTree& t, const std::string& milli) {
    t.write("sys/class/thermal/thermal_zone0/temp", milli + "\n");
}

// The core counts, highest clocks, memory size and limit are known from construction, while
// measured values need a pass: until then temperature and power are -1.0 and the clock list is
// empty.
TEST(SystemMetrics, DetectedValuesBeforeAnyPass) {
    TempTree t;
    machine_fixtures::hybrid_laptop(t);
    SystemMetrics metrics(t.root());
    EXPECT_EQ(metrics.get_core_count(), 16);
    EXPECT_EQ(metrics.get_physical_core_count(), 12);
    EXPECT_EQ(metrics.get_max_frequencies().size(), 16u);
    EXPECT_DOUBLE_EQ(metrics.get_memory_total_gb(), 16.0);
    EXPECT_DOUBLE_EQ(metrics.get_temp_limit(), 100.0);
    EXPECT_EQ(metrics.get_temperature(), -1.0);
    EXPECT_EQ(metrics.get_power(), -1.0);
    EXPECT_TRUE(metrics.get_frequencies().empty());
    EXPECT_FALSE(metrics.is_thermal_throttling());
}

TEST(SystemMetrics, ValuesThatStopBeingReadableBecomeNotAvailable) {
    TempTree t;
    small_machine(t, "50000");
    write_energy(t, 1000);
    SystemMetrics metrics(t.root());
    // Power comes from the rise of the energy counter since the last reading. Raising it from 1000
    // to 5000000 after construction gives the first pass a difference to work with; the elapsed
    // time varies, so only the sign can be checked.
    write_energy(t, 5000000);
    metrics.sample_once();
    ASSERT_EQ(metrics.get_temperature(), 50.0);
    ASSERT_GT(metrics.get_power(), 0.0);
    ASSERT_EQ(metrics.get_frequencies(), (std::vector<double>{2000.0, 2000.0}));
    ASSERT_DOUBLE_EQ(metrics.get_memory_total_gb(), 4.0);

    std::filesystem::remove_all(t.path("proc/meminfo"));
    std::filesystem::remove_all(t.path("sys/devices/virtual/thermal/thermal_zone0/temp"));
    // Only CPU 0 loses its clock. Its place in the list is kept as -1.0, so that the index still
    // names the CPU.
    std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu0/cpufreq"));
    std::filesystem::remove_all(t.path("sys/class/powercap"));
    metrics.sample_once();
    EXPECT_EQ(metrics.get_temperature(), -1.0);
    EXPECT_EQ(metrics.get_power(), -1.0);
    EXPECT_EQ(metrics.get_frequencies(), (std::vector<double>{-1.0, 2000.0}));
    EXPECT_EQ(metrics.get_memory_used_gb(), -1.0);
    EXPECT_EQ(metrics.get_memory_total_gb(), -1.0);
}

TEST(SystemMetrics, PowerSkipsOnePassWhenTheCounterWrapsOrStands) {
    TempTree t;
    small_machine(t, "50000");
    // The counter reads 900000000 twice, then 1000, then 2000000. The second reading shows no rise
    // and the third a fall, so neither gives a figure, but the fall sets a new start: the last
    // pass counts 2000000 - 1000 = 1999000 microjoules.
    write_energy(t, 900000000);
    SystemMetrics metrics(t.root());
    metrics.sample_once(); // did not move
    EXPECT_EQ(metrics.get_power(), -1.0);
    write_energy(t, 1000);
    metrics.sample_once(); // wrapped
    EXPECT_EQ(metrics.get_power(), -1.0);
    write_energy(t, 2000000);
    metrics.sample_once(); // counts from the wrapped value
    EXPECT_GT(metrics.get_power(), 0.0);
}

TEST(SystemMetrics, UnreadableEnergyCounterNeverReports) {
    TempTree t;
    small_machine(t, "50000");
    // A directory in the counter's place exists but cannot be read as a file, and unlike a mode of
    // 000 this holds for root as well.
    t.mkdir("sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj");
    SystemMetrics metrics(t.root());
    for (int pass = 0; pass < 3; ++pass) {
        metrics.sample_once();
        EXPECT_EQ(metrics.get_power(), -1.0);
    }
}

TEST(SystemMetrics, WithoutCounterHotMeansWithinThreeDegreesOfTheLimit) {
    struct Case {
        const char* milli;
        bool throttling;
    };
    // The limit is 95.0, so heat counts from 95.0 - 3.0 = 92.0 degrees on, that value included:
    // 91.9 is not hot, 92.0 is. A reading that is no number counts as not hot.
    const Case cases[] = {
        {"91900", false}, {"92000", true}, {"100000", true}, {"-5000", false}, {"n/a", false},
    };
    for (const Case& c : cases) {
        TempTree t;
        small_machine(t, c.milli);
        SystemMetrics metrics(t.root());
        ASSERT_DOUBLE_EQ(metrics.get_temp_limit(), 95.0);
        metrics.sample_once();
        EXPECT_EQ(metrics.is_thermal_throttling(), c.throttling) << c.milli;
    }
}

TEST(SystemMetrics, CounterRiseDecidesAndTemperatureIsIgnored) {
    TempTree t;
    small_machine(t, "120000");
    write_throttle_count(t, 0, 2);
    write_throttle_count(t, 1, 0);
    SystemMetrics metrics(t.root());
    metrics.sample_once();
    EXPECT_FALSE(metrics.is_thermal_throttling()) << "no event since construction";
    write_throttle_count(t, 1, 1);
    metrics.sample_once();
    EXPECT_TRUE(metrics.is_thermal_throttling());
    // Nothing changed since the pass before, so the flag drops again: a pass compares with the
    // previous one, not with construction.
    metrics.sample_once();
    EXPECT_FALSE(metrics.is_thermal_throttling()) << "no further event";
    write_throttle_count(t, 0, 1000);
    metrics.sample_once();
    EXPECT_TRUE(metrics.is_thermal_throttling());
}

TEST(SystemMetrics, FirstPassComparesWithTheConstructionBaseline) {
    TempTree t;
    small_machine(t, "40000");
    write_throttle_count(t, 0, 0);
    SystemMetrics metrics(t.root());
    write_throttle_count(t, 0, 1);
    metrics.sample_once();
    EXPECT_TRUE(metrics.is_thermal_throttling());
}

// CPU 0 may be offline and without its counter; the other CPUs' counters still decide,
// and the temperature is not looked at.
TEST(SystemMetrics, CountersOfOtherCpusAloneDecide) {
    struct Case {
        const char* milli;
        int64_t next_count;
        bool throttling;
    };
    // Only CPU 1 has a counter. In the first case it rises from 0 to 5 on a cool machine; in the
    // second it stays at 0 at 100.0 degrees, which would be hot by temperature.
    const Case cases[] = {{"50000", 5, true}, {"100000", 0, false}};
    for (const Case& c : cases) {
        TempTree t;
        small_machine(t, c.milli);
        write_throttle_count(t, 1, 0);
        SystemMetrics metrics(t.root());
        write_throttle_count(t, 1, c.next_count);
        metrics.sample_once();
        EXPECT_EQ(metrics.is_thermal_throttling(), c.throttling) << c.milli;
    }
}

// A CPU whose counter appears (it came back online) is compared from its second pass on.
TEST(SystemMetrics, ACounterThatJustAppearedIsNotARise) {
    TempTree t;
    small_machine(t, "40000");
    write_throttle_count(t, 0, 10);
    SystemMetrics metrics(t.root());
    // 500 against no earlier value is no evidence of an event, so this pass only stores it. The
    // step to 501 is the first that can be judged.
    write_throttle_count(t, 1, 500);
    metrics.sample_once();
    EXPECT_FALSE(metrics.is_thermal_throttling());
    write_throttle_count(t, 1, 501);
    metrics.sample_once();
    EXPECT_TRUE(metrics.is_thermal_throttling());
    // It leaves again: no rise, and CPU 0 stays compared with its own value.
    std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu1/thermal_throttle"));
    metrics.sample_once();
    EXPECT_FALSE(metrics.is_thermal_throttling());
    write_throttle_count(t, 0, 11);
    metrics.sample_once();
    EXPECT_TRUE(metrics.is_thermal_throttling());
}

// The per-CPU files stay open between passes; an offline CPU's files vanish, and the
// kernel writes new ones when it comes back.
TEST(SystemMetrics, ACpuThatGoesOfflineAndBackIsFollowed) {
    TempTree t;
    machine_with_counters(t);
    SystemMetrics metrics(t.root());
    metrics.sample_once();
    ASSERT_EQ(metrics.get_frequencies(), (std::vector<double>{2000.0, 2000.0}));

    std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu1/cpufreq"));
    std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu1/thermal_throttle"));
    metrics.sample_once();
    EXPECT_EQ(metrics.get_frequencies(), (std::vector<double>{2000.0, -1.0}));
    EXPECT_FALSE(metrics.is_thermal_throttling());

    write_cur_freq(t, 1, 2500000);
    // 30 is more than the 20 read before CPU 1 went away, yet not a rise: the pass without the
    // file dropped the old value. The 31 written below is compared with this 30.
    write_throttle_count(t, 1, 30);
    metrics.sample_once();
    EXPECT_EQ(metrics.get_frequencies(), (std::vector<double>{2000.0, 2500.0}));
    EXPECT_FALSE(metrics.is_thermal_throttling());

    // New files renamed over the old ones are read, not the held old ones.
    t.replace(machine_fixtures::cpu_dir(1) + "/cpufreq/scaling_cur_freq", "3000000\n");
    t.replace(machine_fixtures::cpu_dir(1) + "/thermal_throttle/core_throttle_count", "31\n");
    metrics.sample_once();
    EXPECT_EQ(metrics.get_frequencies(), (std::vector<double>{2000.0, 3000.0}));
    EXPECT_TRUE(metrics.is_thermal_throttling());
}

TEST(SystemMetrics, DestroyingTheServiceClosesItsFiles) {
    TempTree t;
    machine_with_counters(t);
    const int before = open_descriptor_count();
    {
        SystemMetrics metrics(t.root());
        metrics.sample_once();
        // Losing the clock file and getting it back makes the service let go of one file and open
        // another, so the final count covers reopened files and those used by the worker.
        std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu0/cpufreq"));
        metrics.sample_once();
        write_cur_freq(t, 0, 1500000);
        metrics.start();
        EXPECT_TRUE(eventually([&] {
            return metrics.get_frequencies() == std::vector<double>{1500.0, 2000.0};
        }));
    }
    EXPECT_EQ(open_descriptor_count(), before);
}

TEST(SystemMetrics, StopWithoutStartAndTwice) {
    TempTree t;
    SystemMetrics metrics(t.root());
    metrics.stop();
    metrics.stop();
    EXPECT_EQ(metrics.get_core_count(), 0);
}

TEST(SystemMetrics, WorkerPublishesAndRestartsAfterStop) {
    TempTree t;
    small_machine(t, "41000");
    SystemMetrics metrics(t.root());
    metrics.start();
    EXPECT_TRUE(eventually([&] { return metrics.get_temperature() == 41.0; }));
    // The worker now sleeps between passes; stop must interrupt that.
    metrics.stop();

    set_temp(t, "43000");
    metrics.start();
    EXPECT_TRUE(eventually([&] { return metrics.get_temperature() == 43.0; }));
    metrics.stop();
    EXPECT_EQ(metrics.get_core_count(), 2);
}

TEST(SystemMetrics, WorkerRepeatsItsPassAndStopEndsTheWait) {
    TempTree t;
    small_machine(t, "41000");
    SystemMetrics metrics(t.root());
    metrics.start();
    EXPECT_TRUE(eventually([&] { return metrics.get_temperature() == 41.0; }));
    set_temp(t, "44000");
    // The next pass comes after the interval, not before.
    std::this_thread::sleep_for(SystemMetrics::PASS_INTERVAL / 4);
    EXPECT_EQ(metrics.get_temperature(), 41.0);
    EXPECT_TRUE(eventually([&] { return metrics.get_temperature() == 44.0; }));

    // The worker is waiting again and has not read 47.0. Stopping must not make it do one last
    // pass, so 44.0 remains.
    set_temp(t, "47000");
    const auto before = std::chrono::steady_clock::now();
    metrics.stop();
    // Well inside one interval: the wait was cut short, not slept out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, SystemMetrics::PASS_INTERVAL / 2);
    EXPECT_EQ(metrics.get_temperature(), 44.0);
}

// In a child process: a worker left joinable ends it through std::terminate, and a
// destructor that sleeps out the worker's wait ends it with code 3.
TEST(SystemMetricsDeathTest, DestroyingARunningServiceJoinsItsWorker) {
    // In this style GoogleTest runs the test program anew for the child instead of only forking,
    // so threads of the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends with 2 if the worker published nothing and with 3 if destruction took half an
    // interval or more. The tree lives in the inner block because _Exit runs no destructors: it is
    // removed before the exit.
    EXPECT_EXIT(
        {
            int code = 0;
            {
                TempTree t;
                small_machine(t, "41000");
                auto metrics = std::make_unique<SystemMetrics>(t.root());
                metrics->start();
                if (!eventually([&] { return metrics->get_temperature() == 41.0; }))
                    code = 2;
                const auto before = std::chrono::steady_clock::now();
                metrics.reset();
                if (std::chrono::steady_clock::now() - before >= SystemMetrics::PASS_INTERVAL / 2)
                    code = 3;
            }
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SystemMetrics, GettersCopyWhileAPassPublishes) {
    TempTree t;
    machine_fixtures::hybrid_laptop(t);
    SystemMetrics metrics(t.root());
    // One thread makes 50 passes while the other calls the getters. The list of clocks must come
    // out whole: empty before the first pass, 16 long after it, with no length in between.
    std::thread passes([&] {
        for (int i = 0; i < 50; ++i) {
            write_cur_freq(t, 0, 1000000 + static_cast<uint64_t>(i) * 1000);
            metrics.sample_once();
        }
    });
    size_t seen = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::vector<double> freqs = metrics.get_frequencies();
        seen = std::max(seen, freqs.size());
        (void)metrics.get_temperature();
        (void)metrics.get_power();
        (void)metrics.get_memory_used_gb();
        (void)metrics.get_memory_total_gb();
        (void)metrics.is_thermal_throttling();
        EXPECT_TRUE(freqs.empty() || freqs.size() == 16u);
    }
    passes.join();
    EXPECT_EQ(metrics.get_frequencies().size(), 16u);
}

// The error_code overload yields the end iterator for a directory that is missing or cannot be
// opened, so both count as having no entries.
bool has_entries(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::directory_iterator(dir, ec) != std::filesystem::directory_iterator();
}

TEST(SystemMetrics, ThisMachine) {
    SystemMetrics metrics;
    int cpu_entries = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", ec)) {
        const std::string name = entry.path().filename().string();
        // A digit has to follow "cpu": cpu0 counts, cpufreq and cpuidle do not. The length is
        // checked first because name[3] is read.
        if (name.size() > 3 && name.rfind("cpu", 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[3])))
            ++cpu_entries;
    }
    // Where every CPU directory is a present CPU, as on x86.
    EXPECT_GT(metrics.get_core_count(), 0);
    EXPECT_EQ(metrics.get_core_count(), cpu_entries);
    EXPECT_GT(metrics.get_physical_core_count(), 0);
    EXPECT_LE(metrics.get_physical_core_count(), metrics.get_core_count());
    EXPECT_FALSE(metrics.get_cpu_name().empty());
    const std::vector<int> cpus = metrics.get_cpu_numbers();
    ASSERT_EQ(cpus.size(), static_cast<size_t>(metrics.get_core_count()));
    // The list is indexed by CPU number, not by position: with CPUs 0, 1 and 4 it has 5 entries
    // for 3 cores. This relies on the numbers being in ascending order.
    EXPECT_EQ(metrics.get_max_frequencies().size(), static_cast<size_t>(cpus.back()) + 1);

    // Read here independently of the service, because the counter may be readable by root alone.
    // The result decides whether power must be a figure or -1.0.
    std::ifstream energy("/sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj");
    uint64_t microjoules = 0;
    const bool energy_readable = static_cast<bool>(energy >> microjoules);
    // The counter moves about every millisecond; a tenth of a second gives a figure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    metrics.sample_once();
    EXPECT_GT(metrics.get_memory_total_gb(), 0.0);
    EXPECT_GT(metrics.get_memory_used_gb(), 0.0);
    EXPECT_LE(metrics.get_memory_used_gb(), metrics.get_memory_total_gb());
    const double temp = metrics.get_temperature();
    EXPECT_TRUE(temp == -1.0 || (temp > -50.0 && temp < 150.0)) << temp;
    const double power = metrics.get_power();
    if (energy_readable) {
        EXPECT_GT(power, 0.0);
        EXPECT_LT(power, 2000.0);
    } else {
        EXPECT_EQ(power, -1.0);
    }

    const double limit = metrics.get_temp_limit();
    if (!has_entries("/sys/class/thermal") && !has_entries("/sys/class/hwmon")) {
        EXPECT_EQ(limit, 95.0) << "no sensor on this machine";
    } else {
        EXPECT_GT(limit, 40.0);
        EXPECT_LT(limit, 130.0);
        // A machine running the tests is not above its own limit.
        if (temp >= 0.0) {
            EXPECT_GT(limit, temp);
        }
    }
    const std::vector<double> clocks = metrics.get_frequencies();
    EXPECT_TRUE(clocks.empty() || clocks.size() == static_cast<size_t>(cpus.back()) + 1);
}

} // namespace
