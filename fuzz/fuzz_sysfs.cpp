// The sysfs tree readers: topology and cluster detection (with the ARM parts of midr_el1
// and /proc/cpuinfo), hwmon and thermal names and trip points, clocks, throttle counters
// and energy counters, fed through a fixture root written from the input (see fixture_tree.h
// for its form).
#include "fixture_tree.h"
#include "fuzz_check.h"
#include "look/cluster_name.h"
#include "look/i18n.h"
#include "machine/cpu_topology.h"
#include "machine/kernel_files.h"
#include "machine/system_metrics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

namespace {

const ScratchDir& root() {
    static const ScratchDir dir("sysfs");
    return dir;
}

void check_clusters(const std::vector<CpuCluster>& clusters, const std::vector<int>& cpus) {
    fuzz_check(!cpus.empty() || clusters.empty(), "no CPUs, no clusters");
    std::set<int> seen;
    // Their order is not checked: arm64 capacities rank a little core above a big one
    // even when the little one is clocked higher.
    for (const CpuCluster& c : clusters) {
        fuzz_check(!c.cpu_indices.empty(), "no cluster is empty");
        fuzz_check(c.color_index >= 0 && c.color_index < 4, "one of the four colour slots");
        fuzz_check(std::is_sorted(c.cpu_indices.begin(), c.cpu_indices.end()),
                   "a cluster's CPUs are ascending");
        for (int cpu : c.cpu_indices) {
            fuzz_check(std::binary_search(cpus.begin(), cpus.end(), cpu),
                       "only CPUs that exist are listed");
            fuzz_check(seen.insert(cpu).second, "a CPU is listed in at most one cluster");
        }
        fuzz_check(!cluster_name(c, I18n::instance()).empty(), "every cluster has a name");
    }
    fuzz_check(seen.size() == cpus.size(), "every CPU has its card in a cluster");
}

void check_metrics(SystemMetrics& metrics) {
    const std::vector<int> cpus = metrics.get_cpu_numbers();
    fuzz_check(std::adjacent_find(cpus.begin(), cpus.end(), std::greater_equal<>()) == cpus.end(),
               "CPU numbers ascend, each once");
    fuzz_check(cpus.empty() || (cpus.front() >= 0 && cpus.back() <= kernel_files::MAX_CPU_NUMBER),
               "CPU numbers lie within the kernel's limit");
    // The per-CPU lists are indexed by CPU number.
    const size_t slots = cpus.empty() ? 0 : static_cast<size_t>(cpus.back()) + 1;
    fuzz_check(metrics.get_core_count() >= 0 && metrics.get_physical_core_count() >= 0,
               "counts are never negative");
    const double limit = metrics.get_temp_limit();
    fuzz_check(limit == 95.0 || (limit > 40.0 && limit < 130.0), "the limit is plausible");
    fuzz_check(metrics.get_max_frequencies().size() == slots, "a maximum clock per CPU number");
    metrics.sample_once();
    const std::vector<double> clocks = metrics.get_frequencies();
    fuzz_check(clocks.empty() || clocks.size() == slots, "a clock per CPU number, or none");
    for (double mhz : clocks)
        fuzz_check(mhz >= 0.0 || mhz == -1.0, "clocks are positive or not available");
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
    const std::vector<int> cpus = metrics.get_cpu_numbers();
    check_clusters(CpuTopology::detect(cpus, root().path()), cpus);
    return 0;
}
