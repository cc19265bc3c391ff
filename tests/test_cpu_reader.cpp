#include "machine/cpu_reader.h"
#include "machine/snapshot.h"
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Raw = CPUReader::RawStat;

std::string stat_line(int cpu, const Raw& s) {
    std::ostringstream line;
    line << "cpu" << cpu << ' ' << s.user << ' ' << s.nice << ' ' << s.system << ' ' << s.idle
         << ' ' << s.iowait << ' ' << s.irq << ' ' << s.softirq << ' ' << s.steal << " 0 0\n";
    return line.str();
}

// A /proc/stat of `count` CPUs whose counters all advance by `busy` and `idle` per step.
std::string stat_text(int count, uint64_t step, uint64_t busy_per_step, uint64_t idle_per_step) {
    std::string text = "cpu  1 2 3 4 5 6 7 8 9 10\n";
    // Counters are absolute, as the kernel's are: with busy 1 and idle 3 per step, step 2 writes
    // user 2 and idle 6, so neighbouring steps differ by 4 ticks and give a load of 0.25. Step 0
    // writes zeros.
    for (int i = 0; i < count; ++i)
        text += stat_line(i, Raw{busy_per_step * step, 0, 0, idle_per_step * step, 0, 0, 0, 0});
    text += "intr 12345 0 0\nctxt 99\nbtime 1700000000\nprocesses 5\n";
    return text;
}

TEST(CpuReaderParse, KeysEveryPerCpuLineByItsNumber) {
    auto stats = CPUReader::parse_stat_text("cpu  10 0 0 10\n"
                                            "cpu0 1 2 3 4 5 6 7 8 100 200\n"
                                            "cpu1 9 9\n"
                                            "cpufreq 5 5 5 5\n"
                                            "intr 1 2 3\n"
                                            "cpu\n"
                                            "cpu7 5 6 7 8");
    // The vector is indexed by CPU number, so its size is the highest number plus one: cpu7 gives
    // 8 entries although three lines were taken.
    ASSERT_EQ(stats.size(), 8u);
    ASSERT_TRUE(stats[0] && stats[1] && stats[7]);
    EXPECT_EQ(stats[0]->user, 1u);
    // Steal is the eighth column; the 100 and 200 behind it are guest time and must not shift into
    // it.
    EXPECT_EQ(stats[0]->steal, 8u);
    // A short line keeps its missing counters at zero.
    EXPECT_EQ(stats[1]->nice, 9u);
    EXPECT_EQ(stats[1]->system, 0u);
    EXPECT_EQ(stats[1]->steal, 0u);
    // CPUs 2 to 6 are offline: no line, no record, and CPU 7 keeps its own number.
    for (int cpu = 2; cpu < 7; ++cpu)
        EXPECT_FALSE(stats[cpu]) << cpu;
    EXPECT_EQ(stats[7]->idle, 8u);
}

TEST(CpuReaderParse, NamesThatAreNoCpuNumber) {
    // A CPU's name is cpu followed by digits alone, with a number up to 8191. A sign, a letter
    // behind the digits or a number too large drops the whole line, while a leading zero changes
    // nothing: cpu02 is CPU 2 and gives 3 entries.
    struct Case {
        const char* text;
        size_t entries;
    } cases[] = {
        {"cpu3x 1 2 3\n", 0},
        {"cpu-1 1 2 3\n", 0},
        {"cpu+1 1 2 3\n", 0},
        {"cpu99999999999999999999 1 2\n", 0},
        {"cpu8192 1 2\n", 0}, // beyond any kernel's CPUs
        {"cpu8191 1 2\n", 8192},
        {"cpu02 1 2\n", 3},
        // The first of two lines of one number counts.
        {"cpu1 5 0\ncpu1 7 0\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto stats = CPUReader::parse_stat_text(c.text);
        EXPECT_EQ(stats.size(), c.entries);
    }
    EXPECT_EQ(CPUReader::parse_stat_text("cpu1 5 0\ncpu1 7 0\n")[1]->user, 5u);
}

TEST(CpuReaderParse, GarbageStopsTheLineAtTheFirstBadColumn) {
    // Parsing stops at the bad column and does not skip over it: in "cpu0 7 x 6" user is 7 and the
    // 6 is not taken for system. A number beyond 64 bits counts as bad too, so there the 1 behind
    // it does not reach idle.
    struct Case {
        const char* text;
        // A numbered line counts as a CPU even when none of its counters can be read: "cpu0 abc 5
        // 6" gives one record of zeros, not an empty result.
        size_t entries;
        uint64_t user, nice, system;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"garbage\n\x01\x02 binary\n", 0, 0, 0, 0},
        {"cpu0 abc 5 6\n", 1, 0, 0, 0},
        {"cpu0 7 x 6\n", 1, 7, 0, 0},
        {"cpu0 7 8 99999999999999999999999 1\n", 1, 7, 8, 0},
        {"cpu0 7 8 9", 1, 7, 8, 9}, // truncated file without a final newline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto stats = CPUReader::parse_stat_text(c.text);
        ASSERT_EQ(stats.size(), c.entries);
        if (c.entries == 0)
            continue;
        ASSERT_TRUE(stats[0]);
        EXPECT_EQ(stats[0]->user, c.user);
        EXPECT_EQ(stats[0]->nice, c.nice);
        EXPECT_EQ(stats[0]->system, c.system);
        EXPECT_EQ(stats[0]->idle, 0u);
    }
}

TEST(CpuReaderUsage, BusyFractionFromCounterDifferences) {
    // Counters this close to the top make their sum pass 2^64: max plus 100 wraps, yet the steps
    // of 100 busy and 100 idle ticks must still give 0.5.
    const uint64_t max = UINT64_MAX;
    // Usage is the step of all eight counters less that of idle and iowait, divided by the former.
    // For "quarter busy" the steps add up to 100, of which 55 are idle and 20 iowait, so 25 / 100
    // = 0.25.
    struct Case {
        const char* name;
        Raw prev, curr;
        double expected;
    } cases[] = {
        {"identical counters", {5, 5, 5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5, 5, 5}, 0.0},
        {"all idle", {0, 0, 0, 100, 0, 0, 0, 0}, {0, 0, 0, 200, 0, 0, 0, 0}, 0.0},
        {"iowait counts as idle", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 50, 50, 0, 0, 0}, 0.0},
        {"quarter busy", {0, 0, 0, 0, 0, 0, 0, 0}, {10, 5, 5, 55, 20, 2, 2, 1}, 0.25},
        {"steal, irq and softirq are busy", {}, {0, 0, 0, 0, 0, 1, 1, 2}, 1.0},
        {"near the top of the range",
         {max - 100, 0, 0, 0, 0, 0, 0, 0},
         {max, 0, 0, 100, 0, 0, 0, 0},
         0.5},
        // A counter that ran backwards gives no busy time for the step, never a spike.
        {"user ran back past zero",
         {max - 9, 0, 0, 0, 0, 0, 0, 0},
         {10, 0, 0, 20, 0, 0, 0, 0},
         0.0},
        {"idle ran backwards", {0, 0, 0, 100, 0, 0, 0, 0}, {50, 0, 0, 90, 0, 0, 0, 0}, 0.0},
        {"iowait ran backwards", {0, 0, 0, 100, 9, 0, 0, 0}, {50, 0, 0, 200, 5, 0, 0, 0}, 0.0},
        {"total ran backwards", {100, 0, 0, 100, 0, 0, 0, 0}, {10, 0, 0, 100, 0, 0, 0, 0}, 0.0},
        {"counters restarted after hotplug, idle first",
         {900, 0, 100, 5000, 20, 0, 0, 0},
         {950, 0, 110, 40, 20, 0, 0, 0},
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unsigned subtraction alone would hide a counter that ran back: from max - 9 to 10 it
        // gives 20, which with 20 idle ticks would pass for a load of 0.5. The expected 0.0
        // demands that the fall itself is noticed.
        const double u = CPUReader::calc_usage(c.prev, c.curr);
        EXPECT_DOUBLE_EQ(u, c.expected);
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
    }
}

TEST(CpuReaderUsage, GuestColumnsDoNotChangeTheResult) {
    // Kernels count guest time within user and nice already, so adding columns nine and ten would
    // count it twice. The two CPUs of each text serve as the earlier and the later reading: 20
    // busy and 80 idle ticks, a load of 0.2 with or without guest columns.
    auto plain = CPUReader::parse_stat_text("cpu0 10 0 10 80 0 0 0 0\ncpu1 30 0 10 160 0 0 0 0\n");
    auto guest =
        CPUReader::parse_stat_text("cpu0 10 0 10 80 0 0 0 0 70 70\ncpu1 30 0 10 160 0 0 0 0 5 9\n");
    ASSERT_EQ(guest.size(), 2u);
    EXPECT_DOUBLE_EQ(CPUReader::calc_usage(*plain[0], *plain[1]),
                     CPUReader::calc_usage(*guest[0], *guest[1]));
}

class CpuReaderSampling : public ::testing::Test {
protected:
    void write_stat(const std::string& text) { m_tree.write("proc/stat", text); }

    TempTree m_tree;
};

TEST_F(CpuReaderSampling, FirstSampleGivesZeroEntriesWithoutHistory) {
    write_stat(stat_text(8, 1, 1, 3));
    CPUReader reader(m_tree.root());
    EXPECT_TRUE(reader.get_cores().empty());
    reader.take_first_sample();
    auto cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 8u);
    for (const CoreStats& core : cores) {
        EXPECT_EQ(core.usage, 0.0);
        EXPECT_TRUE(core.history.empty());
        EXPECT_FALSE(core.offline);
    }
    EXPECT_EQ(reader.get_total(), 0.0);
    EXPECT_TRUE(reader.get_total_history().empty());
}

// Each kind's share of the interval, of the same sample as the load; a counter run back
// tells nothing, as for the load.
TEST_F(CpuReaderSampling, TimeByKindOfTheSameSampleAsTheLoad) {
    write_stat("cpu0 100 10 50 800 20 5 5 0\ncpu1 0 0 0 0 0 0 0 0\ncpu2 9 9 9 9 9 9 9 9\n");
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    const std::vector<CoreStats> first = reader.get_cores();
    EXPECT_TRUE(first.empty() || first[0].split.user == 0.0) << "no interval yet";
    // CPU 0: 200 ticks: user 40, nice 10, system 30, idle 80, iowait 20, irq 6 + softirq 4,
    // steal 10. CPU 1 stands still; CPU 2's user counter runs back.
    write_stat("cpu0 140 20 80 880 40 11 9 10\ncpu1 0 0 0 0 0 0 0 0\ncpu2 1 9 19 9 9 9 9 9\n");
    reader.sample_once();
    const std::vector<CoreStats> cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 3u);
    const LoadSplit& s = cores[0].split;
    EXPECT_DOUBLE_EQ(s.user, 0.20);
    EXPECT_DOUBLE_EQ(s.nice, 0.05);
    EXPECT_DOUBLE_EQ(s.system, 0.15);
    EXPECT_DOUBLE_EQ(s.iowait, 0.10);
    EXPECT_DOUBLE_EQ(s.irq, 0.05);
    EXPECT_DOUBLE_EQ(s.steal, 0.05);
    // iowait is shown as a share but does not count as load: 100 of the 200 ticks are busy, and
    // idle with iowait makes the other half.
    EXPECT_DOUBLE_EQ(cores[0].usage, s.user + s.nice + s.system + s.irq + s.steal);
    // CPU 1 has no ticks to divide by. On CPU 2 system rose by 10, yet the fallen user counter
    // voids the whole split, not just its own share.
    for (size_t cpu : {1u, 2u}) {
        const LoadSplit& z = cores[cpu].split;
        EXPECT_EQ(z.user + z.nice + z.system + z.iowait + z.irq + z.steal, 0.0) << cpu;
    }
}

TEST_F(CpuReaderSampling, HistoriesKeepTheNewestSixty) {
    write_stat(stat_text(4, 0, 0, 0));
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    // Step k makes every CPU busy for k of every 100 ticks, so values tell their age.
    uint64_t busy = 0;
    uint64_t idle = 0;
    for (int step = 1; step <= 70; ++step) {
        // The file holds running sums, so step k adds k busy and 100 - k idle ticks, and the
        // difference to the step before is a load of k / 100.
        busy += static_cast<uint64_t>(step);
        idle += static_cast<uint64_t>(100 - step);
        std::string text;
        for (int cpu = 0; cpu < 4; ++cpu)
            text += stat_line(cpu, Raw{busy, 0, 0, idle, 0, 0, 0, 0});
        write_stat(text);
        reader.sample_once();
    }
    auto cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 4u);
    for (const CoreStats& core : cores) {
        // 70 loads were taken and the ten oldest have dropped out at the front: the first one left
        // is step 11 with 0.11, the last is step 70.
        ASSERT_EQ(core.history.size(), 60u);
        EXPECT_DOUBLE_EQ(core.history.front(), 0.11);
        EXPECT_DOUBLE_EQ(core.history.back(), 0.70);
        EXPECT_DOUBLE_EQ(core.usage, 0.70);
    }
    auto total = reader.get_total_history();
    ASSERT_EQ(total.size(), 60u);
    EXPECT_DOUBLE_EQ(total.front(), 0.11);
    EXPECT_DOUBLE_EQ(reader.get_total(), 0.70);
}

TEST_F(CpuReaderSampling, TotalIsTheMeanOfTheCpus) {
    write_stat("cpu0 0 0 0 0\ncpu1 0 0 0 0\n");
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat("cpu0 100 0 0 0\ncpu1 0 0 0 100\n");
    reader.sample_once();
    EXPECT_DOUBLE_EQ(reader.get_total(), 0.5);
    EXPECT_EQ(reader.core_count(), 2);
}

TEST_F(CpuReaderSampling, HighestCpusGoingOfflineAndBack) {
    write_stat(stat_text(8, 1, 1, 1));
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat(stat_text(8, 2, 1, 1));
    reader.sample_once();

    write_stat(stat_text(6, 3, 1, 1));
    reader.sample_once();
    auto cores = reader.get_cores();
    // With the two highest numbers gone the vector itself shrinks; a gap lower down would leave an
    // offline entry instead.
    ASSERT_EQ(cores.size(), 6u);
    for (const CoreStats& core : cores)
        EXPECT_EQ(core.history.size(), 2u);
    EXPECT_EQ(reader.core_count(), 6);

    // Back online: they report at once, but a value needs two samples of their own.
    write_stat(stat_text(8, 4, 1, 1));
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 8);
    cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 8u);
    EXPECT_FALSE(cores[7].offline);
    EXPECT_TRUE(cores[7].history.empty());
    write_stat(stat_text(8, 5, 1, 1));
    reader.sample_once();
    cores = reader.get_cores();
    // CPU 0 has the loads of steps 2 to 5. CPUs 6 and 7 had one from step 2, but their absence
    // dropped it, so only step 5 counts.
    EXPECT_EQ(cores[0].history.size(), 4u);
    EXPECT_EQ(cores[6].history.size(), 1u);
    EXPECT_EQ(cores[7].history.size(), 1u);
}

// What a machine's /proc/stat holds when some CPUs are offline: the loads of the online
// CPUs reach their own entries, the offline ones are marked and have nothing.
TEST(CpuReaderOffline, EveryLoadOnItsOwnCpu) {
    struct Case {
        const char* name;
        std::vector<int> (*build)(const TempTree&);
        // The highest online CPU number plus one: CPUs 88-103 at the upper end make 104 entries,
        // though 16 to 87 do not exist.
        size_t entries;
    } cases[] = {
        {"SMT switched off, odd CPUs offline", machine_fixtures::smt_off_workstation, 15},
        {"CPU 0 offline", machine_fixtures::cpu0_offline_desktop, 4},
        {"present CPUs 0-15 and 88-103", machine_fixtures::sparse_partition, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::vector<int> online = c.build(tree);
        CPUReader reader(tree.root());
        reader.take_first_sample();
        // Later counters for the same CPUs replace those that build() wrote and the first sample
        // took as its baseline.
        tree.write("proc/stat", machine_fixtures::proc_stat(online, 2));
        reader.sample_once();

        const std::vector<CoreStats> cores = reader.get_cores();
        ASSERT_EQ(cores.size(), c.entries);
        EXPECT_EQ(reader.core_count(), static_cast<int>(online.size()));
        double sum = 0.0;
        for (size_t cpu = 0; cpu < cores.size(); ++cpu) {
            SCOPED_TRACE(cpu);
            const bool is_online =
                std::find(online.begin(), online.end(), static_cast<int>(cpu)) != online.end();
            EXPECT_EQ(cores[cpu].offline, !is_online);
            if (!is_online) {
                EXPECT_EQ(cores[cpu].usage, 0.0);
                EXPECT_TRUE(cores[cpu].history.empty());
                continue;
            }
            const double load = machine_fixtures::load_of(static_cast<int>(cpu));
            EXPECT_DOUBLE_EQ(cores[cpu].usage, load);
            EXPECT_EQ(cores[cpu].history, std::deque<double>{load});
            sum += load;
        }
        // The mean of the CPUs that report, not of the entries.
        EXPECT_DOUBLE_EQ(reader.get_total(), sum / static_cast<double>(online.size()));
    }
}

TEST_F(CpuReaderSampling, ACpuLeavingAndReturningStartsAfresh) {
    write_stat("cpu0 0 0 0 0\ncpu1 0 0 0 0\ncpu2 0 0 0 0\n");
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat("cpu0 50 0 0 50\ncpu1 90 0 0 10\ncpu2 20 0 0 80\n");
    reader.sample_once();

    // CPU 1 leaves: CPU 2 keeps its own values, not CPU 1's place.
    write_stat("cpu0 100 0 0 100\ncpu2 40 0 0 160\n");
    reader.sample_once();
    auto cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 3u);
    EXPECT_TRUE(cores[1].offline);
    EXPECT_TRUE(cores[1].history.empty());
    EXPECT_EQ(cores[2].history, (std::deque<double>{0.2, 0.2}));
    // CPU 1's last load of 0.9 no longer takes part, and the sum is divided by the two CPUs left.
    EXPECT_DOUBLE_EQ(reader.get_total(), (0.5 + 0.2) / 2);

    // It returns with counters that restarted: no comparison with its old line.
    write_stat("cpu0 150 0 0 150\ncpu1 5 0 0 5\ncpu2 60 0 0 240\n");
    reader.sample_once();
    cores = reader.get_cores();
    EXPECT_FALSE(cores[1].offline);
    EXPECT_EQ(cores[1].usage, 0.0);
    EXPECT_TRUE(cores[1].history.empty());
    // CPU 1 is online again but has no load yet, so it stays out of the mean: counting it as 0.0
    // would give 0.7 / 3 instead of 0.35.
    EXPECT_DOUBLE_EQ(reader.get_total(), (0.5 + 0.2) / 2);

    write_stat("cpu0 200 0 0 200\ncpu1 80 0 0 30\ncpu2 80 0 0 320\n");
    reader.sample_once();
    cores = reader.get_cores();
    EXPECT_EQ(cores[1].history, std::deque<double>{0.75});
    EXPECT_EQ(cores[0].history.size(), 4u);
}

// Left and back within one interval, the CPU's line is there both times, but its idle
// time restarted from zero while its busy time went on.
TEST_F(CpuReaderSampling, CountersRunningBackwardsGiveNoSpike) {
    write_stat("cpu0 1000 0 0 9000\ncpu1 1000 0 0 9000\n");
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat("cpu0 1010 0 0 9090\ncpu1 1030 0 0 30\n");
    reader.sample_once();
    auto cores = reader.get_cores();
    EXPECT_DOUBLE_EQ(cores[0].usage, 0.1);
    EXPECT_EQ(cores[1].usage, 0.0);
    // Unlike a CPU that was missing from a sample, this one has a line in both, so the step counts
    // and puts a 0.0 into its history.
    EXPECT_EQ(cores[1].history, std::deque<double>{0.0});
    // The new values are the baseline of the next step.
    write_stat("cpu0 1020 0 0 9180\ncpu1 1060 0 0 100\n");
    reader.sample_once();
    EXPECT_DOUBLE_EQ(reader.get_cores()[1].usage, 0.3);
}

TEST_F(CpuReaderSampling, UnreadableFileEmptiesTheCoresAndRecoversTwoStepsLater) {
    write_stat(stat_text(2, 1, 1, 1));
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat(stat_text(2, 2, 1, 1));
    reader.sample_once();
    ASSERT_EQ(reader.core_count(), 2);

    std::filesystem::remove(m_tree.path("proc/stat"));
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 0);
    EXPECT_EQ(reader.get_total(), 0.0);
    // The failed reading adds an entry to the total's history, next to the one from the good step
    // before, so the time axis goes on.
    EXPECT_EQ(reader.get_total_history().size(), 2u);

    // The CPUs report again, but their values need a second sample.
    write_stat(stat_text(2, 3, 1, 1));
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 2);
    EXPECT_TRUE(reader.get_cores()[0].history.empty());
    write_stat(stat_text(2, 4, 1, 1));
    reader.sample_once();
    auto cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 2u);
    EXPECT_EQ(cores[0].history.size(), 1u);
}

TEST_F(CpuReaderSampling, GarbageFileGivesNoEntries) {
    write_stat("\xff\xfe not a stat file\ncpu");
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 0);
    EXPECT_EQ(reader.get_total(), 0.0);
}

TEST(CpuReaderThread, StopDuringTheWaitReturnsWithoutAnotherSample) {
    TempTree tree;
    tree.write("proc/stat", stat_text(2, 1, 1, 1));
    CPUReader reader(tree.root());
    // The sampler's own thread takes the baseline, so the test can't expect it right after start()
    // and polls for up to about a second.
    reader.start();
    // Wait for the baseline sample, then stop while the thread waits for the next.
    for (int i = 0; i < 200 && reader.core_count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(reader.core_count(), 2);
    tree.write("proc/stat", stat_text(2, 2, 1, 1));
    const auto before = std::chrono::steady_clock::now();
    reader.stop();
    // Well inside one interval: the wait was cut short, not slept out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, CPUReader::SAMPLE_INTERVAL / 2);
    EXPECT_TRUE(reader.get_total_history().empty());
    EXPECT_TRUE(reader.get_cores()[0].history.empty());
}

TEST(CpuReaderThread, SamplesOncePerSecondWhileReadersCopy) {
    TempTree tree;
    tree.write("proc/stat", stat_text(4, 1, 1, 1));
    CPUReader reader(tree.root());
    reader.start();
    // Readers on the main thread copy while the sampler writes. The first sample falls on
    // the sampler's grid, half a period to a period and a half after the start.
    size_t seen = 0;
    auto copy_until = [&](std::chrono::steady_clock::time_point until, size_t enough) {
        while (std::chrono::steady_clock::now() < until && seen < enough) {
            seen = std::max(seen, reader.get_total_history().size());
            (void)reader.get_cores();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    copy_until(std::chrono::steady_clock::now() + std::chrono::seconds(10), 1);
    ASSERT_EQ(seen, 1u);
    copy_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1500), SIZE_MAX);
    reader.stop();
    // One more a second later; a loaded machine may have shown the first late.
    EXPECT_GE(seen, 2u);
    EXPECT_LE(seen, 3u);
    EXPECT_EQ(reader.get_cores().size(), 4u);
}

// A snapshot taken while samples follow one another at full speed holds one sample's load
// figures: the total is the mean of the CPUs' loads, and each history ends in its load.
TEST(CpuReaderThreads, ASnapshotHoldsOneSamplesLoads) {
    TempTree tree;
    tree.write("proc/stat", stat_text(2, 0, 0, 0));
    CPUReader reader(tree.root());
    reader.take_first_sample();
    const SystemMetrics metrics(tree.root());
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        // CPU 0 busy 10% to 90% in turn, CPU 1 always half.
        Raw cpu0;
        Raw cpu1;
        for (uint64_t step = 0; !stop; ++step) {
            const uint64_t busy = 10 * (step % 9 + 1);
            cpu0.user += busy;
            cpu0.idle += 100 - busy;
            cpu1.user += 50;
            cpu1.idle += 50;
            tree.replace("proc/stat", "cpu  0 0 0 0\n" + stat_line(0, cpu0) + stat_line(1, cpu1));
            reader.sample_once();
        }
    });
    int checked = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        const Snapshot s = take_snapshot(reader, metrics);
        if (s.cores.size() != 2 || s.cores[0].history.empty() || s.total_history.empty())
            continue;
        ++checked;
        ASSERT_DOUBLE_EQ(s.total, (s.cores[0].usage + s.cores[1].usage) / 2);
        ASSERT_DOUBLE_EQ(s.total_history.back(), s.total);
        ASSERT_DOUBLE_EQ(s.cores[0].history.back(), s.cores[0].usage);
    }
    stop = true;
    sampler.join();
    EXPECT_GT(checked, 0);
}

TEST(CpuReaderRealMachine, OneEntryPerCpuLineOfProcStat) {
    std::ifstream in("/proc/stat");
    std::string line;
    size_t per_cpu_lines = 0;
    while (std::getline(in, line)) {
        if (line.size() > 3 && line.starts_with("cpu") && std::isdigit(line[3]))
            ++per_cpu_lines;
    }
    // Without a root it reads the system's own files. The count above comes from a separate read,
    // so both agree only while no CPU goes on- or offline in between.
    CPUReader reader;
    reader.take_first_sample();
    EXPECT_GT(per_cpu_lines, 0u);
    EXPECT_EQ(reader.core_count(), static_cast<int>(per_cpu_lines));
    // Follows the baseline at once, so few ticks or none have passed and only the range of the
    // loads can be checked.
    reader.sample_once();
    for (const CoreStats& core : reader.get_cores()) {
        EXPECT_GE(core.usage, 0.0);
        EXPECT_LE(core.usage, 1.0);
    }
}

} // namespace
