#include "cpu_reader.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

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
    for (int i = 0; i < count; ++i)
        text += stat_line(i, Raw{busy_per_step * step, 0, 0, idle_per_step * step, 0, 0, 0, 0});
    text += "intr 12345 0 0\nctxt 99\nbtime 1700000000\nprocesses 5\n";
    return text;
}

TEST(CpuReaderParse, TakesOnlyPerCpuLinesInFileOrder) {
    auto stats = CPUReader::parse_stat_text("cpu  10 0 0 10\n"
                                            "cpu0 1 2 3 4 5 6 7 8 100 200\n"
                                            "cpu1 9 9\n"
                                            "cpufreq 5 5 5 5\n"
                                            "intr 1 2 3\n"
                                            "cpu\n"
                                            "cpu7 5 6 7 8");
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0].user, 1u);
    EXPECT_EQ(stats[0].steal, 8u);
    // A short line keeps its missing counters at zero.
    EXPECT_EQ(stats[1].nice, 9u);
    EXPECT_EQ(stats[1].system, 0u);
    EXPECT_EQ(stats[1].steal, 0u);
    // The number after "cpu" is positional, not an index.
    EXPECT_EQ(stats[2].idle, 8u);
}

TEST(CpuReaderParse, GarbageStopsTheLineAtTheFirstBadColumn) {
    struct Case {
        const char* text;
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
        EXPECT_EQ(stats[0].user, c.user);
        EXPECT_EQ(stats[0].nice, c.nice);
        EXPECT_EQ(stats[0].system, c.system);
        EXPECT_EQ(stats[0].idle, 0u);
    }
}

TEST(CpuReaderUsage, BusyFractionFromCounterDifferences) {
    const uint64_t max = UINT64_MAX;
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
        {"counter wrapped past 2^64",
         {max - 9, 0, 0, 0, 0, 0, 0, 0},
         {10, 0, 0, 20, 0, 0, 0, 0},
         20.0 / 40.0},
        {"idle ran backwards", {0, 0, 0, 100, 0, 0, 0, 0}, {50, 0, 0, 90, 0, 0, 0, 0}, 1.0},
        {"total ran backwards", {100, 0, 0, 100, 0, 0, 0, 0}, {10, 0, 0, 100, 0, 0, 0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double u = CPUReader::calc_usage(c.prev, c.curr);
        EXPECT_DOUBLE_EQ(u, c.expected);
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
    }
}

TEST(CpuReaderUsage, GuestColumnsDoNotChangeTheResult) {
    auto plain = CPUReader::parse_stat_text("cpu0 10 0 10 80 0 0 0 0\ncpu1 30 0 10 160 0 0 0 0\n");
    auto guest =
        CPUReader::parse_stat_text("cpu0 10 0 10 80 0 0 0 0 70 70\ncpu1 30 0 10 160 0 0 0 0 5 9\n");
    ASSERT_EQ(guest.size(), 2u);
    EXPECT_DOUBLE_EQ(CPUReader::calc_usage(plain[0], plain[1]),
                     CPUReader::calc_usage(guest[0], guest[1]));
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
    }
    EXPECT_EQ(reader.get_total(), 0.0);
    EXPECT_TRUE(reader.get_total_history().empty());
}

TEST_F(CpuReaderSampling, HistoriesKeepTheNewestSixty) {
    write_stat(stat_text(4, 0, 0, 0));
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    // Step k makes every CPU busy for k of every 100 ticks, so values tell their age.
    uint64_t busy = 0;
    uint64_t idle = 0;
    for (int step = 1; step <= 70; ++step) {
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

TEST_F(CpuReaderSampling, CpuCountShrinksAndGrows) {
    write_stat(stat_text(8, 1, 1, 1));
    CPUReader reader(m_tree.root());
    reader.take_first_sample();
    write_stat(stat_text(8, 2, 1, 1));
    reader.sample_once();

    write_stat(stat_text(6, 3, 1, 1));
    reader.sample_once();
    auto cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 6u);
    for (const CoreStats& core : cores)
        EXPECT_EQ(core.history.size(), 2u);

    // Growing back: the first step still sees only the six common lines.
    write_stat(stat_text(8, 4, 1, 1));
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 6);
    write_stat(stat_text(8, 5, 1, 1));
    reader.sample_once();
    cores = reader.get_cores();
    ASSERT_EQ(cores.size(), 8u);
    EXPECT_EQ(cores[0].history.size(), 4u);
    EXPECT_EQ(cores[6].history.size(), 1u);
    EXPECT_EQ(cores[7].history.size(), 1u);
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
    EXPECT_EQ(reader.get_total_history().size(), 2u);

    write_stat(stat_text(2, 3, 1, 1));
    reader.sample_once();
    EXPECT_EQ(reader.core_count(), 0);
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

TEST(CpuReaderThread, StopDuringTheSleepReturnsWithoutAnotherSample) {
    TempTree tree;
    tree.write("proc/stat", stat_text(2, 1, 1, 1));
    CPUReader reader(tree.root());
    reader.start();
    // Wait for the baseline sample, then stop while the thread sleeps.
    for (int i = 0; i < 200 && reader.core_count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(reader.core_count(), 2);
    tree.write("proc/stat", stat_text(2, 2, 1, 1));
    const auto before = std::chrono::steady_clock::now();
    reader.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_TRUE(reader.get_total_history().empty());
    EXPECT_TRUE(reader.get_cores()[0].history.empty());
}

TEST(CpuReaderThread, SamplesOncePerSecondWhileReadersCopy) {
    TempTree tree;
    tree.write("proc/stat", stat_text(4, 1, 1, 1));
    CPUReader reader(tree.root());
    reader.start();
    // Readers on the main thread copy while the sampler writes.
    size_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        seen = std::max(seen, reader.get_total_history().size());
        (void)reader.get_cores();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.stop();
    // One sample after a second of sleep; a loaded machine may fit a second one in.
    EXPECT_GE(seen, 1u);
    EXPECT_LE(seen, 2u);
    EXPECT_EQ(reader.get_cores().size(), 4u);
}

TEST(CpuReaderRealMachine, OneEntryPerCpuLineOfProcStat) {
    std::ifstream in("/proc/stat");
    std::string line;
    size_t per_cpu_lines = 0;
    while (std::getline(in, line)) {
        if (line.size() > 3 && line.starts_with("cpu") && std::isdigit(line[3]))
            ++per_cpu_lines;
    }
    CPUReader reader;
    reader.take_first_sample();
    EXPECT_GT(per_cpu_lines, 0u);
    EXPECT_EQ(reader.core_count(), static_cast<int>(per_cpu_lines));
    reader.sample_once();
    for (const CoreStats& core : reader.get_cores()) {
        EXPECT_GE(core.usage, 0.0);
        EXPECT_LE(core.usage, 1.0);
    }
}

} // namespace
