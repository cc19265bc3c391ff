#include "machine/cpu_topology.h"

#include "machine/kernel_files.h"
#include "machine/system_metrics_arm_cores.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

using khz = uint64_t;

constexpr const char* MAX_FREQ_TAIL = "/cpufreq/cpuinfo_max_freq";
constexpr const char* CAPACITY_TAIL = "/cpu_capacity";
// The kernel's lists of performance and efficiency cores on hybrid x86 processors.
constexpr const char* PERFORMANCE_PMU_CPUS = "/sys/devices/cpu_core/cpus";
constexpr const char* EFFICIENCY_PMU_CPUS = "/sys/devices/cpu_atom/cpus";
constexpr std::string_view NUMBERED = "Cluster %d";

std::string cpu_type_path(const std::string& root, int cpu) {
    return kernel_files::join(root, "/sys/bus/cpu/devices/cpu" + std::to_string(cpu) + "/cpu_type");
}

// One number from "cpu" N tail below /sys/devices/system/cpu; 0 on any failure. A
// minus sign or text gives 0, not a huge value.
uint64_t read_cpu_u64(const kernel_files::OpenDir& cpus, int cpu, const char* tail) {
    const std::optional<std::string> text =
        cpus.read_small_file("cpu" + std::to_string(cpu) + tail);
    return text ? kernel_files::parse_u64(*text).value_or(0) : 0;
}

// Only the end is trimmed: a blank in front would be part of what the kernel wrote.
std::string read_intel_cpu_type(const std::string& root, int cpu) {
    const std::string line = kernel_files::read_first_line(cpu_type_path(root, cpu)).value_or("");
    return std::string(kernel_files::trim_end(line));
}

// One number per CPU (its maximum clock or its capacity), indexed by CPU number; 0
// where unreadable.
class PerCpuValues {
public:
    PerCpuValues(const kernel_files::OpenDir& dir, const std::vector<int>& cpus, const char* tail)
        : m_values(static_cast<size_t>(*std::max_element(cpus.begin(), cpus.end())) + 1, 0) {
        for (int cpu : cpus)
            m_values[static_cast<size_t>(cpu)] = read_cpu_u64(dir, cpu, tail);
    }
    // Values known already, indexed by CPU number; a CPU past their end has none.
    PerCpuValues(const std::vector<int>& cpus, const std::vector<uint64_t>& known)
        : m_values(static_cast<size_t>(*std::max_element(cpus.begin(), cpus.end())) + 1, 0) {
        for (int cpu : cpus)
            if (static_cast<size_t>(cpu) < known.size())
                m_values[static_cast<size_t>(cpu)] = known[static_cast<size_t>(cpu)];
    }
    uint64_t of(int cpu) const { return m_values[static_cast<size_t>(cpu)]; }
    uint64_t highest(const std::vector<int>& cpus) const {
        uint64_t high = 0;
        for (int cpu : cpus)
            high = std::max(high, of(cpu));
        return high;
    }

private:
    std::vector<uint64_t> m_values;
};

// Higher performs better: by capacity, then by the core's size where the table of ARM
// cores knows every type of the machine, then by the highest clock.
using Rank = std::tuple<uint64_t, int, khz>;

// CPUs of one core type, ascending.
struct CoreType {
    std::vector<int> cpus;
    Rank rank{}; // equal ranks keep their order
};

// The core types of a hybrid processor in their order for equal ranks, and the CPUs
// that belong to none (offline ones, for example), which join the last cluster.
struct CoreTypes {
    std::vector<CoreType> types;
    std::vector<int> rest;
};

// The name key of the cluster at position of count.
using NameOf = const char* (*)(size_t count, size_t position);

const char* tier_name(size_t count, size_t position) {
    static const char* const names2[] = {"Performance", "Efficiency"};
    static const char* const names3[] = {"Performance", "Balanced", "Efficiency"};
    static const char* const names4[] = {"Performance", "Balanced-H", "Balanced-L", "Efficiency"};
    switch (count) {
    case 2:
        return names2[position];
    case 3:
        return names3[position];
    case 4:
        return names4[position];
    default:
        return NUMBERED.data();
    }
}

// Two x86 core types are performance and efficiency cores; more are only numbered.
const char* hybrid_name(size_t count, size_t position) {
    return count == 2 ? tier_name(count, position) : NUMBERED.data();
}

CpuCluster make_cluster(std::string key, int index, int position) {
    CpuCluster cluster;
    cluster.name_key = std::move(key);
    cluster.name_index = index;
    cluster.color_index = position % COLOUR_GROUPS;
    return cluster;
}

CpuCluster named_cluster(NameOf name_of, size_t count, size_t position) {
    const std::string_view key = name_of(count, position);
    const int p = static_cast<int>(position);
    return make_cluster(std::string(key), key == NUMBERED ? p + 1 : -1, p);
}

std::vector<CpuCluster> single_group(const std::vector<int>& cpus) {
    CpuCluster cluster = make_cluster("CPU", -1, 0);
    cluster.cpu_indices = cpus;
    return {cluster};
}

std::vector<CpuCluster> clusters_of(CoreTypes found, NameOf name_of) {
    std::vector<CoreType>& types = found.types;
    std::stable_sort(types.begin(), types.end(),
                     [](const CoreType& a, const CoreType& b) { return a.rank > b.rank; });
    std::vector<CpuCluster> clusters;
    for (size_t p = 0; p < types.size(); ++p) {
        CpuCluster cluster = named_cluster(name_of, types.size(), p);
        cluster.cpu_indices = std::move(types[p].cpus);
        clusters.push_back(std::move(cluster));
    }
    std::vector<int>& last = clusters.back().cpu_indices;
    last.insert(last.end(), found.rest.begin(), found.rest.end());
    std::sort(last.begin(), last.end());
    return clusters;
}

Rank clock_rank(khz clock) {
    return {0, 0, clock};
}

// Every CPU's core-type file, as some kernels publish it; one CPU without it disqualifies
// the method. Equal clocks are ordered by the type strings, byte-wise.
std::optional<CoreTypes> types_from_cpu_type(const std::string& root, const std::vector<int>& cpus,
                                             const PerCpuValues& max) {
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
        const Rank rank = clock_rank(max.highest(members));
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
                                              const PerCpuValues& max) {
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
    fast.rank = clock_rank(max.highest(fast.cpus));
    slow.rank = clock_rank(max.highest(slow.cpus));
    return CoreTypes{{std::move(fast), std::move(slow)}, std::move(rest)};
}

// The ARM parts of the CPUs as their core types, when there are two or more. The
// kernel's capacity already weighs the core's design by its clock, so it ranks first: a
// little core may be clocked above a big one. Firmware that gives no capacities leaves
// 1024 on every CPU; the core table's sizes then rank known parts before the clocks do.
std::optional<CoreTypes> types_from_parts(const std::vector<std::optional<metrics::ArmPart>>& parts,
                                          const std::vector<int>& cpus,
                                          const PerCpuValues& capacities, const PerCpuValues& max) {
    std::map<metrics::ArmPart, std::vector<int>> by_part;
    CoreTypes found;
    for (size_t i = 0; i < cpus.size(); ++i) {
        if (parts[i])
            by_part[*parts[i]].push_back(cpus[i]);
        else
            found.rest.push_back(cpus[i]);
    }
    if (by_part.size() < 2)
        return std::nullopt;
    const auto core_of = [](const metrics::ArmPart& p) {
        return metrics::find_arm_core(p.implementer, p.part);
    };
    const bool all_known = std::all_of(by_part.begin(), by_part.end(),
                                       [&](const auto& entry) { return core_of(entry.first); });
    for (auto& [part, members] : by_part) {
        const int size = all_known ? static_cast<int>(core_of(part)->size) : 0;
        const Rank rank{capacities.highest(members), size, max.highest(members)};
        found.types.push_back({std::move(members), rank});
    }
    return found;
}

bool within_tier(uint64_t value, uint64_t tier) {
    uint64_t difference = value > tier ? value - tier : tier - value;
    // Equal always matches: below 5 a fifth rounds to 0, and the CPU would be lost.
    return difference == 0 || difference < tier / 5;
}

// Groups of CPUs whose values lie within a fifth of each other, highest first; a CPU
// without a value joins the lowest. Nothing when the values make fewer than two tiers.
std::optional<std::vector<CpuCluster>> tiers_of(const std::vector<int>& cpus,
                                                const PerCpuValues& values) {
    // A tier keeps the value that created it, so later CPUs cannot drag it.
    std::vector<uint64_t> tiers;
    for (int cpu : cpus) {
        const uint64_t value = values.of(cpu);
        if (value == 0)
            continue;
        auto match = std::find_if(tiers.begin(), tiers.end(),
                                  [value](uint64_t tier) { return within_tier(value, tier); });
        if (match == tiers.end())
            tiers.push_back(value);
    }
    if (tiers.size() <= 1)
        return std::nullopt;
    std::sort(tiers.begin(), tiers.end(), std::greater<>());

    std::vector<CpuCluster> clusters;
    for (size_t t = 0; t < tiers.size(); ++t)
        clusters.push_back(named_cluster(tier_name, tiers.size(), t));

    // From the highest tier down: a CPU may land above the tier it created.
    for (int cpu : cpus) {
        const uint64_t value = values.of(cpu);
        if (value == 0) {
            clusters.back().cpu_indices.push_back(cpu);
            continue;
        }
        for (size_t t = 0; t < tiers.size(); ++t) {
            if (within_tier(value, tiers[t])) {
                clusters[t].cpu_indices.push_back(cpu);
                break;
            }
        }
    }

    // Names and colours stay as created, so a colour keeps meaning the same tier.
    std::erase_if(clusters, [](const CpuCluster& c) { return c.cpu_indices.empty(); });
    return clusters;
}

// arm64: the CPUs' core types, else tiers of their capacities when all are of one type.
std::optional<std::vector<CpuCluster>> detect_arm(const kernel_files::OpenDir& dir,
                                                  const std::string& root,
                                                  const std::vector<int>& cpus,
                                                  const PerCpuValues& max) {
    // Kernels that publish capacities do so for every CPU, offline ones too; elsewhere
    // one look spares a failed open per CPU.
    if (read_cpu_u64(dir, cpus.front(), CAPACITY_TAIL) == 0)
        return std::nullopt;
    const PerCpuValues capacities(dir, cpus, CAPACITY_TAIL);
    std::optional<CoreTypes> types =
        types_from_parts(metrics::read_arm_parts(dir, root, cpus), cpus, capacities, max);
    if (types)
        return clusters_of(std::move(*types), tier_name);
    return tiers_of(cpus, capacities);
}

// The clusters found, else tiers of maximum clock, else one group; each with its highest clock.
std::vector<CpuCluster> by_clock(const std::vector<int>& cpus, const PerCpuValues& max,
                                 std::optional<std::vector<CpuCluster>> found) {
    if (!found)
        found = tiers_of(cpus, max);
    std::vector<CpuCluster> clusters = found ? std::move(*found) : single_group(cpus);
    // The header shows how fast the cluster's fastest CPU can go.
    for (CpuCluster& cluster : clusters)
        cluster.max_freq_mhz = static_cast<double>(max.highest(cluster.cpu_indices)) / 1000.0;
    return clusters;
}

} // namespace

std::vector<CpuCluster> CpuTopology::detect(const std::vector<int>& cpus, const std::string& root) {
    if (cpus.empty())
        return {};
    const kernel_files::OpenDir dir(kernel_files::join(root, kernel_files::CPU_DIR));
    const PerCpuValues max(dir, cpus, MAX_FREQ_TAIL);

    std::optional<CoreTypes> types = types_from_cpu_type(root, cpus, max);
    if (!types)
        types = types_from_pmu_lists(root, cpus, max);
    std::optional<std::vector<CpuCluster>> found =
        types ? clusters_of(std::move(*types), hybrid_name) : detect_arm(dir, root, cpus, max);
    return by_clock(cpus, max, std::move(found));
}

std::vector<CpuCluster> CpuTopology::from_max_clocks(const std::vector<int>& cpus,
                                                     const std::vector<double>& max_mhz) {
    if (cpus.empty())
        return {};
    std::vector<uint64_t> max_khz;
    for (double mhz : max_mhz)
        max_khz.push_back(mhz > 0 ? static_cast<uint64_t>(mhz * 1000.0 + 0.5) : 0);
    return by_clock(cpus, PerCpuValues(cpus, max_khz), std::nullopt);
}
