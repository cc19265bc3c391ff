#include "system_metrics_identity.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CoreCounts, CountCpuEntriesBesideOtherEntries) {
    TempTree t;
    for (int cpu = 0; cpu < 16; ++cpu)
        t.mkdir("sys/devices/system/cpu/cpu" + std::to_string(cpu));
    t.mkdir("sys/devices/system/cpu/cpufreq");
    t.mkdir("sys/devices/system/cpu/cpuidle");
    t.write("sys/devices/system/cpu/online", "0-15\n");
    t.write("sys/devices/system/cpu/possible", "0-15\n");
    // The kind of entry and what follows the digit are not looked at.
    t.write("sys/devices/system/cpu/cpu1x", "");
    t.mkdir("sys/devices/system/cpu/cpux");
    EXPECT_EQ(metrics::count_cpu_entries(t.root()), 17);
}

TEST(CoreCounts, NoCpuDirectoryCountsNothing) {
    TempTree t;
    EXPECT_EQ(metrics::count_cpu_entries(t.root()), 0);
    EXPECT_EQ(metrics::count_physical_cores(t.root()), 0);
}

struct Topology {
    int package;
    int core;
};

TEST(CoreCounts, PhysicalCoresAreDistinctPackageCorePairs) {
    struct Case {
        const char* name;
        std::vector<std::optional<Topology>> cpus; // nullopt: no topology files (offline)
        int expected;
    };
    const Case cases[] = {
        {"two threads per core",
         {Topology{0, 0}, Topology{0, 1}, Topology{0, 2}, Topology{0, 3}, Topology{0, 0},
          Topology{0, 1}, Topology{0, 2}, Topology{0, 3}},
         4},
        {"two packages",
         {Topology{0, 0}, Topology{0, 1}, Topology{0, 2}, Topology{0, 3}, Topology{1, 0},
          Topology{1, 1}, Topology{1, 2}, Topology{1, 3}},
         8},
        {"offline cpu3",
         {Topology{0, 0}, Topology{0, 1}, Topology{0, 2}, std::nullopt, Topology{0, 4},
          Topology{0, 5}, Topology{0, 6}, Topology{0, 7}},
         7},
    };
    for (const Case& c : cases) {
        TempTree t;
        for (size_t i = 0; i < c.cpus.size(); ++i) {
            const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(i);
            t.mkdir(dir);
            if (!c.cpus[i])
                continue;
            t.write(dir + "/topology/physical_package_id", std::to_string(c.cpus[i]->package));
            t.write(dir + "/topology/core_id", std::to_string(c.cpus[i]->core) + "\n");
        }
        EXPECT_EQ(metrics::count_physical_cores(t.root()), c.expected) << c.name;
        EXPECT_EQ(metrics::count_cpu_entries(t.root()), static_cast<int>(c.cpus.size())) << c.name;
    }
}

TEST(CoreCounts, UnreadableTopologyValueCountsAsZero) {
    TempTree t;
    t.write("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    t.write("sys/devices/system/cpu/cpu0/topology/core_id", "garbage\n");
    t.write("sys/devices/system/cpu/cpu1/topology/physical_package_id", "0\n");
    t.write("sys/devices/system/cpu/cpu1/topology/core_id", "0\n");
    // Only one of the two files: skipped.
    t.write("sys/devices/system/cpu/cpu2/topology/physical_package_id", "0\n");
    EXPECT_EQ(metrics::count_physical_cores(t.root()), 1);
}

TEST(Memory, FromTotalAndAvailableOrFree) {
    struct Case {
        const char* meminfo;
        double used;
        double total;
    };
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

TEST(Memory, MissingMeminfoIsNotAvailable) {
    TempTree t;
    const metrics::MemoryFigures figures = metrics::read_memory(t.root());
    EXPECT_EQ(figures.used_gb, -1.0);
    EXPECT_EQ(figures.total_gb, -1.0);
}

} // namespace
