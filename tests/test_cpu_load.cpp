#include "machine/cpu_load.h"

#include <gtest/gtest.h>

namespace {

using Counters = CpuLoad::Counters;

// The shares of each kind of time, from the same step as the busy fraction.
TEST(CpuLoad, SplitsTheLoadOfAStep) {
    const Counters prev{100, 10, 50, 800, 20, 5, 5, 0};
    const Counters curr{140, 20, 70, 840, 30, 10, 15, 15};
    // 40 user, 10 nice, 20 system, 40 idle, 10 iowait, 5 + 10 interrupts, 15 steal: 150.
    const LoadSplit split = CpuLoad::split(prev, curr);
    EXPECT_DOUBLE_EQ(split.user, 40.0 / 150);
    EXPECT_DOUBLE_EQ(split.nice, 10.0 / 150);
    EXPECT_DOUBLE_EQ(split.system, 20.0 / 150);
    EXPECT_DOUBLE_EQ(split.iowait, 10.0 / 150);
    EXPECT_DOUBLE_EQ(split.irq, 15.0 / 150);
    EXPECT_DOUBLE_EQ(split.steal, 15.0 / 150);
    // iowait is idle time: the busy fraction leaves it out, as the split's sum less iowait.
    EXPECT_DOUBLE_EQ(CpuLoad::busy_fraction(prev, curr), 100.0 / 150);

    Counters backwards = curr;
    backwards.iowait = 0;
    const LoadSplit none = CpuLoad::split(prev, backwards);
    EXPECT_EQ(none.user + none.nice + none.system + none.iowait + none.irq + none.steal, 0.0);
}

TEST(CpuLoad, CarriesTheSplitOfEachCpuInItsStats) {
    CpuLoad load;
    load.first({Counters{0, 0, 0, 100, 0, 0, 0, 0}, std::nullopt});
    load.next({Counters{30, 0, 10, 160, 0, 0, 0, 0}, Counters{5, 0, 0, 5, 0, 0, 0, 0}});
    const std::vector<CoreStats> cores = load.cores();
    ASSERT_EQ(cores.size(), 2u);
    EXPECT_DOUBLE_EQ(cores[0].split.user, 0.3);
    EXPECT_DOUBLE_EQ(cores[0].split.system, 0.1);
    EXPECT_DOUBLE_EQ(cores[0].usage, 0.4);
    // Back online: no step to compare yet.
    EXPECT_EQ(cores[1].split.user, 0.0);
    EXPECT_TRUE(cores[1].history.empty());
}

} // namespace
