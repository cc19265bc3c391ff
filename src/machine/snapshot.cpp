#include "machine/snapshot.h"

#include "machine/system_metrics.h"

#include <algorithm>

bool Snapshot::cpu_offline(int cpu) const {
    if (cores.empty())
        return false;
    return cpu < 0 || static_cast<size_t>(cpu) >= cores.size() ||
           cores[static_cast<size_t>(cpu)].offline;
}

int Snapshot::online_count() const {
    return static_cast<int>(
        std::count_if(cores.begin(), cores.end(), [](const CoreStats& c) { return !c.offline; }));
}

Snapshot take_snapshot(const CPUReader& reader, const SystemMetrics& metrics) {
    Snapshot s;
    s.cores = reader.get_cores();
    s.total = reader.get_total();
    s.total_history = reader.get_total_history();
    s.frequencies = metrics.get_frequencies();
    s.max_frequencies = metrics.get_max_frequencies();
    s.mem_used_gb = metrics.get_memory_used_gb();
    s.mem_total_gb = metrics.get_memory_total_gb();
    s.temperature = metrics.get_temperature();
    s.temp_limit = metrics.get_temp_limit();
    s.power = metrics.get_power();
    s.thermal_throttling = metrics.is_thermal_throttling();
    s.throttled_cpus = metrics.get_throttled_cpus();
    s.cpu_name = metrics.get_cpu_name();
    s.logical_count = metrics.get_core_count();
    s.physical_count = metrics.get_physical_core_count();
    return s;
}

double throttle_fraction(const Snapshot& snapshot) {
    const std::vector<double>& freqs = snapshot.frequencies;
    const std::vector<double>& maxes = snapshot.max_frequencies;
    if (freqs.empty() || maxes.empty())
        return -1.0;
    if (snapshot.cores.empty())
        return 0.0;
    const size_t n = std::min({freqs.size(), maxes.size(), snapshot.cores.size()});
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!(maxes[i] > 0) || !(freqs[i] > 0) || !(snapshot.cores[i].usage >= BUSY_THRESHOLD))
            continue;
        sum += std::clamp(1.0 - freqs[i] / maxes[i], 0.0, 1.0);
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}
