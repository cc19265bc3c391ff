/*
 * Checks the readings of CPU clocks, throttle counters and power against small imitations of the
 * kernel's CPU directories. Each test writes only the files it needs into a temporary tree, and
 * the helpers hold those files open for a list of CPUs and then read them, while the maximum
 * clocks are read straight from the tree. Results are indexed by CPU number and not by position in
 * the list, so gaps need a marker: -1 for current clocks and throttle counts, 0 for maximum
 * clocks.
 */
#include "machine/system_metrics_clocks.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// As the service reads them, from the files it holds for the CPUs.
std::vector<double> current_clocks(const std::string& root, const std::vector<int>& cpus) {
    // The same CPU list goes to both steps, since the files are held for exactly these CPUs.
    kernel_files::HeldFiles files = metrics::held_cpu_files(root, cpus, metrics::CUR_FREQ_TAIL);
    return metrics::read_current_clocks(files, cpus);
}

std::vector<int64_t> throttle_counts(const std::string& root, const std::vector<int>& cpus) {
    kernel_files::HeldFiles files = metrics::held_cpu_files(root, cpus, metrics::THROTTLE_TAIL);
    return metrics::read_throttle_counts(files, cpus);
}

using machine_fixtures::cpu_range;

using machine_fixtures::cpu_dir;
using machine_fixtures::write_cur_freq;
using machine_fixtures::write_max_freq;
using machine_fixtures::write_throttle_count;

TEST(CurrentClocks, EveryCpuWithNotAvailableWhereAFileIsMissing) {
    TempTree t;
    for (int cpu = 0; cpu < 16; ++cpu) {
        t.mkdir(cpu_dir(cpu));
        // CPU 8 has its directory but no clock file. The files hold kHz and the result is in MHz:
        // CPU 9 gets 3409000, read as 3409.0.
        if (cpu != 8)
            write_cur_freq(t, cpu, 3400000 + static_cast<uint64_t>(cpu) * 1000);
    }
    const std::vector<double> mhz = current_clocks(t.root(), cpu_range(0, 16));
    ASSERT_EQ(mhz.size(), 16u);
    EXPECT_DOUBLE_EQ(mhz[0], 3400.0);
    EXPECT_EQ(mhz[8], -1.0);
    // The CPUs after the gap keep their own clocks.
    EXPECT_DOUBLE_EQ(mhz[9], 3409.0);
    EXPECT_DOUBLE_EQ(mhz[15], 3415.0);
}

TEST(CurrentClocks, UnreadableValueIsNotAvailable) {
    // The last value is 2 to the power of 64, one more than a 64-bit unsigned integer can hold, so
    // it must be refused and not wrap to 0.
    for (const char* bad : {"", "n/a\n", "-1\n", "18446744073709551616\n"}) {
        TempTree t;
        write_cur_freq(t, 0, 800000);
        t.write(cpu_dir(1) + "/cpufreq/scaling_cur_freq", bad);
        write_cur_freq(t, 2, 900000);
        EXPECT_EQ(current_clocks(t.root(), cpu_range(0, 3)),
                  (std::vector<double>{800.0, -1.0, 900.0}))
            << bad;
    }
}

// The result reaches up to the highest CPU asked for: {1, 4} gives five entries, with -1 for 0, 2
// and 3, which were not asked for.
TEST(CurrentClocks, IndexedByCpuNumber) {
    TempTree t;
    write_cur_freq(t, 1, 1100000);
    write_cur_freq(t, 4, 1400000);
    write_cur_freq(t, 6, 1600000); // not one of the CPUs asked for
    EXPECT_EQ(current_clocks(t.root(), {1, 4}),
              (std::vector<double>{-1.0, 1100.0, -1.0, -1.0, 1400.0}));
    // No CPU with a readable clock: no data at all.
    EXPECT_TRUE(current_clocks(t.root(), {0, 2, 3}).empty());
    EXPECT_TRUE(current_clocks(t.root(), {}).empty());
}

// Fractions of a MHz are kept: 3400500 kHz gives 3400.5. CPU 1 has text that is no number and CPU
// 2 has no file, and both give 0.
TEST(MaxClocks, OneEntryPerCpuNumberWithZeroWhereUnreadable) {
    TempTree t;
    write_max_freq(t, 0, 4700000);
    t.write(cpu_dir(1) + "/cpufreq/cpuinfo_max_freq", "garbage\n");
    write_max_freq(t, 3, 3400500);
    EXPECT_EQ(metrics::read_max_clocks(t.root(), cpu_range(0, 4)),
              (std::vector<double>{4700.0, 0.0, 0.0, 3400.5}));
    // The CPUs asked for, not the files, decide which are read.
    EXPECT_EQ(metrics::read_max_clocks(t.root(), {0}), std::vector<double>{4700.0});
    EXPECT_EQ(metrics::read_max_clocks(t.root(), {3}),
              (std::vector<double>{0.0, 0.0, 0.0, 3400.5}));
    EXPECT_TRUE(metrics::read_max_clocks(t.root(), {}).empty());
}

// The two readers differ when nothing is readable: the maximum clocks keep one zero for each CPU,
// while the current clocks come back empty.
TEST(MaxClocks, WithoutCpufreqAllZero) {
    TempTree t;
    EXPECT_EQ(metrics::read_max_clocks(t.root(), cpu_range(0, 8)), std::vector<double>(8, 0.0));
    EXPECT_TRUE(current_clocks(t.root(), cpu_range(0, 8)).empty());
}

// Text, a negative count and an absent file all read as -1, so the -7 of CPU 3 never passes for a
// counter value.
TEST(ThrottleCount, EachCpuItsOwnCounter) {
    TempTree t;
    write_throttle_count(t, 0, 3);
    t.write(cpu_dir(1) + "/thermal_throttle/core_throttle_count", "n/a\n");
    write_throttle_count(t, 2, 5);
    write_throttle_count(t, 3, -7);  // damaged
    write_throttle_count(t, 5, 100); // not asked for
    EXPECT_EQ(throttle_counts(t.root(), cpu_range(0, 5)), (std::vector<int64_t>{3, -1, 5, -1, -1}));
    EXPECT_TRUE(throttle_counts(t.root(), {}).empty());
}

// A rise needs a valid earlier count for the same CPU. In {4, -1} -> {4, 9} the second CPU had
// none, so its 9 may have built up long before and is not counted.
TEST(ThrottleCount, OnlyACpuRisingAboveItsOwnLastValueCounts) {
    struct Case {
        const char* name;
        std::vector<int64_t> prev, curr;
        bool rose;
    } cases[] = {
        {"unchanged", {4, 0, 7}, {4, 0, 7}, false},
        {"one CPU rose", {4, 0, 7}, {4, 1, 7}, true},
        // A sum would see 4 + 0 -> 3 + 1 as no change.
        {"one rose while another fell", {4, 0}, {3, 1}, true},
        {"fell", {4, 0}, {2, 0}, false},
        {"appeared on a CPU back online", {4, -1}, {4, 9}, false},
        {"disappeared", {4, 9}, {4, -1}, false},
        {"a CPU beyond the last reading", {4}, {4, 9}, false},
        {"no reading before", {}, {4, 9}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!metrics::throttled_cpus(c.prev, c.curr).empty(), c.rose) << c.name;
}

// The counters are in microjoules and the result in watts: 31000000 - 1000000 is 30 J, which over
// 2 s makes 15 W. A counter that fell or stood still, or no time passed, gives -1.
TEST(Power, AverageOverTheTimeSinceTheBaseline) {
    using namespace std::chrono_literals;
    // A fixed point in time, so the results depend only on the table and not on the real clock.
    const std::chrono::steady_clock::time_point t0{};
    struct Case {
        uint64_t prev;
        uint64_t curr;
        std::chrono::nanoseconds dt;
        double expected;
    };
    const Case cases[] = {
        {1000000, 31000000, 2s, 15.0},
        {0, 500000, 500ms, 1.0},
        {30000000, 1000000, 2s, -1.0}, // wrapped
        {31000000, 31000000, 2s, -1.0},
        {1000000, 31000000, 0s, -1.0},
        {0, std::numeric_limits<uint64_t>::max(), 1s, 18446744073709.551615},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(metrics::power_between(c.prev, t0, c.curr, t0 + c.dt), c.expected)
            << c.prev << " -> " << c.curr;
}

} // namespace
