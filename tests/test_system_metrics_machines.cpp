/*
 * Runs SystemMetrics as a whole against complete machines laid out in a temporary tree. Each case
 * builds its machine first, then constructs the object on that root, then calls sample_once before
 * checking the live values. The name, core counts, maximum clocks and temperature limit are
 * expected right after construction. Further tests check that clocks land on the entry of their
 * own CPU number, and that unusable file contents give neutral values on repeated passes.
 */
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine_fixtures::BadValue;

std::vector<double> repeat(size_t n, double mhz) {
    return std::vector<double>(n, mhz);
}
// Joins runs of equal clocks in CPU order, so repeat(8, 4700.0) + repeat(8, 3400.0) describes CPUs
// 0-7 and 8-15. The left side is taken by value, which lets it be extended and returned without
// changing the caller's vector.
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// mhz on every even CPU of 0 to count - 1, 0.0 on the odd ones.
std::vector<double> even_only(size_t count, double mhz) {
    // The odd entries stay in the vector as 0.0, because an entry's position is its CPU number.
    // even_only(16, 4500.0) has 16 entries, eight of them 4500.0.
    std::vector<double> clocks(count, 0.0);
    for (size_t cpu = 0; cpu < count; cpu += 2)
        clocks[cpu] = mhz;
    return clocks;
}

// The machines with offline CPUs also return which CPUs are online; not needed here.
void smt_off_workstation(const TempTree& t) {
    // Dropping the result gives this function the plain void signature that the build pointers in
    // the case tables require.
    machine_fixtures::smt_off_workstation(t);
}
void cpu0_offline_desktop(const TempTree& t) {
    machine_fixtures::cpu0_offline_desktop(t);
}
void sparse_partition(const TempTree& t) {
    machine_fixtures::sparse_partition(t);
}

// What one machine must report. The sizes of max_mhz and current_clocks follow the CPU numbering
// and not the number of CPUs: the sparse machine has 32 logical CPUs but 104 entries, since its
// highest CPU is 103.
struct MachineCase {
    const char* label;
    // Fills an empty tree with the machine's files; it runs before SystemMetrics is constructed.
    void (*build)(const TempTree&);
    std::string cpu_name;
    int cores;
    int physical;
    std::vector<double> max_mhz;
    // Machines for which the table expects no limit of their own, such as the bare vm, have 95.0
    // here.
    double limit;
    // -1.0 where no temperature is expected.
    double temperature; // after one pass
    // Can be 0 although the machine has CPUs, because no readable clock at all gives an empty
    // vector, as on the multi-die server.
    size_t current_clocks;
    // Decides whether the counter is moved on before the pass, and so whether a positive power or
    // -1.0 is expected.
    bool energy_readable;
    double mem_used;
    double mem_total;
};

TEST(Machines, DetectionAndOnePass) {
    const MachineCase cases[] = {
        {"hybrid laptop", machine_fixtures::hybrid_laptop, "12th Gen Intel(R) Core(TM) i7-1260P",
         16, 12, repeat(8, 4700.0) + repeat(8, 3400.0), 100.0, 52.0, 16, true, 12.0, 16.0},
        {"amd desktop", machine_fixtures::amd_desktop, "AMD 7 5800X 8-Core Processor", 16, 8,
         repeat(16, 4850.0), 95.0, 61.5, 16, false, 8.0, 32.0},
        {"amd desktop, acpitz monitor numbered last", machine_fixtures::amd_desktop_acpitz_last,
         "AMD 7 5800X 8-Core Processor", 16, 8, repeat(16, 4850.0), 95.0, 61.5, 16, false, 8.0,
         32.0},
        {"zenpower desktop", machine_fixtures::zenpower_desktop, "AMD 5 3600 6-Core Processor", 12,
         6, repeat(12, 4208.0), 95.0, 54.25, 12, false, 4.0, 16.0},
        {"arm board", machine_fixtures::arm_board, "Cortex-A72", 4, 4,
         repeat(3, 1800.0) + repeat(1, 0.0), 85.0, 48.312, 4, false, 3.0, 4.0},
        {"bare vm",
         machine_fixtures::bare_vm,
         "Intel Xeon Platinum 8375C CPU @ 2.90GHz",
         0,
         0,
         {},
         95.0,
         -1.0,
         0,
         false,
         1.0,
         8.0},
        {"256-cpu server", machine_fixtures::server_256, "Intel Xeon Platinum 8380 CPU @ 2.30GHz",
         256, 128, repeat(256, 3500.0), 95.0, 61.0, 256, true, 128.0, 512.0},
        // Offline CPUs count as logical CPUs, but not as cores of their own.
        {"SMT switched off", smt_off_workstation, "Intel Xeon w3-2435", 16, 8,
         even_only(16, 4500.0), 95.0, -1.0, 16, false, 8.0, 32.0},
        {"CPU 0 offline", cpu0_offline_desktop, "Intel i5-7400 CPU @ 3.00GHz", 4, 3,
         repeat(1, 0.0) + repeat(3, 3500.0), 95.0, -1.0, 4, false, 2.0, 8.0},
        {"present CPUs 0-15 and 88-103", sparse_partition,
         "POWER9 (architected), altivec supported", 32, 4,
         repeat(16, 3800.0) + repeat(72, 0.0) + repeat(16, 3800.0), 95.0, -1.0, 104, false, 16.0,
         64.0},
        {"hybrid desktop", machine_fixtures::hybrid_desktop, "Intel i9-14900K", 32, 24,
         repeat(16, 5700.0) + repeat(16, 4600.0), 95.0, -1.0, 32, false, 16.0, 64.0},
        {"arm64 big.LITTLE", machine_fixtures::arm64_big_little, "Cortex-A73 + Cortex-A53", 6, 6,
         repeat(2, 2016.0) + repeat(4, 2400.0), 95.0, -1.0, 6, false, 2.0, 4.0},
        {"ACPI arm64 workstation", machine_fixtures::arm64_cppc_workstation,
         "Cortex-A720 + Cortex-A520", 12, 12,
         repeat(2, 1800.0) + repeat(2, 1850.0) + repeat(3, 2700.0) + repeat(1, 2800.0) +
             repeat(4, 2760.0),
         95.0, -1.0, 12, false, 2.0, 8.0},
        {"ACPI arm64 laptop of one part", machine_fixtures::arm64_one_part_laptop, "Oryon", 12, 12,
         repeat(3, 3400.0) + repeat(1, 3420.0) + repeat(4, 3400.0) + repeat(2, 2380.0) +
             repeat(2, 2360.0),
         95.0, -1.0, 12, false, 2.0, 8.0},
        {"arm64 board with equal capacities", machine_fixtures::arm64_equal_capacities,
         "Cortex-A73 + Cortex-A53", 6, 6, repeat(2, 1896.0) + repeat(4, 1800.0), 95.0, -1.0, 6,
         false, 2.0, 8.0},
        {"RK3399", machine_fixtures::rk3399_board, "Cortex-A72 + Cortex-A53", 6, 6,
         repeat(4, 1416.0) + repeat(2, 1800.0), 95.0, -1.0, 6, false, 2.0, 8.0},
        {"multi-die server, core ids repeat per die", machine_fixtures::multi_die_server,
         "AMD 7262 8-Core Processor", 16, 8, repeat(16, 3400.0), 95.0, -1.0, 0, false, 16.0, 64.0},
        {"s390-like, package id -1", machine_fixtures::s390_like, "Unknown CPU", 20, 20,
         repeat(20, 0.0), 95.0, -1.0, 0, false, 4.0, 16.0},
    };
    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree t;
        c.build(t);
        // The tree has to be complete by now, since the checks that follow read detected values
        // before any pass has run.
        SystemMetrics metrics(t.root());
        EXPECT_EQ(metrics.get_cpu_name(), c.cpu_name);
        EXPECT_EQ(metrics.get_core_count(), c.cores);
        EXPECT_EQ(metrics.get_physical_core_count(), c.physical);
        EXPECT_EQ(metrics.get_max_frequencies(), c.max_mhz);
        EXPECT_DOUBLE_EQ(metrics.get_temp_limit(), c.limit);
        EXPECT_DOUBLE_EQ(metrics.get_memory_used_gb(), c.mem_used);
        EXPECT_DOUBLE_EQ(metrics.get_memory_total_gb(), c.mem_total);

        // Moves the energy counter between construction and the pass. Power is an average since an
        // earlier reading, so without growth there would be no figure to check.
        if (c.energy_readable)
            machine_fixtures::write_energy(t, 2000000000);
        metrics.sample_once();
        EXPECT_DOUBLE_EQ(metrics.get_temperature(), c.temperature);
        EXPECT_EQ(metrics.get_frequencies().size(), c.current_clocks);
        // The elapsed time is real and varies from run to run, so only the sign of the power can
        // be checked. Without a readable counter it is exactly -1.0.
        if (c.energy_readable)
            EXPECT_GT(metrics.get_power(), 0.0);
        else
            EXPECT_EQ(metrics.get_power(), -1.0);
        EXPECT_FALSE(metrics.is_thermal_throttling());
        // The pass reads memory again, and as the file did not change, the figure must match the
        // one seen after construction.
        EXPECT_DOUBLE_EQ(metrics.get_memory_used_gb(), c.mem_used);
    }
}

// The clock of kernel CPU n reaches entry n, whichever CPUs are offline or absent.
TEST(Machines, ClocksOnTheirOwnCpus) {
    struct Case {
        const char* label;
        void (*build)(const TempTree&);
        // The kernel's CPU number, used directly as the index into both vectors. CPU 50 of the
        // sparse machine falls in the gap between 15 and 88, so its entry exists but holds -1.0
        // and 0.0.
        int cpu;
        double current;
        double maximum;
    } cases[] = {
        {"SMT off, online", smt_off_workstation, 14, 3114.0, 4500.0},
        {"SMT off, offline", smt_off_workstation, 13, -1.0, 0.0},
        {"CPU 0 offline, CPU 0", cpu0_offline_desktop, 0, -1.0, 0.0},
        {"CPU 0 offline, CPU 1", cpu0_offline_desktop, 1, 2001.0, 3500.0},
        {"CPU 0 offline, CPU 3", cpu0_offline_desktop, 3, 2003.0, 3500.0},
        {"sparse, before the gap", sparse_partition, 15, 2015.0, 3800.0},
        {"sparse, not present", sparse_partition, 50, -1.0, 0.0},
        {"sparse, after the gap", sparse_partition, 88, 2088.0, 3800.0},
        {"sparse, last", sparse_partition, 103, 2103.0, 3800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree t;
        c.build(t);
        SystemMetrics metrics(t.root());
        metrics.sample_once();
        const std::vector<double> current = metrics.get_frequencies();
        const std::vector<double> maximum = metrics.get_max_frequencies();
        // These must be ASSERTs: they leave the test when a vector is too short, where an EXPECT
        // would go on and index past the end.
        ASSERT_LT(static_cast<size_t>(c.cpu), current.size());
        ASSERT_LT(static_cast<size_t>(c.cpu), maximum.size());
        EXPECT_DOUBLE_EQ(current[static_cast<size_t>(c.cpu)], c.current);
        EXPECT_DOUBLE_EQ(maximum[static_cast<size_t>(c.cpu)], c.maximum);
    }
}

// The same kind of bad content is put into the machine's files, one kind per case. Only the
// temperature depends on the kind: -5.0 is a number that parses and comes through, while the other
// kinds end as -1.0.
TEST(Machines, BadValuesGiveNeutralValues) {
    struct Case {
        BadValue bad;
        const char* label;
        double temperature;
    };
    // A negative temperature is passed on; callers treat anything below 0 as missing.
    const Case cases[] = {
        {BadValue::empty, "empty", -1.0},
        {BadValue::text, "text", -1.0},
        {BadValue::negative, "negative", -5.0},
        {BadValue::beyond_64_bits, "beyond 64 bits", -1.0},
        {BadValue::unreadable, "unreadable", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree t;
        machine_fixtures::broken_machine(t, c.bad);
        SystemMetrics metrics(t.root());
        EXPECT_EQ(metrics.get_cpu_name(), "Intel i5-8250U CPU @ 1.60GHz");
        EXPECT_EQ(metrics.get_core_count(), 2);
        // Both CPUs read as the same (package, core) pair.
        EXPECT_EQ(metrics.get_physical_core_count(), 1);
        // Unreadable maximum clocks keep one zero per CPU, while the current clocks checked below
        // become an empty vector.
        EXPECT_EQ(metrics.get_max_frequencies(), (std::vector<double>{0.0, 0.0}));
        EXPECT_DOUBLE_EQ(metrics.get_temp_limit(), 95.0);
        // The second pass has an earlier one to compare with, so it shows that power and
        // throttling stay neutral even then, and that no value from the first pass lingers.
        for (int pass = 0; pass < 2; ++pass) {
            metrics.sample_once();
            EXPECT_DOUBLE_EQ(metrics.get_temperature(), c.temperature);
            EXPECT_EQ(metrics.get_power(), -1.0);
            EXPECT_TRUE(metrics.get_frequencies().empty());
            EXPECT_FALSE(metrics.is_thermal_throttling());
            EXPECT_EQ(metrics.get_memory_used_gb(), -1.0);
            EXPECT_EQ(metrics.get_memory_total_gb(), -1.0);
        }
    }
}

} // namespace
