#include "machine/sampler_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Clock::time_point at(std::chrono::milliseconds since_epoch) {
    return Clock::time_point(since_epoch);
}

TEST(SamplerThreadDue, TheNextPointOfThePeriodsGridAtLeastHalfAPeriodAway) {
    const struct {
        std::chrono::milliseconds now;
        std::chrono::milliseconds period;
        std::chrono::milliseconds due;
    } cases[] = {
        {10'000ms, 1000ms, 11'000ms}, // on the grid: a whole period
        {10'001ms, 1000ms, 11'000ms}, {10'499ms, 1000ms, 11'000ms},
        {10'500ms, 1000ms, 11'000ms}, // half a period is enough
        {10'501ms, 1000ms, 12'000ms}, // closer than that: the point after
        {10'999ms, 1000ms, 12'000ms}, {10'300ms, 2000ms, 12'000ms},
        {11'300ms, 2000ms, 14'000ms}, {10'300ms, 0ms, 10'300ms}, // no period: at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now.count() << " ms, period " << c.period.count());
        EXPECT_EQ(SamplerThread::next_due(at(c.now), c.period), at(c.due));
    }
}

// Two samplers started apart pass at the same moments, so the process wakes once for both.
TEST(SamplerThreadDue, SamplersStartedApartWakeTogether) {
    constexpr auto PERIOD = 900ms;
    std::atomic<Clock::rep> second_pass[2] = {0, 0};
    auto recorder = [&](int i) {
        return [&, i, passes = 0]() mutable {
            if (++passes == 2)
                second_pass[i] = Clock::now().time_since_epoch().count();
        };
    };
    SamplerThread first;
    SamplerThread second;
    first.start([] {}, recorder(0), PERIOD);
    std::this_thread::sleep_for(450ms);
    second.start([] {}, recorder(1), PERIOD);
    const auto deadline = Clock::now() + 20s;
    while ((second_pass[0] == 0 || second_pass[1] == 0) && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    first.stop();
    second.stop();
    ASSERT_NE(second_pass[0], 0);
    ASSERT_NE(second_pass[1], 0);
    // Apart by whole periods, each up to a third of one late on a loaded machine; started
    // half a period apart, they would otherwise pass half a period apart.
    const auto apart = Clock::duration(second_pass[1] - second_pass[0]);
    const auto off_grid = (apart + Clock::duration(PERIOD) * 10) % Clock::duration(PERIOD);
    EXPECT_TRUE(off_grid < PERIOD / 3 || off_grid > PERIOD - PERIOD / 3)
        << std::chrono::duration_cast<std::chrono::milliseconds>(off_grid).count() << " ms";
}

} // namespace
