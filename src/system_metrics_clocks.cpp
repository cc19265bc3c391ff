#include "system_metrics_clocks.h"

#include "kernel_files.h"
#include "system_metrics_files.h"

#include <limits>
#include <optional>

namespace metrics {

std::string cpu_file(const std::string& root, int cpu, const char* tail) {
    return kernel_files::join(root, CPU_DIR) + "/cpu" + std::to_string(cpu) + tail;
}

std::vector<double> read_current_clocks(const std::string& root) {
    std::vector<double> mhz;
    for (int cpu = 0;; ++cpu) {
        const std::optional<uint64_t> khz = read_u64_file(cpu_file(root, cpu, CUR_FREQ_TAIL));
        if (!khz)
            break;
        mhz.push_back(static_cast<double>(*khz) / 1000.0);
    }
    return mhz;
}

std::vector<double> read_max_clocks(const std::string& root, int core_count) {
    std::vector<double> mhz;
    if (core_count <= 0)
        return mhz;
    mhz.reserve(static_cast<size_t>(core_count));
    for (int cpu = 0; cpu < core_count; ++cpu) {
        const std::optional<uint64_t> khz = read_u64_file(cpu_file(root, cpu, MAX_FREQ_TAIL));
        mhz.push_back(khz ? static_cast<double>(*khz) / 1000.0 : 0.0);
    }
    return mhz;
}

int64_t sum_throttle_counts(const std::string& root, int core_count) {
    int64_t sum = 0;
    for (int cpu = 0; cpu < core_count; ++cpu) {
        const std::optional<int64_t> count = read_i64_file(cpu_file(root, cpu, THROTTLE_TAIL));
        if (!count)
            continue;
        if (__builtin_add_overflow(sum, *count, &sum))
            sum = *count > 0 ? std::numeric_limits<int64_t>::max()
                             : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

double power_between(uint64_t prev_uj, std::chrono::steady_clock::time_point prev_time,
                     uint64_t curr_uj, std::chrono::steady_clock::time_point now) {
    const double dt =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - prev_time).count()) /
        1e9;
    if (dt <= 0.0 || curr_uj <= prev_uj)
        return -1.0;
    const double energy_j = static_cast<double>(curr_uj - prev_uj) / 1e6;
    return energy_j / dt;
}

} // namespace metrics
