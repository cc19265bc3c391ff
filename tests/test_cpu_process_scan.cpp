#include "machine/cpu_process_scan.h"
#include "machine/cpu_process_watch.h"
#include "process_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using process_fixture::task_stat;
using process_fixture::write_threads;

// /proc/stat with CPUs 0 to 3, each of `ticks` ticks in all so far.
std::string cpu_stat(uint64_t ticks) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (int cpu = 0; cpu < 4; ++cpu)
        text += "cpu" + std::to_string(cpu) + " " + std::to_string(ticks / 4) + " 0 0 " +
                std::to_string(ticks - ticks / 4) + " 0 0 0 0 0 0\n";
    return text;
}

TEST(TaskStatParse, FieldsAndNames) {
    const struct {
        std::string text;
        bool parses;
        std::string comm;
        uint64_t ticks;
        int processor;
    } cases[] = {
        {task_stat(7, "bash", 10, 5, 3), true, "bash", 15, 3},
        // The name may hold blanks and parentheses: it ends at the last ")".
        {task_stat(8, "Web (Content) x", 1, 2, 0), true, "Web (Content) x", 3, 0},
        {task_stat(9, ") (", 0, 0, 11), true, ") (", 0, 11},
        {task_stat(10, "", 4, 4, 1), true, "", 8, 1},
        {"12 (cut) S 1 2 3", false, "", 0, 0},
        {"no name at all", false, "", 0, 0},
        {"13 (neg) S 1 1 1 0 -1 0 0 0 0 0 -4 2 0 0 20 0 1 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 17 0",
         false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<TaskStat> stat = CpuProcessScan::parse_task_stat(c.text);
        ASSERT_EQ(stat.has_value(), c.parses) << c.text;
        if (!stat)
            continue;
        EXPECT_EQ(stat->comm, c.comm) << c.text;
        EXPECT_EQ(stat->run_ticks, c.ticks) << c.text;
        EXPECT_EQ(stat->processor, c.processor) << c.text;
    }
}

// Threads on several CPUs, one that moves, a process that ends between the scans, a name
// with blanks and parentheses, a thread whose stat cannot be opened, and more processes
// on the CPU than are kept.
class ScanOfAMachine : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.write("proc/stat", cpu_stat(1000));
        write_threads(m_tree, {
                                  {100, 100, "builder", 1000, 2},
                                  {100, 101, "builder-1", 500, 3},
                                  {100, 102, "builder-2", 300, 2},
                                  {200, 200, "Web (Content) x", 50, 2},
                                  {200, 201, "DOM Worker", 10, 1},
                                  {300, 300, "short-lived", 70, 2},
                                  {400, 400, "half-read", 5, 2},
                                  {400, 401, "half-read", 5, 2},
                                  {500, 500, "a", 1, 2},
                                  {501, 501, "b", 1, 2},
                                  {502, 502, "c", 1, 0},
                              });
        m_tree.write("proc/self/stat", "not a process of its own");
        m_tree.write("proc/meminfo", "MemTotal: 1 kB\n");
    }

    // What a second later the kernel shows: CPU 2 spent 100 ticks.
    void one_second_later() {
        m_tree.write("proc/stat", cpu_stat(1100));
        write_threads(m_tree, {
                                  {100, 100, "builder", 1030, 2},
                                  // Moved from CPU 3: counts where it ran last.
                                  {100, 101, "builder-1", 510, 2},
                                  {100, 102, "builder-2", 300, 2},
                                  {200, 200, "Web (Content) x", 70, 2},
                                  {200, 201, "DOM Worker", 15, 2},
                                  {400, 400, "half-read", 9, 2},
                                  {500, 500, "a", 3, 2},
                                  {501, 501, "b", 2, 2},
                                  {502, 502, "c", 6, 0},
                              });
        // A new thread of a known process, started within the second.
        write_threads(m_tree, {{500, 503, "a-new", 4, 2}});
        std::filesystem::remove_all(m_tree.path("proc/300"));
        // A stat that cannot be opened, whoever runs the test.
        std::filesystem::remove(m_tree.path("proc/400/task/401/stat"));
        std::filesystem::create_symlink(m_tree.path("nowhere"),
                                        m_tree.path("proc/400/task/401/stat"));
    }

    TempTree m_tree;
};

TEST_F(ScanOfAMachine, TopProcessesOfACpuBySummedThreadTime) {
    CpuProcessScan scan(m_tree.root());
    EXPECT_FALSE(scan.scan(2, 5)) << "the first pass only takes the baseline";
    one_second_later();
    const std::optional<CpuProcesses> found = scan.scan(2, 3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->cpu, 2);
    EXPECT_EQ(found->cpu_ticks, 100u);
    struct Expected {
        int pid;
        const char* comm;
        uint64_t ticks;
    };
    // builder: 30 + 10 (moved) + 0; the web process: 20 + 5 (its worker moved here); a: 2 + 4.
    const Expected expected[] = {{100, "builder", 40}, {200, "Web (Content) x", 25}, {500, "a", 6}};
    ASSERT_EQ(found->top.size(), std::size(expected));
    for (size_t i = 0; i < found->top.size(); ++i) {
        EXPECT_EQ(found->top[i].pid, expected[i].pid) << i;
        EXPECT_EQ(found->top[i].comm, expected[i].comm) << i;
        EXPECT_EQ(found->top[i].ticks, expected[i].ticks) << i;
    }
    EXPECT_DOUBLE_EQ(found->share(found->top[0]), 0.40);
}

TEST_F(ScanOfAMachine, EndedAndUnreadableThreadsAreLeftOut) {
    CpuProcessScan scan(m_tree.root());
    scan.scan(2, 10);
    one_second_later();
    const std::optional<CpuProcesses> found = scan.scan(2, 10);
    ASSERT_TRUE(found);
    std::vector<int> pids;
    for (const CpuProcess& p : found->top)
        pids.push_back(p.pid);
    // 300 ended; of 400 only the thread whose stat could be read counts; 502 ran elsewhere.
    EXPECT_EQ(pids, (std::vector<int>{100, 200, 500, 400, 501}));
    EXPECT_EQ(found->top[3].ticks, 4u);

    // Nothing ran on CPU 1 in this second: its worker moved away.
    const std::optional<CpuProcesses> other = scan.scan(1, 10);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->top.empty());
    EXPECT_EQ(other->cpu_ticks, 0u) << "no time passed on the kernel's counters";
}

TEST(ScanWithoutProc, NoProcessesAndNoFault) {
    TempTree tree;
    CpuProcessScan scan(tree.root());
    EXPECT_FALSE(scan.scan(0, 5));
    const std::optional<CpuProcesses> found = scan.scan(0, 5);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->top.empty());
    EXPECT_EQ(found->share(CpuProcess{1, "x", 5}), 0.0);
}

// The worker runs only between start and stop, and its stop does not wait out a period.
TEST_F(ScanOfAMachine, WatchRunsOnlyWhileStarted) {
    CpuProcessWatch watch(m_tree.root());
    EXPECT_FALSE(watch.running());
    EXPECT_EQ(watch.passes(), 0);
    watch.start(2);
    EXPECT_TRUE(watch.running());
    for (int i = 0; i < 500 && watch.passes() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(watch.passes(), 1);
    EXPECT_FALSE(watch.latest()) << "one pass is a baseline, no interval";
    one_second_later();
    std::optional<CpuProcesses> found;
    for (int i = 0; i < 1000 && !found; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        found = watch.latest();
    }
    ASSERT_TRUE(found);
    ASSERT_FALSE(found->top.empty());
    EXPECT_EQ(found->top[0].pid, 100);
    EXPECT_LE(found->top.size(), CpuProcessWatch::TOP);

    // Another CPU: nothing of the old one is handed out for it.
    watch.start(3);
    EXPECT_FALSE(watch.latest());
    watch.stop();
    EXPECT_FALSE(watch.running());
    const int passes = watch.passes();
    EXPECT_FALSE(watch.latest());
    std::this_thread::sleep_for(CpuProcessWatch::PERIOD + std::chrono::milliseconds(100));
    EXPECT_EQ(watch.passes(), passes) << "no pass after the stop";
}

} // namespace
