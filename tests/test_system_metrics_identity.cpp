/*
 * Checks which CPUs a machine has, how many physical cores they form, and how much memory is used
 * and present. The CPU and core tests build a sysfs-like tree, and the CPU numbers found there are
 * what the core count is then asked about. Cores are counted as distinct sets of sibling threads,
 * with (package, core) pairs as the fallback. Memory is mostly tested on the text alone, and once
 * through a tree that has no such file.
 */
#include "machine/system_metrics_identity.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using machine_fixtures::cpu_range;

// A present list that parses decides the result, even if it names fewer CPUs than there are
// directories. If it is missing, damaged or empty, the cpuN entries are used instead, in ascending
// order. One bad item spoils the whole list: "0-3,x" does not yield CPUs 0 to 3.
TEST(CpuNumbers, ThePresentListOrElseTheCpuEntries) {
    struct Case {
        const char* name;
        std::optional<std::string> present;
        std::vector<int> expected;
        const char* stray_entry = nullptr;
    } cases[] = {
        {"no present list: the entries", std::nullopt, cpu_range(0, 16)},
        {"present list with gaps", "0-3,8,10-11\n", {0, 1, 2, 3, 8, 10, 11}},
        // Some kernels keep directories for every possible CPU, present or not.
        {"fewer present than entries", "0-7\n", cpu_range(0, 8)},
        {"damaged present list", "0-3,x\n", cpu_range(0, 16)},
        {"empty present list", "\n", cpu_range(0, 16)},
        {"an entry that spells a number with a leading zero", std::nullopt, cpu_range(0, 16),
         "cpu07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree t;
        // Listed in no particular order, beside the other entries of the directory.
        for (int cpu = 15; cpu >= 0; --cpu)
            t.mkdir("sys/devices/system/cpu/cpu" + std::to_string(cpu));
        t.mkdir("sys/devices/system/cpu/cpufreq");
        t.mkdir("sys/devices/system/cpu/cpuidle");
        // Both lists name all 16 CPUs, so reading either one in place of a valid present list
        // would fail the cases with 0-3,8,10-11 and 0-7.
        t.write("sys/devices/system/cpu/online", "0-15\n");
        t.write("sys/devices/system/cpu/possible", "0-15\n");
        // Names that begin like a CPU entry but do not end in a plain number must be ignored,
        // whether they are files or directories.
        t.write("sys/devices/system/cpu/cpu1x", "");
        t.mkdir("sys/devices/system/cpu/cpux");
        if (c.present)
            t.write("sys/devices/system/cpu/present", *c.present);
        // The expected range stays 0 to 15, so cpu07 must neither add a second 7 nor replace cpu7.
        if (c.stray_entry)
            t.mkdir(std::string("sys/devices/system/cpu/") + c.stray_entry);
        EXPECT_EQ(metrics::read_cpu_numbers(t.root()), c.expected);
    }
}

TEST(CoreCounts, NoCpuDirectoryCountsNothing) {
    TempTree t;
    EXPECT_TRUE(metrics::read_cpu_numbers(t.root()).empty());
    EXPECT_EQ(metrics::count_physical_cores(t.root(), {}), 0);
    // CPUs that are asked for but have no topology files add nothing to the count.
    EXPECT_EQ(metrics::count_physical_cores(t.root(), cpu_range(0, 4)), 0);
}

// The topology files of one CPU; nullopt leaves a file out (offline CPUs have none).
struct Topology {
    std::optional<std::string> core_cpus_list;
    std::optional<std::string> thread_siblings_list;
    std::optional<int> package;
    std::optional<int> core;
};

// Package and core are 0 for every CPU, so counting by pairs would find a single core. A higher
// count therefore shows that the sibling lists were used.
Topology siblings(const std::string& list) {
    return {list + "\n", list + "\n", 0, 0};
}
// Has no core_cpus_list, so the count must come from thread_siblings_list.
Topology old_kernel(const std::string& list) {
    return {std::nullopt, list + "\n", 0, 0};
}
// Has neither sibling list, which leaves the (package, core) pair as the only way to tell cores
// apart.
Topology pair(int package, int core) {
    return {std::nullopt, std::nullopt, package, core};
}
// Every optional is empty, so the test creates the CPU's directory and nothing inside it.
Topology offline() {
    return {};
}

TEST(CoreCounts, PhysicalCoresAreDistinctSiblingSets) {
    struct Case {
        const char* name;
        std::vector<Topology> cpus;
        int expected;
    };
    // The expected counts follow from the distinct sets or pairs. The lists 0-1, 0-1, 2 and 3 are
    // three sets, so three cores. With cpu3 offline, the pairs (0,0) to (0,2) and (0,4) to (0,7)
    // make seven. Lists that do not parse are treated as absent, so the pairs (0,0) and (0,1) give
    // two.
    const Case cases[] = {
        {"adjacent threads share a core",
         {siblings("0-1"), siblings("0-1"), siblings("2-3"), siblings("2-3")},
         2},
        {"threads n and n + 2, in either spelling",
         {siblings("0,2"), siblings("1,3"), siblings("0,2"), siblings("1,3")},
         2},
        {"an offline sibling leaves its core counted once",
         {siblings("0"), offline(), siblings("2-3"), siblings("2-3")},
         2},
        // The core ids of two dies repeat; the sets do not.
        {"core ids that repeat per die",
         {{"0,2\n", "0,2\n", 0, 0},
          {"1,3\n", "1,3\n", 0, 0},
          {"0,2\n", "0,2\n", 0, 0},
          {"1,3\n", "1,3\n", 0, 0}},
         2},
        {"older kernels: thread_siblings_list",
         {old_kernel("0-1"), old_kernel("0-1"), old_kernel("2"), old_kernel("3")},
         3},
        {"no sibling lists: two threads per core",
         {pair(0, 0), pair(0, 1), pair(0, 2), pair(0, 3), pair(0, 0), pair(0, 1), pair(0, 2),
          pair(0, 3)},
         4},
        {"no sibling lists: two packages",
         {pair(0, 0), pair(0, 1), pair(0, 2), pair(0, 3), pair(1, 0), pair(1, 1), pair(1, 2),
          pair(1, 3)},
         8},
        {"no sibling lists: offline cpu3",
         {pair(0, 0), pair(0, 1), pair(0, 2), offline(), pair(0, 4), pair(0, 5), pair(0, 6),
          pair(0, 7)},
         7},
        {"damaged sibling lists fall back to the pairs",
         {{"x\n", "x\n", 0, 0}, {"\n", "\n", 0, 1}},
         2},
        {"only one of the pair files: not counted", {{std::nullopt, std::nullopt, 0, {}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree t;
        for (size_t i = 0; i < c.cpus.size(); ++i) {
            const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(i);
            // Created even for an offline CPU, because there is no present list here and
            // read_cpu_numbers finds the CPUs by their directories.
            t.mkdir(dir);
            const Topology& cpu = c.cpus[i];
            if (cpu.core_cpus_list)
                t.write(dir + "/topology/core_cpus_list", *cpu.core_cpus_list);
            if (cpu.thread_siblings_list)
                t.write(dir + "/topology/thread_siblings_list", *cpu.thread_siblings_list);
            // The package id is written without a newline and the core id with one, so both forms
            // have to parse.
            if (cpu.package)
                t.write(dir + "/topology/physical_package_id", std::to_string(*cpu.package));
            if (cpu.core)
                t.write(dir + "/topology/core_id", std::to_string(*cpu.core) + "\n");
        }
        const std::vector<int> cpus = metrics::read_cpu_numbers(t.root());
        EXPECT_EQ(cpus.size(), c.cpus.size());
        EXPECT_EQ(metrics::count_physical_cores(t.root(), cpus), c.expected);
    }
}

TEST(CoreCounts, UnreadableTopologyValueCountsAsZero) {
    TempTree t;
    t.write("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    t.write("sys/devices/system/cpu/cpu0/topology/core_id", "garbage\n");
    t.write("sys/devices/system/cpu/cpu1/topology/physical_package_id", "0\n");
    t.write("sys/devices/system/cpu/cpu1/topology/core_id", "0\n");
    // The garbage core id reads as 0, so both CPUs become the pair (0, 0) and count as one core. A
    // missing file is different: it leaves the CPU uncounted.
    EXPECT_EQ(metrics::count_physical_cores(t.root(), {0, 1}), 1);
}

TEST(Memory, FromTotalAndAvailableOrFree) {
    struct Case {
        const char* meminfo;
        double used;
        double total;
    };
    // Used memory is total minus available, and kB are divided by 1048576: (16777216 - 4194304) /
    // 1048576 = 12.0. MemFree only steps in when MemAvailable is missing or malformed. Available
    // memory above the total gives 0.0 used, not a negative figure. A total that is zero, missing
    // or too large for 64 bits makes both figures -1.0.
    const Case cases[] = {
        {"MemTotal:       16777216 kB\nMemFree:         1000 kB\nMemAvailable:    4194304 kB\n",
         12.0, 16.0},
        {"MemTotal:        4194304 kB\nMemFree:         1048576 kB\nBuffers:  1 kB\n", 3.0, 4.0},
        {"MemTotal:        4194304 kB\nMemAvailable:    8388608 kB\n", 0.0, 4.0},
        // No MemAvailable and no MemFree: everything counts as used.
        {"MemTotal:        4194304 kB\n", 4.0, 4.0},
        {"MemAvailable:    4194304 kB\nMemTotal:        8388608 kB\n", 4.0, 8.0},
        // Malformed lines are skipped, not fatal.
        {"garbage\nMemTotal: lots kB\nMemTotal:  2097152 kB\nMemAvailable: -1 kB\nMemFree: "
         "1048576 kB\n",
         1.0, 2.0},
        {"MemTotal:              0 kB\nMemAvailable:    1024 kB\n", -1.0, -1.0},
        {"MemFree:         1048576 kB\nMemAvailable:    1048576 kB\n", -1.0, -1.0},
        {"MemTotal:   18446744073709551616 kB\nMemAvailable:    1024 kB\n", -1.0, -1.0},
        {"", -1.0, -1.0},
    };
    for (const Case& c : cases) {
        const metrics::MemoryFigures figures = metrics::parse_meminfo(c.meminfo);
        EXPECT_DOUBLE_EQ(figures.used_gb, c.used) << c.meminfo;
        EXPECT_DOUBLE_EQ(figures.total_gb, c.total) << c.meminfo;
    }
}

// A file that cannot be read gives the same -1.0 pair as an empty text.
TEST(Memory, MissingMeminfoIsNotAvailable) {
    TempTree t;
    const metrics::MemoryFigures figures = metrics::read_memory(t.root());
    EXPECT_EQ(figures.used_gb, -1.0);
    EXPECT_EQ(figures.total_gb, -1.0);
}

} // namespace
