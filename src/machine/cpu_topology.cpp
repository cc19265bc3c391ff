#include "machine/cpu_topology.h"

#include "look/i18n.h"
#include "machine/kernel_files.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace {

using khz = uint64_t;

// The kernel's lists of performance and efficiency cores on hybrid x86 processors.
constexpr const char* PERFORMANCE_PMU_CPUS = "/sys/devices/cpu_core/cpus";
constexpr const char* EFFICIENCY_PMU_CPUS = "/sys/devices/cpu_atom/cpus";

std::string cpu_type_path(const std::string& root, int cpu) {
    return kernel_files::join(root, "/sys/bus/cpu/devices/cpu" + std::to_string(cpu) + "/cpu_type");
}

// One number from "cpu" N tail below /sys/devices/system/cpu; 0 on any failure. A
// minus sign or text gives 0, not a huge value.
khz read_cpu_u64(const kernel_files::OpenDir& cpus, int cpu, const char* tail) {
    const std::optional<std::string> text =
        cpus.read_small_file("cpu" + std::to_string(cpu) + tail);
    return text ? kernel_files::parse_u64(*text).value_or(0) : 0;
}

// Only the end is trimmed: a blank in front would be part of what the kernel wrote.
std::string read_intel_cpu_type(const std::string& root, int cpu) {
    const std::string line = kernel_files::read_first_line(cpu_type_path(root, cpu)).value_or("");
    return std::string(kernel_files::trim_end(line));
}

// Maximum clock of every CPU, indexed by CPU number; 0 where unreadable.
class MaxClocks {
public:
    MaxClocks(const kernel_files::OpenDir& dir, const std::vector<int>& cpus)
        : m_khz(static_cast<size_t>(*std::max_element(cpus.begin(), cpus.end())) + 1, 0) {
        for (int cpu : cpus)
            m_khz[static_cast<size_t>(cpu)] = read_cpu_u64(dir, cpu, "/cpufreq/cpuinfo_max_freq");
    }
    khz of(int cpu) const { return m_khz[static_cast<size_t>(cpu)]; }
    khz highest(const std::vector<int>& cpus) const {
        khz high = 0;
        for (int cpu : cpus)
            high = std::max(high, of(cpu));
        return high;
    }

private:
    std::vector<khz> m_khz;
};

// CPUs of one core type, ascending.
struct CoreType {
    std::vector<int> cpus;
    uint64_t rank = 0; // higher performs better; equal ranks keep their order
};

// The core types of a hybrid processor in their order for equal ranks, and the CPUs
// that belong to none (offline ones, for example), which join the last cluster.
struct CoreTypes {
    std::vector<CoreType> types;
    std::vector<int> rest;
};

CpuCluster make_cluster(std::string key, int index, int position) {
    CpuCluster cluster;
    cluster.name_key = std::move(key);
    cluster.name_index = index;
    cluster.color_index = position % 4;
    return cluster;
}

std::vector<CpuCluster> single_group(const std::vector<int>& cpus) {
    CpuCluster cluster = make_cluster("CPU", -1, 0);
    cluster.cpu_indices = cpus;
    return {cluster};
}

std::vector<CpuCluster> clusters_of(CoreTypes found) {
    std::vector<CoreType>& types = found.types;
    std::stable_sort(types.begin(), types.end(),
                     [](const CoreType& a, const CoreType& b) { return a.rank > b.rank; });
    static const char* const names2[] = {"Performance", "Efficiency"};
    const bool two = types.size() == 2;
    std::vector<CpuCluster> clusters;
    for (size_t p = 0; p < types.size(); ++p) {
        const int position = static_cast<int>(p);
        CpuCluster cluster =
            make_cluster(two ? names2[p] : "Cluster %d", two ? -1 : position + 1, position);
        cluster.cpu_indices = std::move(types[p].cpus);
        clusters.push_back(std::move(cluster));
    }
    std::vector<int>& last = clusters.back().cpu_indices;
    last.insert(last.end(), found.rest.begin(), found.rest.end());
    std::sort(last.begin(), last.end());
    return clusters;
}

// Every CPU's core-type file, as some kernels publish it; one CPU without it disqualifies
// the method. Equal clocks are ordered by the type strings, byte-wise.
std::optional<CoreTypes> types_from_cpu_type(const std::string& root, const std::vector<int>& cpus,
                                             const MaxClocks& max) {
    std::map<std::string, std::vector<int>> by_type;
    for (int cpu : cpus) {
        std::string type = read_intel_cpu_type(root, cpu);
        if (type.empty())
            return std::nullopt;
        by_type[type].push_back(cpu);
    }
    if (by_type.size() < 2)
        return std::nullopt;
    CoreTypes found;
    for (auto& [type, members] : by_type) {
        const khz rank = max.highest(members);
        found.types.push_back({std::move(members), rank});
    }
    return found;
}

std::optional<std::vector<int>> read_cpu_list(const std::string& root, const char* path) {
    const std::optional<std::string> text = kernel_files::read_text(kernel_files::join(root, path));
    return text ? kernel_files::parse_cpu_list(*text) : std::nullopt;
}

// The performance and efficiency PMU lists of hybrid x86; both must name some CPU.
// Equal clocks leave the performance cores first.
std::optional<CoreTypes> types_from_pmu_lists(const std::string& root, const std::vector<int>& cpus,
                                              const MaxClocks& max) {
    const std::optional<std::vector<int>> performance = read_cpu_list(root, PERFORMANCE_PMU_CPUS);
    const std::optional<std::vector<int>> efficiency = read_cpu_list(root, EFFICIENCY_PMU_CPUS);
    if (!performance || !efficiency)
        return std::nullopt;
    CoreType fast;
    CoreType slow;
    std::vector<int> rest;
    for (int cpu : cpus) {
        if (std::binary_search(performance->begin(), performance->end(), cpu))
            fast.cpus.push_back(cpu);
        else if (std::binary_search(efficiency->begin(), efficiency->end(), cpu))
            slow.cpus.push_back(cpu);
        else
            rest.push_back(cpu);
    }
    if (fast.cpus.empty() || slow.cpus.empty())
        return std::nullopt;
    fast.rank = max.highest(fast.cpus);
    slow.rank = max.highest(slow.cpus);
    return CoreTypes{{std::move(fast), std::move(slow)}, std::move(rest)};
}

// The capacities that arm64 kernels publish per CPU, when they differ. The kernel's
// capacity already weighs the core's design by its clock, so it orders the clusters:
// a little core may be clocked above a big one.
std::optional<CoreTypes> types_from_capacity(const kernel_files::OpenDir& dir,
                                             const std::vector<int>& cpus) {
    // Kernels that publish capacities do so for every CPU, offline ones too; elsewhere
    // one look spares a failed open per CPU.
    if (read_cpu_u64(dir, cpus.front(), "/cpu_capacity") == 0)
        return std::nullopt;
    std::map<uint64_t, std::vector<int>, std::greater<>> by_capacity;
    std::vector<int> rest;
    for (int cpu : cpus) {
        const uint64_t capacity = read_cpu_u64(dir, cpu, "/cpu_capacity");
        if (capacity > 0)
            by_capacity[capacity].push_back(cpu);
        else
            rest.push_back(cpu);
    }
    if (by_capacity.size() < 2)
        return std::nullopt;
    CoreTypes found;
    for (auto& [capacity, members] : by_capacity)
        found.types.push_back({std::move(members), capacity});
    found.rest = std::move(rest);
    return found;
}

bool within_tier(khz f, khz tier) {
    khz difference = f > tier ? f - tier : tier - f;
    // Equal always matches: below 5 kHz a fifth rounds to 0, and the CPU would be lost.
    return difference == 0 || difference < tier / 5;
}

const char* tier_name(size_t tier_count, size_t position) {
    static const char* const names2[] = {"Performance", "Efficiency"};
    static const char* const names3[] = {"Performance", "Balanced", "Efficiency"};
    static const char* const names4[] = {"Performance", "Balanced-H", "Balanced-L", "Efficiency"};
    switch (tier_count) {
    case 2:
        return names2[position];
    case 3:
        return names3[position];
    case 4:
        return names4[position];
    default:
        return "Cluster %d";
    }
}

std::vector<CpuCluster> detect_by_frequency(const std::vector<int>& cpus, const MaxClocks& max) {
    // A tier keeps the value that created it, so later CPUs cannot drag it.
    std::vector<khz> tiers;
    for (int cpu : cpus) {
        const khz f = max.of(cpu);
        if (f == 0)
            continue;
        auto match = std::find_if(tiers.begin(), tiers.end(),
                                  [f](khz tier) { return within_tier(f, tier); });
        if (match == tiers.end())
            tiers.push_back(f);
    }
    if (tiers.size() <= 1)
        return single_group(cpus);
    std::sort(tiers.begin(), tiers.end(), std::greater<>());

    std::vector<CpuCluster> clusters;
    for (size_t t = 0; t < tiers.size(); ++t) {
        int position = static_cast<int>(t);
        bool numbered = tiers.size() >= 5;
        clusters.push_back(
            make_cluster(tier_name(tiers.size(), t), numbered ? position + 1 : -1, position));
    }

    // From the highest tier down: a CPU may land above the tier it created.
    for (int cpu : cpus) {
        const khz f = max.of(cpu);
        if (f == 0) {
            clusters.back().cpu_indices.push_back(cpu);
            continue;
        }
        for (size_t t = 0; t < tiers.size(); ++t) {
            if (within_tier(f, tiers[t])) {
                clusters[t].cpu_indices.push_back(cpu);
                break;
            }
        }
    }

    // Names and colours stay as created, so a colour keeps meaning the same tier.
    std::erase_if(clusters, [](const CpuCluster& c) { return c.cpu_indices.empty(); });
    if (clusters.empty())
        return single_group(cpus);
    return clusters;
}

} // namespace

std::string CpuCluster::display_name() const {
    if (name_index >= 0)
        return I18n::instance().trf(name_key.c_str(), name_index);
    return I18n::instance().tr(name_key.c_str());
}

std::vector<CpuCluster> CpuTopology::detect(const std::vector<int>& cpus, const std::string& root) {
    if (cpus.empty())
        return {};
    const kernel_files::OpenDir dir(kernel_files::join(root, kernel_files::CPU_DIR));
    const MaxClocks max(dir, cpus);

    std::optional<CoreTypes> types = types_from_cpu_type(root, cpus, max);
    if (!types)
        types = types_from_pmu_lists(root, cpus, max);
    if (!types)
        types = types_from_capacity(dir, cpus);
    std::vector<CpuCluster> clusters =
        types ? clusters_of(std::move(*types)) : detect_by_frequency(cpus, max);
    // The header shows how fast the cluster's fastest CPU can go.
    for (CpuCluster& cluster : clusters)
        cluster.max_freq_mhz = static_cast<double>(max.highest(cluster.cpu_indices)) / 1000.0;
    return clusters;
}
