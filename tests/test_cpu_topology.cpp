#include "cpu_topology.h"
#include "i18n.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The two files of one logical CPU; nullopt leaves the file out.
struct CpuFiles {
    std::optional<std::string> type;
    std::optional<std::string> max_freq;
};

CpuFiles typed(const std::string& type, uint64_t khz) {
    return {type + "\n", std::to_string(khz) + "\n"};
}
CpuFiles untyped(uint64_t khz) {
    return {std::nullopt, std::to_string(khz) + "\n"};
}
CpuFiles bare() {
    return {};
}

std::vector<CpuFiles> times(int count, const CpuFiles& cpu) {
    return std::vector<CpuFiles>(static_cast<size_t>(count), cpu);
}
std::vector<CpuFiles> operator+(std::vector<CpuFiles> a, const std::vector<CpuFiles>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void write_cpus(const TempTree& tree, const std::vector<CpuFiles>& cpus) {
    for (size_t i = 0; i < cpus.size(); ++i) {
        std::string n = std::to_string(i);
        if (cpus[i].type)
            tree.write("sys/bus/cpu/devices/cpu" + n + "/cpu_type", *cpus[i].type);
        if (cpus[i].max_freq)
            tree.write("sys/devices/system/cpu/cpu" + n + "/cpufreq/cpuinfo_max_freq",
                       *cpus[i].max_freq);
    }
}

struct Cluster {
    std::string key;
    int index;
    int color;
    std::vector<int> cpus;
    double mhz;
    bool operator==(const Cluster&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cluster& c) {
    out << "{\"" << c.key << "\" " << c.index << " colour " << c.color << " cpus";
    for (int cpu : c.cpus)
        out << ' ' << cpu;
    return out << ' ' << c.mhz << " MHz}";
}

std::vector<Cluster> summary(const std::vector<CpuCluster>& clusters) {
    std::vector<Cluster> result;
    for (const CpuCluster& c : clusters)
        result.push_back({c.name_key, c.name_index, c.color_index, c.cpu_indices, c.max_freq_mhz});
    return result;
}

std::vector<Cluster> detect_in(const std::vector<CpuFiles>& cpus, int cpu_count) {
    TempTree tree;
    write_cpus(tree, cpus);
    return summary(CpuTopology::detect(cpu_count, tree.root()));
}

std::vector<Cluster> detect_in(const std::vector<CpuFiles>& cpus) {
    return detect_in(cpus, static_cast<int>(cpus.size()));
}

// "cpu" and a number, not cpufreq, cpuidle and the like.
bool is_cpu_entry(const std::string& name) {
    return name.size() > 3 && name.starts_with("cpu") &&
           name.find_first_not_of("0123456789", 3) == std::string::npos;
}

std::vector<int> range(int from, int to) {
    std::vector<int> cpus;
    for (int cpu = from; cpu < to; ++cpu)
        cpus.push_back(cpu);
    return cpus;
}

TEST(CpuTopology, NoCpusGiveNoClusters) {
    std::vector<CpuFiles> machine = times(2, typed("intel_core", 4000000));
    for (int count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(detect_in(machine, count).empty());
    }
}

struct GroupingCase {
    const char* name;
    std::vector<CpuFiles> cpus;
    std::vector<Cluster> expected;
};

TEST(CpuTopology, Grouping) {
    const GroupingCase cases[] = {
        {"one core type everywhere leaves it to the clocks",
         times(4, typed("intel_core", 5000000)) + times(4, typed("intel_core", 3000000)),
         {{"Performance", -1, 0, {0, 1, 2, 3}, 5000.0},
          {"Efficiency", -1, 1, {4, 5, 6, 7}, 3000.0}}},
        {"last CPU without a type file disables the core types",
         times(4, typed("intel_core", 4000000)) + times(3, typed("intel_atom", 4000000)) +
             std::vector{untyped(4000000)},
         {{"CPU", -1, 0, range(0, 8), 4000.0}}},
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
        {"within a fifth is one tier",
         {untyped(4500000), untyped(4000000)},
         {{"CPU", -1, 0, {0, 1}, 4500.0}}},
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
    };
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_in(c.cpus), c.expected);
    }
}

// Two CPUs at the same clock: two clusters only when their type lines differ.
TEST(CpuTopology, TypeLineTrimming) {
    struct Case {
        const char* type0;
        const char* type1;
        bool distinct;
    } cases[] = {
        {"intel_core \r\n", "intel_core\n", false},
        {"intel_core  ", "intel_core", false},
        {"intel_core\t\n", "intel_core\n", true},
        {" intel_core\n", "intel_core\n", true},
        {"intel_core\nintel_atom\n", "intel_core\n", false},
        {" \r\n", "intel_atom\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.type0) + " / " + testing::PrintToString(c.type1));
        auto clusters = detect_in({{c.type0, "4000000\n"}, {c.type1, "4000000\n"}});
        EXPECT_EQ(clusters.size(), c.distinct ? 2u : 1u);
    }
}

// One CPU alone gives the single cluster with that CPU's clock.
TEST(CpuTopology, MaxClockReading) {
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
        auto clusters = detect_in({{std::nullopt, c.content}});
        ASSERT_EQ(clusters.size(), 1u);
        EXPECT_EQ(clusters[0].cpus, std::vector<int>{0});
        EXPECT_DOUBLE_EQ(clusters[0].mhz, c.mhz);
    }
}

TEST(CpuTopology, MaxClockDirectoryInsteadOfFileReadsAsZero) {
    TempTree tree;
    tree.mkdir("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    auto clusters = CpuTopology::detect(1, tree.root());
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].max_freq_mhz, 0.0);
}

// Whole fake machines as the metrics tests see them.
TEST(CpuTopology, WholeMachines) {
    struct Case {
        const char* name;
        void (*build)(const TempTree&);
        int cpu_count;
        std::vector<Cluster> expected;
    } cases[] = {
        {"hybrid laptop",
         machine_fixtures::hybrid_laptop,
         16,
         {{"Performance", -1, 0, range(0, 8), 4700.0},
          {"Efficiency", -1, 1, range(8, 16), 3400.0}}},
        {"AMD desktop", machine_fixtures::amd_desktop, 16, {{"CPU", -1, 0, range(0, 16), 4850.0}}},
        {"ARM board, one CPU without a maximum clock",
         machine_fixtures::arm_board,
         4,
         {{"CPU", -1, 0, range(0, 4), 1800.0}}},
        {"VM without /sys", machine_fixtures::bare_vm, 4, {{"CPU", -1, 0, range(0, 4), 0.0}}},
        {"256-CPU server",
         machine_fixtures::server_256,
         256,
         {{"CPU", -1, 0, range(0, 256), 3500.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.build(tree);
        EXPECT_EQ(summary(CpuTopology::detect(c.cpu_count, tree.root())), c.expected);
    }
}

TEST(CpuTopology, ThisMachineListsEveryCpuOnce) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", error))
        count += is_cpu_entry(entry.path().filename().string());
    ASSERT_GT(count, 0);

    std::vector<int> seen(static_cast<size_t>(count), 0);
    for (const CpuCluster& cluster : CpuTopology::detect(count)) {
        EXPECT_FALSE(cluster.cpu_indices.empty());
        for (int cpu : cluster.cpu_indices) {
            ASSERT_GE(cpu, 0);
            ASSERT_LT(cpu, count);
            ++seen[static_cast<size_t>(cpu)];
        }
    }
    EXPECT_EQ(seen, std::vector<int>(static_cast<size_t>(count), 1));
}

struct NameCase {
    const char* key;
    int index;
    const char* english;
    const char* german;
};

const NameCase NAME_CASES[] = {
    {"Cluster %d", 2, "Cluster 2", "Cluster 2"},
    {"CPU", -1, "CPU", "CPU"},
    {"Performance", -1, "Performance", "Leistung"},
    {"Efficiency", -1, "Efficiency", "Effizienz"},
    {"Balanced-H", -1, "Balanced (H)", "Ausgewogen (H)"},
};

// The name follows the language in effect at each call, not at detection.
TEST(CpuClusterName, FollowsTheLanguage) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.key);
        CpuCluster cluster;
        cluster.name_key = c.key;
        cluster.name_index = c.index;
        I18n::instance().set_language("en");
        EXPECT_EQ(cluster.display_name(), c.english);
        I18n::instance().set_language("de");
        EXPECT_EQ(cluster.display_name(), c.german);
    }
    I18n::instance().set_language("en");
}

} // namespace
