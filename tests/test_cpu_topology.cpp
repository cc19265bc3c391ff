/*
 * Runs CPU cluster detection against small fake sysfs and procfs trees and compares the clusters
 * it returns, including their order, names, colours, CPUs and clocks. Most tests go the same way:
 * helpers build a list of per-CPU file contents, write_cpus puts them under a temporary root,
 * CpuTopology::detect reads that root, and summary turns the result into a printable, comparable
 * form. The position in the list is the CPU number, so the order of the list is part of the test
 * data. Further tests use whole machine fixtures, the machine the tests run on, and the translated
 * cluster names.
 */
#include "look/cluster_name.h"
#include "look/i18n.h"
#include "machine/cpu_topology.h"
#include "machine/system_metrics_identity.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using machine_fixtures::ARM_LTD;
using machine_fixtures::cpu_range;

// The files of one logical CPU; nullopt leaves the file out.
struct CpuFiles {
    // Content of cpu_type, line feed included. An empty string still writes a file, which is a
    // different case from nullopt.
    std::optional<std::string> type;
    // Clock in kHz as text, while the expected clusters give MHz: "5000000\n" becomes 5000.0.
    std::optional<std::string> max_freq;
    // This and midr default to nullopt, so a two-element brace list such as {"\n", "4000000\n"}
    // sets only the type and the clock.
    std::optional<std::string> capacity = std::nullopt;
    std::optional<std::string> midr = std::nullopt;
};

// Ends both values with a line feed, as sysfs does. Capacity and midr stay out, so only the core
// type and the clock can make clusters.
CpuFiles typed(const std::string& type, uint64_t khz) {
    return {type + "\n", std::to_string(khz) + "\n"};
}
// Without a type file, grouping rests on the clocks, or on the PMU lists where a test adds those.
CpuFiles untyped(uint64_t khz) {
    return {std::nullopt, std::to_string(khz) + "\n"};
}
// Writes no file at all, but the CPU still takes up a number in the list and is still passed to
// detection.
CpuFiles bare() {
    return {};
}
// Takes the capacity first and the clock second; both are uint64_t, so swapped arguments would
// compile.
CpuFiles sized(uint64_t capacity, uint64_t khz) {
    return {std::nullopt, std::to_string(khz) + "\n", std::to_string(capacity) + "\n"};
}
// An arm64 CPU that reports its part in midr_el1.
CpuFiles part(uint32_t implementer, uint32_t part, uint64_t capacity, uint64_t khz) {
    // Starts from a CPU with a capacity because parts are only looked at when there are
    // capacities, as the last grouping case shows.
    CpuFiles cpu = sized(capacity, khz);
    cpu.midr = machine_fixtures::arm64_midr(implementer, part);
    return cpu;
}
CpuFiles arm(uint32_t part_number, uint64_t capacity, uint64_t khz) {
    return part(ARM_LTD, part_number, capacity, khz);
}

// Part numbers as they stand in bits 4 to 15 of midr_el1. The register value 0x410fd083 has the
// maker 0x41 in bits 24 to 31 and the part 0xd08 below it; its last digit, 3, is the revision.
constexpr uint32_t A53 = 0xd03;
constexpr uint32_t A72 = 0xd08;
constexpr uint32_t A73 = 0xd09;
constexpr uint32_t A520 = 0xd80;
constexpr uint32_t A720 = 0xd81;
constexpr uint32_t A725 = 0xd87;
constexpr uint32_t X925 = 0xd85;

// The count must not be negative: the cast to size_t would turn -1 into a huge length.
std::vector<CpuFiles> times(int count, const CpuFiles& cpu) {
    return std::vector<CpuFiles>(static_cast<size_t>(count), cpu);
}
// Appends b to a copy of a, so the CPUs of b are numbered after those of a: times(4, x) + times(3,
// y) makes CPUs 0 to 3 and then 4 to 6.
std::vector<CpuFiles> operator+(std::vector<CpuFiles> a, const std::vector<CpuFiles>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Files that are nullopt are not written, which is how the tests tell a missing file from an empty
// or damaged one. The type lives under the cpu bus directory; clock, capacity and midr live under
// sys/devices/system/cpu.
void write_cpus(const TempTree& tree, const std::vector<CpuFiles>& cpus) {
    for (size_t i = 0; i < cpus.size(); ++i) {
        std::string n = std::to_string(i);
        if (cpus[i].type)
            tree.write("sys/bus/cpu/devices/cpu" + n + "/cpu_type", *cpus[i].type);
        if (cpus[i].max_freq)
            tree.write("sys/devices/system/cpu/cpu" + n + "/cpufreq/cpuinfo_max_freq",
                       *cpus[i].max_freq);
        if (cpus[i].capacity)
            tree.write("sys/devices/system/cpu/cpu" + n + "/cpu_capacity", *cpus[i].capacity);
        if (cpus[i].midr)
            tree.write("sys/devices/system/cpu/cpu" + n + "/regs/identification/midr_el1",
                       *cpus[i].midr);
    }
}

// Comparable copy of a CpuCluster. The defaulted operator== compares mhz exactly, so the expected
// clocks must be the very doubles that detection yields, such as 0.03 for 30 kHz.
struct Cluster {
    // The name's key before translation; "Cluster %d" still has its placeholder.
    std::string key;
    // The number for the placeholder, counted from 1, or -1 where the key takes none.
    int index;
    // Runs from 0 to 3 and then starts again: the fifth cluster has colour 0. It is fixed before
    // empty tiers are dropped, so gaps can occur.
    int color;
    std::vector<int> cpus;
    double mhz;
    bool operator==(const Cluster&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison; otherwise it would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Cluster& c) {
    out << "{\"" << c.key << "\" " << c.index << " colour " << c.color << " cpus";
    for (int cpu : c.cpus)
        out << ' ' << cpu;
    return out << ' ' << c.mhz << " MHz}";
}

// Keeps the order of the clusters, so comparing summaries also checks the ranking.
std::vector<Cluster> summary(const std::vector<CpuCluster>& clusters) {
    std::vector<Cluster> result;
    for (const CpuCluster& c : clusters)
        result.push_back({c.name_key, c.name_index, c.color_index, c.cpu_indices, c.max_freq_mhz});
    return result;
}

// Detection over CPUs 0 to n - 1, n the number of CpuFiles.
std::vector<Cluster> detect_in(const std::vector<CpuFiles>& cpus) {
    // The tree has to outlive the detect call, which reads its files. The summary holds its own
    // strings and vectors and does not depend on the tree afterwards.
    TempTree tree;
    write_cpus(tree, cpus);
    return summary(CpuTopology::detect(cpu_range(0, static_cast<int>(cpus.size())), tree.root()));
}

// The tree does describe two CPUs, so an empty result shows that the CPUs come from the list
// passed in and not from the directories found.
TEST(CpuTopology, NoCpusGiveNoClusters) {
    TempTree tree;
    write_cpus(tree, times(2, typed("intel_core", 4000000)));
    EXPECT_TRUE(CpuTopology::detect({}, tree.root()).empty());
}

// One row: the files of CPUs 0 to n - 1 and the clusters expected from them, fastest or strongest
// first.
struct GroupingCase {
    const char* name;
    std::vector<CpuFiles> cpus;
    std::vector<Cluster> expected;
};

// Clock tiers take two passes. A clock at least a fifth away from the known tiers opens a new one;
// then each CPU goes to the highest tier within a fifth. With 2500000 then 3000000, the gap of
// 500000 is exactly a fifth of 2500000 and opens a second tier, but it is only a sixth of 3000000,
// so CPU 0 joins the upper tier and its own stays empty. Empty tiers are dropped after naming,
// which is why a remaining cluster can be "Efficiency" with colour 2.
TEST(CpuTopology, Grouping) {
    // The rows follow the order in which detection tries its sources: core type files, then arm64
    // parts and capacities, then clocks. A source that does not tell the CPUs apart passes them on
    // to the next. Core types must be given for every CPU, while one CPU without a part or
    // capacity just joins the last cluster. Names depend on the source as well: three core types
    // become "Cluster %d", but three parts, capacity tiers or clock tiers become Performance,
    // Balanced and Efficiency.
    const GroupingCase cases[] = {
        {"one core type everywhere leaves it to the clocks",
         times(4, typed("intel_core", 5000000)) + times(4, typed("intel_core", 3000000)),
         {{"Performance", -1, 0, {0, 1, 2, 3}, 5000.0},
          {"Efficiency", -1, 1, {4, 5, 6, 7}, 3000.0}}},
        {"last CPU without a type file disables the core types",
         times(4, typed("intel_core", 4000000)) + times(3, typed("intel_atom", 4000000)) +
             std::vector{untyped(4000000)},
         {{"CPU", -1, 0, cpu_range(0, 8), 4000.0}}},
        {"an empty type file in the middle disables the core types",
         {typed("intel_core", 4000000), {"\n", "4000000\n"}, typed("intel_atom", 4000000)},
         {{"CPU", -1, 0, {0, 1, 2}, 4000.0}}},
        {"two types are ordered by their highest clock",
         {typed("intel_atom", 3800000), typed("intel_core", 4800000), typed("intel_atom", 3600000),
          typed("intel_core", 5000000)},
         {{"Performance", -1, 0, {1, 3}, 5000.0}, {"Efficiency", -1, 1, {0, 2}, 3800.0}}},
        {"equal clocks: the type that sorts first byte-wise performs",
         {typed("intel_core", 4000000), typed("intel_atom", 4000000)},
         {{"Performance", -1, 0, {1}, 4000.0}, {"Efficiency", -1, 1, {0}, 4000.0}}},
        {"three types are numbered clusters",
         {typed("low", 3000000), typed("high", 5000000), typed("mid", 4000000),
          typed("low", 3000000)},
         {{"Cluster %d", 1, 0, {1}, 5000.0},
          {"Cluster %d", 2, 1, {2}, 4000.0},
          {"Cluster %d", 3, 2, {0, 3}, 3000.0}}},
        // The tier is the first CPU's clock; the header shows the fastest CPU's.
        {"favoured cores above the tier's first clock",
         {untyped(5000000), untyped(5200000), untyped(5000000), untyped(3800000)},
         {{"Performance", -1, 0, {0, 1, 2}, 5200.0}, {"Efficiency", -1, 1, {3}, 3800.0}}},
        {"within a fifth is one tier",
         {untyped(4500000), untyped(4000000)},
         {{"CPU", -1, 0, {0, 1}, 4500.0}}},
        {"clocks below 5 kHz keep their CPUs",
         {untyped(30), untyped(3)},
         {{"Performance", -1, 0, {0}, 0.03}, {"Efficiency", -1, 1, {1}, 0.003}}},
        {"exactly a fifth apart makes a tier that stays empty",
         {untyped(2500000), untyped(3000000)},
         {{"Performance", -1, 0, {0, 1}, 3000.0}}},
        {"a dropped middle tier keeps the others' names and colours",
         {untyped(2500000), untyped(3000000), untyped(1000000)},
         {{"Performance", -1, 0, {0, 1}, 3000.0}, {"Efficiency", -1, 2, {2}, 1000.0}}},
        {"a CPU without a clock joins the lowest tier in CPU order",
         times(4, untyped(3000000)) + std::vector{untyped(2000000), {std::nullopt, "0\n"}} +
             times(2, untyped(2000000)),
         {{"Performance", -1, 0, {0, 1, 2, 3}, 3000.0},
          {"Efficiency", -1, 1, {4, 5, 6, 7}, 2000.0}}},
        {"three tiers",
         {untyped(2000000), untyped(3000000), untyped(4000000)},
         {{"Performance", -1, 0, {2}, 4000.0},
          {"Balanced", -1, 1, {1}, 3000.0},
          {"Efficiency", -1, 2, {0}, 2000.0}}},
        {"four tiers",
         {untyped(1000000), untyped(4000000), bare(), untyped(2000000), untyped(3000000)},
         {{"Performance", -1, 0, {1}, 4000.0},
          {"Balanced-H", -1, 1, {4}, 3000.0},
          {"Balanced-L", -1, 2, {3}, 2000.0},
          {"Efficiency", -1, 3, {0, 2}, 1000.0}}},
        {"five tiers are numbered and the colours wrap",
         {untyped(3000000), untyped(1000000), untyped(5000000), untyped(2000000), untyped(4000000)},
         {{"Cluster %d", 1, 0, {2}, 5000.0},
          {"Cluster %d", 2, 1, {4}, 4000.0},
          {"Cluster %d", 3, 2, {0}, 3000.0},
          {"Cluster %d", 4, 3, {3}, 2000.0},
          {"Cluster %d", 5, 0, {1}, 1000.0}}},
        {"no clock anywhere", times(4, bare()), {{"CPU", -1, 0, {0, 1, 2, 3}, 0.0}}},
        // arm64: capacities that differ make the clusters, even where the clocks are close.
        {"two capacities",
         times(2, sized(497, 2016000)) + times(4, sized(1024, 2400000)),
         {{"Performance", -1, 0, {2, 3, 4, 5}, 2400.0}, {"Efficiency", -1, 1, {0, 1}, 2016.0}}},
        {"a little core clocked above the big ones still ranks by capacity",
         times(2, sized(485, 1896000)) + times(4, sized(1024, 1800000)),
         {{"Performance", -1, 0, {2, 3, 4, 5}, 1800.0}, {"Efficiency", -1, 1, {0, 1}, 1896.0}}},
        {"three capacity tiers are named as clock tiers are",
         {sized(1024, 3000000), sized(800, 2500000), sized(800, 2500000), sized(300, 2000000)},
         {{"Performance", -1, 0, {0}, 3000.0},
          {"Balanced", -1, 1, {1, 2}, 2500.0},
          {"Efficiency", -1, 2, {3}, 2000.0}}},
        {"one capacity everywhere leaves it to the clocks",
         times(4, sized(1024, 1800000)),
         {{"CPU", -1, 0, {0, 1, 2, 3}, 1800.0}}},
        {"a CPU without a capacity joins the last cluster",
         {sized(1024, 2400000), bare(), sized(1024, 2400000), sized(400, 1800000)},
         {{"Performance", -1, 0, {0, 2}, 2400.0}, {"Efficiency", -1, 1, {1, 3}, 1800.0}}},
        {"core types come before capacities",
         {{"intel_core\n", "3000000\n", "400\n"}, {"intel_atom\n", "2000000\n", "1024\n"}},
         {{"Performance", -1, 0, {0}, 3000.0}, {"Efficiency", -1, 1, {1}, 2000.0}}},
        // ACPI gives each CPU the capacity of its own highest performance.
        {"capacities that vary within two parts make two core types",
         {arm(A520, 505, 1800000), arm(A520, 520, 1850000), arm(A720, 990, 2700000),
          arm(A720, 1024, 2800000), arm(A720, 1012, 2760000)},
         {{"Performance", -1, 0, {2, 3, 4}, 2800.0}, {"Efficiency", -1, 1, {0, 1}, 1850.0}}},
        {"three parts are named as three clock tiers are",
         {arm(A520, 400, 2000000), arm(X925, 1024, 3600000), arm(A725, 700, 2800000)},
         {{"Performance", -1, 0, {1}, 3600.0},
          {"Balanced", -1, 1, {2}, 2800.0},
          {"Efficiency", -1, 2, {0}, 2000.0}}},
        {"a part's tiers are not split by clocks within a fifth",
         {arm(A720, 1024, 2800000), arm(A720, 1017, 2800000), arm(A720, 700, 2400000),
          arm(A720, 712, 2400000)},
         {{"Performance", -1, 0, {0, 1}, 2800.0}, {"Efficiency", -1, 1, {2, 3}, 2400.0}}},
        {"a part's capacities within a fifth are one tier",
         {arm(A720, 1024, 2800000), arm(A720, 990, 2700000), arm(A720, 830, 2300000)},
         {{"CPU", -1, 0, {0, 1, 2}, 2800.0}}},
        // Revisions and variants of one core are one core type; other makers' are not.
        {"one part in other revisions",
         {arm(A720, 1024, 2800000), {std::nullopt, "2700000\n", "1000\n", "0x00000000411fd810\n"}},
         {{"CPU", -1, 0, {0, 1}, 2800.0}}},
        {"the same part number of another maker, equal ranks in the makers' order",
         {part(0x51, A53, 1024, 1800000), arm(A53, 1024, 1800000)},
         {{"Performance", -1, 0, {1}, 1800.0}, {"Efficiency", -1, 1, {0}, 1800.0}}},
        {"equal capacities: the core table ranks the parts before the clocks",
         {arm(A53, 1024, 1896000), arm(A73, 1024, 1800000), arm(A73, 1024, 1800000)},
         {{"Performance", -1, 0, {1, 2}, 1800.0}, {"Efficiency", -1, 1, {0}, 1896.0}}},
        {"equal capacities and a part the table does not know: the clocks rank",
         {arm(A72, 1024, 1500000), part(0x48, 0xd01, 1024, 1800000)},
         {{"Performance", -1, 0, {1}, 1800.0}, {"Efficiency", -1, 1, {0}, 1500.0}}},
        {"a CPU without a part joins the last core type",
         {arm(A72, 1024, 1800000), arm(A53, 485, 1416000), sized(485, 1416000),
          arm(A72, 1024, 1800000)},
         {{"Performance", -1, 0, {0, 3}, 1800.0}, {"Efficiency", -1, 1, {1, 2}, 1416.0}}},
        {"no capacities: the parts are not looked at",
         {{std::nullopt, "1800000\n", std::nullopt, machine_fixtures::arm64_midr(ARM_LTD, A53)},
          {std::nullopt, "1800000\n", std::nullopt, machine_fixtures::arm64_midr(ARM_LTD, A72)}},
         {{"CPU", -1, 0, {0, 1}, 1800.0}}},
    };
    // detect_in makes a new tree for each row, so no file of one row can show up in the next.
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_in(c.cpus), c.expected);
    }
}

// Hybrid x86 on mainline kernels: the performance and efficiency cores' PMU lists.
TEST(CpuTopology, PmuLists) {
    // The lists use the kernel's CPU list format, such as "0,2" or "0-3", and nullopt leaves the
    // list's file out.
    struct Case {
        const char* name;
        std::optional<std::string> performance;
        std::optional<std::string> efficiency;
        std::vector<CpuFiles> cpus;
        std::vector<Cluster> expected;
    };
    // The lists split the CPUs only if both can be parsed and both name CPUs passed to detection;
    // otherwise the clocks decide. The lists only group: which group ranks first depends on its
    // highest clock, so an efficiency list at 3500 MHz comes out as "Performance" against 3000
    // MHz. Only at equal clocks does the performance list go first.
    const Case cases[] = {
        // Within a fifth of each other, so the tiers alone would merge them.
        {"close clocks",
         "0-3\n",
         "4-7\n",
         times(4, untyped(5700000)) + times(4, untyped(4600000)),
         {{"Performance", -1, 0, {0, 1, 2, 3}, 5700.0},
          {"Efficiency", -1, 1, {4, 5, 6, 7}, 4600.0}}},
        {"equal clocks leave the performance cores first",
         "2-3\n",
         "0-1\n",
         times(4, untyped(4000000)),
         {{"Performance", -1, 0, {2, 3}, 4000.0}, {"Efficiency", -1, 1, {0, 1}, 4000.0}}},
        {"the clocks decide the order",
         "0-1\n",
         "2-3\n",
         times(2, untyped(3000000)) + times(2, untyped(3500000)),
         {{"Performance", -1, 0, {2, 3}, 3500.0}, {"Efficiency", -1, 1, {0, 1}, 3000.0}}},
        // Offline CPUs are in neither list and have no readable clock.
        {"CPUs in neither list join the last cluster",
         "0,2\n",
         "4-5\n",
         {untyped(5000000), bare(), untyped(5000000), bare(), untyped(3800000), untyped(3800000)},
         {{"Performance", -1, 0, {0, 2}, 5000.0}, {"Efficiency", -1, 1, {1, 3, 4, 5}, 3800.0}}},
        {"no efficiency list",
         "0-3\n",
         std::nullopt,
         times(4, untyped(4000000)),
         {{"CPU", -1, 0, {0, 1, 2, 3}, 4000.0}}},
        // All efficiency cores offline: the list is the kernel's empty line.
        {"an empty efficiency list",
         "0-3\n",
         "\n",
         times(4, untyped(4000000)),
         {{"CPU", -1, 0, {0, 1, 2, 3}, 4000.0}}},
        {"a list of CPUs that are not there",
         "0-3\n",
         "8-11\n",
         times(4, untyped(4000000)),
         {{"CPU", -1, 0, {0, 1, 2, 3}, 4000.0}}},
        {"a damaged list",
         "0-3\n",
         "4-x\n",
         times(4, untyped(4000000)) + times(4, bare()),
         {{"CPU", -1, 0, cpu_range(0, 8), 4000.0}}},
        {"core types come first",
         "1\n",
         "0\n",
         {typed("b", 3000000), typed("a", 2000000)},
         {{"Performance", -1, 0, {0}, 3000.0}, {"Efficiency", -1, 1, {1}, 2000.0}}},
    };
    // Unlike the grouping test this cannot use detect_in, since the two list files must be in the
    // tree before detection runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        write_cpus(tree, c.cpus);
        if (c.performance)
            tree.write("sys/devices/cpu_core/cpus", *c.performance);
        if (c.efficiency)
            tree.write("sys/devices/cpu_atom/cpus", *c.efficiency);
        // The numbers come from the count of rows, so with four CPUs the list "8-11" names none of
        // them.
        const std::vector<int> cpus = cpu_range(0, static_cast<int>(c.cpus.size()));
        EXPECT_EQ(summary(CpuTopology::detect(cpus, tree.root())), c.expected);
    }
}

// Two CPUs at the same clock: two clusters only when their type lines differ. Blanks at
// the end are padding, whichever kind; a blank in front is part of the type.
TEST(CpuTopology, TypeLineTrimming) {
    // The row " \r\n" trims to an empty type. That disables the core types for both CPUs, so they
    // form one cluster although the other type is readable. In the row with two lines only the
    // first counts.
    struct Case {
        const char* type0;
        const char* type1;
        bool distinct;
    } cases[] = {
        {"intel_core \r\n", "intel_core\n", false},
        {"intel_core  ", "intel_core", false},
        {"intel_core\t\n", "intel_core\n", false},
        {"intel_core\v\f\n", "intel_core\n", false},
        {"intel_core\tx\n", "intel_core\n", true},
        {" intel_core\n", "intel_core\n", true},
        {"intel_core\nintel_atom\n", "intel_core\n", false},
        {" \r\n", "intel_atom\n", false},
    };
    for (const Case& c : cases) {
        // PrintToString escapes control characters, so a failure message shows \t or \r instead of
        // invisible blanks.
        SCOPED_TRACE(testing::PrintToString(c.type0) + " / " + testing::PrintToString(c.type1));
        // Both CPUs have the same clock and would be one cluster by clocks alone, so a second
        // cluster can only come from the types.
        auto clusters = detect_in({{c.type0, "4000000\n"}, {c.type1, "4000000\n"}});
        EXPECT_EQ(clusters.size(), c.distinct ? 2u : 1u);
    }
}

// Two CPUs of equal capacity and clock: two clusters only when both parts are read and
// differ. CPU 1 is a Cortex-A53 wherever its part is given.
TEST(CpuTopology, PartReading) {
    // The register form of the part, for CPU 1. The two blocks below give parts in the
    // /proc/cpuinfo form, processor 0 as 0xd08 and processor 1 as 0xd03.
    const std::string a53 = machine_fixtures::arm64_midr(ARM_LTD, A53);
    const std::string a72_block = machine_fixtures::arm64_cpuinfo_block(0, "0x41", "0xd08");
    const std::string a53_block = machine_fixtures::arm64_cpuinfo_block(1, "0x41", "0xd03");
    // midr0 and midr1 are the register files of CPUs 0 and 1; nullopt leaves a file out, and the
    // same goes for cpuinfo.
    struct Case {
        const char* name;
        std::optional<std::string> midr0;
        std::optional<std::string> midr1;
        std::optional<std::string> cpuinfo;
        bool distinct;
    };
    // A damaged value must count as no part at all, not as a wrong one. The part 0x1d08 cut to
    // twelve bits would be 0xd08 and split the CPUs, so one cluster shows that it was refused. The
    // value beyond 64 bits has 17 hex digits and works the same way. In the row with both sources,
    // CPU 0 is 0xd08 by register and 0xd03 by /proc/cpuinfo; two clusters appear only if the
    // register wins, while CPU 1 is still filled in from /proc/cpuinfo.
    const Case cases[] = {
        {"both registers", "0x00000000410fd083\n", a53, std::nullopt, true},
        {"without padding or line feed", "0x410fd083", a53, std::nullopt, true},
        {"the same part", "0x00000000410fd033\n", a53, std::nullopt, false},
        {"no prefix", "00000000410fd083\n", a53, std::nullopt, false},
        {"no digits", "0x\n", a53, std::nullopt, false},
        {"empty", "", a53, std::nullopt, false},
        {"text after the digits", "0x00000000410fd083 r1p3\n", a53, std::nullopt, false},
        {"beyond 64 bits", "0x100000000410fd083\n", a53, std::nullopt, false},
        {"the register before /proc/cpuinfo", "0x00000000410fd083\n", std::nullopt,
         machine_fixtures::arm64_cpuinfo_block(0, "0x41", "0xd03") + a53_block, true},
        {"only /proc/cpuinfo", std::nullopt, std::nullopt, a72_block + a53_block, true},
        {"blocks in another order", std::nullopt, std::nullopt, a53_block + a72_block, true},
        {"/proc/cpuinfo of one part", std::nullopt, std::nullopt,
         machine_fixtures::arm64_cpuinfo_block(0, "0x41", "0xd03") + a53_block, false},
        // Older kernels: each processor's own lines, then one block of shared fields.
        {"parts in a shared block", std::nullopt, std::nullopt,
         "processor\t: 0\nBogoMIPS\t: 38.40\n\nprocessor\t: 1\nBogoMIPS\t: 38.40\n\n"
         "Features\t: fp asimd\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n",
         false},
        {"a block without its part", std::nullopt, std::nullopt,
         "processor\t: 0\nCPU implementer\t: 0x41\n\n" + a53_block, false},
        {"a damaged processor number", std::nullopt, std::nullopt,
         "processor\t: x\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n\n" + a53_block, false},
        {"a part beyond twelve bits", std::nullopt, std::nullopt,
         "processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0x1d08\n\n" + a53_block, false},
        {"an x86 /proc/cpuinfo", std::nullopt, std::nullopt,
         machine_fixtures::cpuinfo_blocks(2, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        // The capacities are needed for the parts to be read at all, and they are equal, as are
        // the clocks, so that only the parts can separate the two CPUs.
        write_cpus(tree, times(2, sized(1024, 1800000)));
        // Puts the two fields in an array so that the CPU number can index them.
        const std::optional<std::string> midr[] = {c.midr0, c.midr1};
        for (int cpu = 0; cpu < 2; ++cpu) {
            if (midr[cpu])
                tree.write(machine_fixtures::cpu_dir(cpu) + "/regs/identification/midr_el1",
                           *midr[cpu]);
        }
        if (c.cpuinfo)
            tree.write("proc/cpuinfo", *c.cpuinfo);
        EXPECT_EQ(CpuTopology::detect({0, 1}, tree.root()).size(), c.distinct ? 2u : 1u);
    }
}

// One CPU alone gives the single cluster with that CPU's clock.
TEST(CpuTopology, MaxClockReading) {
    // The number may have blanks around it and one plus sign. 18446744073709551615 is the largest
    // 64-bit value and still counts; one more overflows and reads as 0, as do negative numbers,
    // which must not wrap around to huge clocks.
    struct Case {
        std::optional<std::string> content;
        double mhz;
    } cases[] = {
        {"5000000\n", 5000.0},
        {" 4200000 \n", 4200.0},
        {"+4200000\n", 4200.0},
        {"+-4200000\n", 0.0},
        {"++4200000\n", 0.0},
        {"18446744073709551615\n", 18446744073709551615.0 / 1000.0},
        {std::nullopt, 0.0},
        {"", 0.0},
        {"\n", 0.0},
        {"fast\n", 0.0},
        {"-5000000\n", 0.0},
        {"-1\n", 0.0},
        {"18446744073709551616\n", 0.0},
        {"99999999999999999999999\n", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        // With a single CPU there is nothing to rank against, so an unreadable clock still gives
        // one cluster, with 0 MHz.
        auto clusters = detect_in({{std::nullopt, c.content}});
        // An ASSERT, because the lines below index the first element and would read past the end
        // of an empty vector.
        ASSERT_EQ(clusters.size(), 1u);
        EXPECT_EQ(clusters[0].cpus, std::vector<int>{0});
        // Allows for rounding in the last bits, unlike the exact comparison in Cluster.
        EXPECT_DOUBLE_EQ(clusters[0].mhz, c.mhz);
    }
}

// On Linux a directory can be opened for reading and fails only at the read, so a successful open
// does not prove that there is a value. The result must be the same 0 as for a missing file.
TEST(CpuTopology, MaxClockDirectoryInsteadOfFileReadsAsZero) {
    TempTree tree;
    tree.mkdir("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    auto clusters = CpuTopology::detect({0}, tree.root());
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].max_freq_mhz, 0.0);
}

// Has exactly the type of the build pointer in WholeMachines. Converting a function to a pointer
// neither drops a return value nor fills in default arguments, but a call inside a wrapper does
// both. The same holds for sparse_partition.
void smt_off_workstation(const TempTree& t) {
    machine_fixtures::smt_off_workstation(t);
}
void sparse_partition(const TempTree& t) {
    machine_fixtures::sparse_partition(t);
}

// Joins ranges for machines whose CPU numbers have a gap. The result is in ascending order only if
// a lies below b, and the expected lists need that order.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Whole fake machines, with the CPU numbers that the metrics service finds on them.
TEST(CpuTopology, WholeMachines) {
    // cpu_range leaves its end out: cpu_range(88, 104) stands for CPUs 88 to 103.
    struct Case {
        const char* name;
        // Fills an empty tree with the files of one machine. It is a plain function pointer, so
        // the fixtures can be listed by name.
        void (*build)(const TempTree&);
        std::vector<Cluster> expected;
    } cases[] = {
        {"hybrid laptop",
         machine_fixtures::hybrid_laptop,
         {{"Performance", -1, 0, cpu_range(0, 8), 4700.0},
          {"Efficiency", -1, 1, cpu_range(8, 16), 3400.0}}},
        {"hybrid desktop without core type files",
         machine_fixtures::hybrid_desktop,
         {{"Performance", -1, 0, cpu_range(0, 16), 5700.0},
          {"Efficiency", -1, 1, cpu_range(16, 32), 4600.0}}},
        {"AMD desktop", machine_fixtures::amd_desktop, {{"CPU", -1, 0, cpu_range(0, 16), 4850.0}}},
        {"ARM board, one CPU without a maximum clock",
         machine_fixtures::arm_board,
         {{"CPU", -1, 0, cpu_range(0, 4), 1800.0}}},
        {"arm64 big.LITTLE",
         machine_fixtures::arm64_big_little,
         {{"Performance", -1, 0, cpu_range(2, 6), 2400.0}, {"Efficiency", -1, 1, {0, 1}, 2016.0}}},
        {"ACPI arm64 with capacities that vary within each core type",
         machine_fixtures::arm64_cppc_workstation,
         {{"Performance", -1, 0, cpu_range(4, 12), 2800.0},
          {"Efficiency", -1, 1, cpu_range(0, 4), 1850.0}}},
        {"ACPI arm64 of one part in two capacity tiers",
         machine_fixtures::arm64_one_part_laptop,
         {{"Performance", -1, 0, cpu_range(0, 8), 3420.0},
          {"Efficiency", -1, 1, cpu_range(8, 12), 2380.0}}},
        {"arm64 with equal capacities, its little cores clocked higher",
         machine_fixtures::arm64_equal_capacities,
         {{"Performance", -1, 0, cpu_range(2, 6), 1800.0}, {"Efficiency", -1, 1, {0, 1}, 1896.0}}},
        {"RK3399 without midr_el1",
         machine_fixtures::rk3399_board,
         {{"Performance", -1, 0, {4, 5}, 1800.0}, {"Efficiency", -1, 1, cpu_range(0, 4), 1416.0}}},
        {"SMT switched off: the offline CPUs keep their cards",
         smt_off_workstation,
         {{"CPU", -1, 0, cpu_range(0, 16), 4500.0}}},
        {"present CPUs 0-15 and 88-103",
         sparse_partition,
         {{"CPU", -1, 0, cpu_range(0, 16) + cpu_range(88, 104), 3800.0}}},
        {"256-CPU server",
         machine_fixtures::server_256,
         {{"CPU", -1, 0, cpu_range(0, 256), 3500.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.build(tree);
        // The numbers are read from the same tree instead of being counted from 0, so this also
        // checks that the two steps fit together. The sparse partition needs it: its 32 CPUs are
        // not numbered 0 to 31.
        const std::vector<int> cpus = metrics::read_cpu_numbers(tree.root());
        EXPECT_EQ(summary(CpuTopology::detect(cpus, tree.root())), c.expected);
    }
}

// The four CPUs are passed in directly. They must still be listed, in one "CPU" cluster at 0 MHz,
// when no source says anything about them.
TEST(CpuTopology, WithoutSysfsOneClusterWithoutClock) {
    TempTree tree;
    machine_fixtures::bare_vm(tree);
    // The parentheses around the expected vector keep the preprocessor from splitting its braced
    // list at the commas into extra macro arguments.
    EXPECT_EQ(summary(CpuTopology::detect(cpu_range(0, 4), tree.root())),
              (std::vector<Cluster>{{"CPU", -1, 0, cpu_range(0, 4), 0.0}}));
}

// The hardware is unknown here, so this checks only what must hold on every machine: no empty
// cluster, ascending CPU numbers within each, and each CPU in exactly one cluster.
TEST(CpuTopology, ThisMachineListsEveryCpuOnce) {
    const std::vector<int> cpus = metrics::read_cpu_numbers("/");
    // Without this check an empty CPU list would let the rest of the test pass without testing
    // anything.
    ASSERT_FALSE(cpus.empty());
    std::vector<int> seen;
    for (const CpuCluster& cluster : CpuTopology::detect(cpus)) {
        EXPECT_FALSE(cluster.cpu_indices.empty());
        EXPECT_TRUE(std::is_sorted(cluster.cpu_indices.begin(), cluster.cpu_indices.end()));
        seen.insert(seen.end(), cluster.cpu_indices.begin(), cluster.cpu_indices.end());
    }
    // Clusters are ordered by rank, not by CPU number, so the collected numbers are sorted before
    // they are compared. A CPU left out or listed twice then makes the vectors differ. This relies
    // on read_cpu_numbers returning ascending numbers.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, cpus);
}

// A key with its index and the text expected in each language; -1 goes with keys that have no
// placeholder.
struct NameCase {
    const char* key;
    int index;
    const char* english;
    const char* german;
};

// The key is not always the English text: "Balanced-H" is shown as "Balanced (H)", so keys have to
// go through the translation in English too.
const NameCase NAME_CASES[] = {
    {"Cluster %d", 2, "Cluster 2", "Cluster 2"},
    {"CPU", -1, "CPU", "CPU"},
    {"Performance", -1, "Performance", "Leistung"},
    {"Efficiency", -1, "Efficiency", "Effizienz"},
    {"Balanced-H", -1, "Balanced (H)", "Ausgewogen (H)"},
};

// The name follows the language in effect at each call, not at detection.
TEST(CpuClusterName, FollowsTheLanguage) {
    // One cluster object is named twice with a language change in between, so a name stored at the
    // first call would fail the German check.
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.key);
        CpuCluster cluster;
        cluster.name_key = c.key;
        cluster.name_index = c.index;
        I18n::instance().set_language("en");
        EXPECT_EQ(cluster_name(cluster, I18n::instance()), c.english);
        I18n::instance().set_language("de");
        EXPECT_EQ(cluster_name(cluster, I18n::instance()), c.german);
    }
    // I18n::instance() is shared by the whole process, so the language is set back to English for
    // tests that run later. The checks above are EXPECTs, which do not leave the function, so a
    // mismatch does not skip this line.
    I18n::instance().set_language("en");
}

} // namespace
