#include "machine_fixtures.h"
#include "system_metrics_clocks.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using machine_fixtures::cpu_dir;
using machine_fixtures::write_cur_freq;
using machine_fixtures::write_max_freq;
using machine_fixtures::write_throttle_count;

TEST(CurrentClocks, StopAtTheFirstCpuWithoutAFile) {
    TempTree t;
    for (int cpu = 0; cpu < 16; ++cpu) {
        t.mkdir(cpu_dir(cpu));
        if (cpu != 8)
            write_cur_freq(t, cpu, 3400000);
    }
    const std::vector<double> mhz = metrics::read_current_clocks(t.root());
    ASSERT_EQ(mhz.size(), 8u);
    EXPECT_DOUBLE_EQ(mhz[0], 3400.0);
}

TEST(CurrentClocks, UnreadableValueEndsTheList) {
    for (const char* bad : {"", "n/a\n", "-1\n", "18446744073709551616\n"}) {
        TempTree t;
        write_cur_freq(t, 0, 800000);
        t.write(cpu_dir(1) + "/cpufreq/scaling_cur_freq", bad);
        write_cur_freq(t, 2, 800000);
        EXPECT_EQ(metrics::read_current_clocks(t.root()), std::vector<double>{800.0}) << bad;
    }
}

TEST(MaxClocks, OneEntryPerCpuWithZeroWhereUnreadable) {
    TempTree t;
    write_max_freq(t, 0, 4700000);
    t.write(cpu_dir(1) + "/cpufreq/cpuinfo_max_freq", "garbage\n");
    write_max_freq(t, 3, 3400500);
    EXPECT_EQ(metrics::read_max_clocks(t.root(), 4),
              (std::vector<double>{4700.0, 0.0, 0.0, 3400.5}));
    // The count, not the files, decides the length.
    EXPECT_EQ(metrics::read_max_clocks(t.root(), 1), std::vector<double>{4700.0});
    EXPECT_TRUE(metrics::read_max_clocks(t.root(), 0).empty());
    EXPECT_TRUE(metrics::read_max_clocks(t.root(), -3).empty());
}

TEST(MaxClocks, WithoutCpufreqAllZero) {
    TempTree t;
    EXPECT_EQ(metrics::read_max_clocks(t.root(), 8), std::vector<double>(8, 0.0));
    EXPECT_TRUE(metrics::read_current_clocks(t.root()).empty());
}

TEST(ThrottleCount, SumsReadableCountersOfTheCountedCpus) {
    TempTree t;
    write_throttle_count(t, 0, 3);
    t.write(cpu_dir(1) + "/thermal_throttle/core_throttle_count", "n/a\n");
    write_throttle_count(t, 2, 5);
    write_throttle_count(t, 3, 100); // beyond the core count
    EXPECT_EQ(metrics::sum_throttle_counts(t.root(), 3), 8);
    EXPECT_EQ(metrics::sum_throttle_counts(t.root(), 0), 0);
}

TEST(ThrottleCount, HugeCountersSaturateInsteadOfOverflowing) {
    TempTree t;
    const int64_t max = std::numeric_limits<int64_t>::max();
    write_throttle_count(t, 0, max);
    write_throttle_count(t, 1, 1);
    EXPECT_EQ(metrics::sum_throttle_counts(t.root(), 2), max);
    write_throttle_count(t, 0, std::numeric_limits<int64_t>::min());
    write_throttle_count(t, 1, -1);
    EXPECT_EQ(metrics::sum_throttle_counts(t.root(), 2), std::numeric_limits<int64_t>::min());
}

TEST(Power, AverageOverTheTimeSinceTheBaseline) {
    using namespace std::chrono_literals;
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
