// The sysfs tree readers: topology and cluster detection, hwmon and thermal names and
// trip points, clocks, throttle counters and energy counters, fed through a fixture root
// written from the input (see fixture_tree.h for its form).
#include "cpu_topology.h"
#include "fixture_tree.h"
#include "fuzz_check.h"
#include "system_metrics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace {

const ScratchDir& root() {
    static const ScratchDir dir("sysfs");
    return dir;
}

void check_clusters(const std::vector<CpuCluster>& clusters, int cpu_count) {
    fuzz_check(cpu_count > 0 || clusters.empty(), "no CPUs, no clusters");
    std::set<int> seen;
    for (size_t i = 0; i < clusters.size(); ++i) {
        const CpuCluster& c = clusters[i];
        fuzz_check(!c.cpu_indices.empty(), "no cluster is empty");
        fuzz_check(c.color_index >= 0 && c.color_index < 4, "one of the four colour slots");
        fuzz_check(std::is_sorted(c.cpu_indices.begin(), c.cpu_indices.end()),
                   "a cluster's CPUs are ascending");
        fuzz_check(i == 0 || clusters[i - 1].max_freq_mhz >= c.max_freq_mhz,
                   "clusters stand in descending order of their clock");
        for (int cpu : c.cpu_indices) {
            fuzz_check(cpu >= 0 && cpu < cpu_count, "only CPUs that exist are listed");
            fuzz_check(seen.insert(cpu).second, "a CPU is listed in at most one cluster");
        }
        fuzz_check(!c.display_name().empty(), "every cluster has a name");
    }
    fuzz_check(seen.size() == static_cast<size_t>(std::max(cpu_count, 0)),
               "every CPU has its card in a cluster");
}

void check_metrics(SystemMetrics& metrics) {
    fuzz_check(metrics.get_core_count() >= 0 && metrics.get_physical_core_count() >= 0,
               "counts are never negative");
    const double limit = metrics.get_temp_limit();
    fuzz_check(limit == 95.0 || (limit > 40.0 && limit < 130.0), "the limit is plausible");
    fuzz_check(metrics.get_max_frequencies().size() ==
                   static_cast<size_t>(metrics.get_core_count()),
               "one maximum clock per CPU");
    metrics.sample_once();
    for (double mhz : metrics.get_frequencies())
        fuzz_check(mhz >= 0.0, "clocks are never negative");
    const double power = metrics.get_power();
    fuzz_check(power == -1.0 || power > 0.0, "power is positive or not available");
    const double used = metrics.get_memory_used_gb();
    const double total = metrics.get_memory_total_gb();
    fuzz_check((used == -1.0 && total == -1.0) || (total > 0.0 && used >= 0.0 && used <= total),
               "memory figures are consistent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fixture_tree::write(root(), std::string_view(reinterpret_cast<const char*>(data), size));
    SystemMetrics metrics(root().path());
    check_metrics(metrics);
    const int cpu_count = metrics.get_core_count();
    check_clusters(CpuTopology::detect(cpu_count, root().path()), cpu_count);
    return 0;
}
