/*
 * Sorts a machine's logical CPUs into named, coloured groups of similar speed by reading files
 * under a root directory. CpuTopology::detect first tries the cpu_type text of each CPU and, when
 * that gives no result, compares maximum clock rates; if those do not separate the CPUs either,
 * one group holds them all. Both routes build their groups with make_cluster, fastest first, and
 * CPU numbers ascend within a group. Names are kept as keys and become display text only in
 * CpuCluster::display_name.
 */
#include "cpu_topology.h"

#include "i18n.h"
#include "kernel_files.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace {

using khz = uint64_t;

std::string cpu_type_path(const std::string& root, int cpu) {
    return kernel_files::join(root, "/sys/bus/cpu/devices/cpu" + std::to_string(cpu) + "/cpu_type");
}

std::string max_freq_path(const std::string& root, int cpu) {
    return kernel_files::join(root, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) +
                                        "/cpufreq/cpuinfo_max_freq");
}

// The same reading as the metrics service's: a minus sign or text gives 0, not a huge clock.
khz read_max_freq_khz(const std::string& root, int cpu) {
    return kernel_files::read_u64_file(max_freq_path(root, cpu)).value_or(0);
}

// A tab stops the trimming on purpose: only the kernel's own padding is removed.
std::string read_intel_cpu_type(const std::string& root, int cpu) {
    // A file that cannot be opened reads as an empty type, which makes detect_intel_hybrid give
    // up.
    std::string type = kernel_files::read_first_line(cpu_type_path(root, cpu)).value_or("");
    while (!type.empty() && (type.back() == ' ' || type.back() == '\n' || type.back() == '\r'))
        type.pop_back();
    return type;
}

// The margin is a fifth of the tier, not of f, so the argument order matters: 4100000 fits tier
// 5000000 (900000 < 1000000), but 5000000 does not fit tier 4100000 (900000 >= 820000).
// Subtracting the smaller from the larger keeps the unsigned result from wrapping.
bool within_tier(khz f, khz tier) {
    khz difference = f > tier ? f - tier : tier - f;
    return difference < tier / 5;
}

// An index of -1 means a name without a number. Colours repeat after four positions, so position 4
// gets colour 0 again; 4800000 kHz becomes 4800.0 MHz.
CpuCluster make_cluster(std::string key, int index, int position, khz max_khz) {
    CpuCluster cluster;
    cluster.name_key = std::move(key);
    cluster.name_index = index;
    cluster.color_index = position % 4;
    cluster.max_freq_mhz = static_cast<double>(max_khz) / 1000.0;
    return cluster;
}

std::vector<CpuCluster> single_group(int cpu_count, const std::vector<khz>& max_freqs) {
    // max_element returns end() for an empty list, which must not be dereferenced.
    khz highest = max_freqs.empty() ? 0 : *std::max_element(max_freqs.begin(), max_freqs.end());
    CpuCluster cluster = make_cluster("CPU", -1, 0, highest);
    for (int cpu = 0; cpu < cpu_count; ++cpu)
        cluster.cpu_indices.push_back(cpu);
    return {cluster};
}

std::vector<CpuCluster> detect_intel_hybrid(const std::string& root, int cpu_count) {
    std::map<std::string, std::vector<int>> by_type;
    for (int cpu = 0; cpu < cpu_count; ++cpu) {
        std::string type = read_intel_cpu_type(root, cpu);
        // One CPU without a type rejects the whole method, because a partial answer would leave
        // that CPU in no group.
        if (type.empty())
            return {};
        by_type[type].push_back(cpu);
    }
    if (by_type.size() < 2)
        return {};

    std::vector<std::pair<khz, const std::string*>> sorted_types;
    for (const auto& [type, cpus] : by_type) {
        khz group_max_freq = 0;
        for (int cpu : cpus)
            group_max_freq = std::max(group_max_freq, read_max_freq_khz(root, cpu));
        sorted_types.emplace_back(group_max_freq, &type);
    }
    // Types with equal clocks, such as all 0 without cpufreq, keep the map's order by type text.
    std::stable_sort(sorted_types.begin(), sorted_types.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    static const char* const names2[] = {"Performance", "Efficiency"};
    std::vector<CpuCluster> clusters;
    for (size_t p = 0; p < sorted_types.size(); ++p) {
        int position = static_cast<int>(p);
        bool two = sorted_types.size() == 2;
        CpuCluster cluster = make_cluster(two ? names2[p] : "Cluster %d", two ? -1 : position + 1,
                                          position, sorted_types[p].first);
        // Filled in CPU order, so already ascending.
        cluster.cpu_indices = by_type[*sorted_types[p].second];
        clusters.push_back(std::move(cluster));
    }
    return clusters;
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

std::vector<CpuCluster> detect_by_frequency(const std::string& root, int cpu_count) {
    std::vector<khz> max_freqs;
    max_freqs.reserve(static_cast<size_t>(cpu_count));
    for (int cpu = 0; cpu < cpu_count; ++cpu)
        max_freqs.push_back(read_max_freq_khz(root, cpu));
    bool has_cpufreq = std::any_of(max_freqs.begin(), max_freqs.end(), [](khz f) { return f; });
    if (!has_cpufreq)
        return single_group(cpu_count, max_freqs);

    // A tier keeps the value that created it, so later CPUs cannot drag it.
    std::vector<khz> tiers;
    // Clocks of 5000000, 4900000 and 3800000 give two tiers: 4900000 joins the first (100000 <
    // 1000000), while 3800000 is 1200000 away and starts its own.
    for (khz f : max_freqs) {
        if (f == 0)
            continue;
        auto match = std::find_if(tiers.begin(), tiers.end(),
                                  [f](khz tier) { return within_tier(f, tier); });
        if (match == tiers.end())
            tiers.push_back(f);
    }
    std::sort(tiers.begin(), tiers.end(), std::greater<>());
    if (tiers.size() == 1)
        return single_group(cpu_count, max_freqs);

    std::vector<CpuCluster> clusters;
    for (size_t t = 0; t < tiers.size(); ++t) {
        int position = static_cast<int>(t);
        bool numbered = tiers.size() >= 5;
        clusters.push_back(make_cluster(tier_name(tiers.size(), t), numbered ? position + 1 : -1,
                                        position, tiers[t]));
    }

    // From the highest tier down: a CPU may land above the tier it created.
    for (int cpu = 0; cpu < cpu_count; ++cpu) {
        // With CPUs at 4100000 and then 5000000 both values become tiers, yet the first CPU goes
        // to the 5000000 group here, as 900000 < 1000000. The 4100000 group stays empty and is
        // erased below.
        khz f = max_freqs[static_cast<size_t>(cpu)];
        // A CPU with an unknown clock joins the slowest group, so that it is still listed.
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
    // A tier under 5 kHz has a margin of 0 and does not match even its own value, so all groups
    // can end up empty.
    if (clusters.empty())
        return single_group(cpu_count, max_freqs);
    return clusters;
}

} // namespace

std::string CpuCluster::display_name() const {
    if (name_index >= 0)
        return I18n::instance().trf(name_key.c_str(), name_index);
    return I18n::instance().tr(name_key.c_str());
}

std::vector<CpuCluster> CpuTopology::detect(int cpu_count, const std::string& root) {
    if (cpu_count <= 0)
        return {};
    std::vector<CpuCluster> clusters = detect_intel_hybrid(root, cpu_count);
    if (!clusters.empty())
        return clusters;
    return detect_by_frequency(root, cpu_count);
}
