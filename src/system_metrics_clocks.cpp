/*
 * Reads per-CPU numbers from sysfs below a given root and turns two energy readings into watts.
 * The three readers open the CPU directory once and fetch each file relative to it. They differ in
 * what an unreadable file means: it ends the current clocks, becomes 0.0 among the maxima and is
 * skipped in the throttle sum.
 */
#include "system_metrics_clocks.h"

#include "kernel_files.h"

#include <limits>
#include <optional>

namespace metrics {

std::string cpu_file(const std::string& root, int cpu, const char* tail) {
    return kernel_files::join(root, CPU_DIR) + "/cpu" + std::to_string(cpu) + tail;
}

namespace {

// "cpu" N tail, relative to /sys/devices/system/cpu.
std::string relative_cpu_file(int cpu, const char* tail) {
    return "cpu" + std::to_string(cpu) + tail;
}

// The parser passed in fixes T. An unreadable file and unparsable text both come back empty, so
// callers cannot tell them apart.
template <class T>
std::optional<T> read_cpu_number(const kernel_files::OpenDir& cpus, int cpu, const char* tail,
                                 std::optional<T> (*parse)(std::string_view)) {
    const std::optional<std::string> text = cpus.read_small_file(relative_cpu_file(cpu, tail));
    return text ? parse(*text) : std::nullopt;
}

} // namespace

std::vector<double> read_current_clocks(const std::string& root) {
    const kernel_files::OpenDir cpus(kernel_files::join(root, CPU_DIR));
    std::vector<double> mhz;
    for (int cpu = 0;; ++cpu) {
        const std::optional<uint64_t> khz =
            read_cpu_number(cpus, cpu, CUR_FREQ_TAIL, kernel_files::parse_u64);
        // Stopping at the first gap keeps each index equal to its CPU number.
        if (!khz)
            break;
        mhz.push_back(static_cast<double>(*khz) / 1000.0);
    }
    return mhz;
}

std::vector<double> read_max_clocks(const std::string& root, int core_count) {
    std::vector<double> mhz;
    // Also keeps a negative count from becoming a huge size in reserve().
    if (core_count <= 0)
        return mhz;
    const kernel_files::OpenDir cpus(kernel_files::join(root, CPU_DIR));
    mhz.reserve(static_cast<size_t>(core_count));
    for (int cpu = 0; cpu < core_count; ++cpu) {
        const std::optional<uint64_t> khz =
            read_cpu_number(cpus, cpu, MAX_FREQ_TAIL, kernel_files::parse_u64);
        // The files hold kHz: 3400000 becomes 3400.0 MHz.
        mhz.push_back(khz ? static_cast<double>(*khz) / 1000.0 : 0.0);
    }
    return mhz;
}

int64_t sum_throttle_counts(const std::string& root, int core_count) {
    const kernel_files::OpenDir cpus(kernel_files::join(root, CPU_DIR));
    int64_t sum = 0;
    for (int cpu = 0; cpu < core_count; ++cpu) {
        const std::optional<int64_t> count =
            read_cpu_number(cpus, cpu, THROTTLE_TAIL, kernel_files::parse_i64);
        if (!count)
            continue;
        // On overflow the sum holds a wrapped value, so it is replaced. Overflow needs both terms
        // to have the same sign, so the sign of count picks the limit.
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
    // Must precede the unsigned subtraction, which would wrap to a huge value if the counter had
    // gone back.
    if (dt <= 0.0 || curr_uj <= prev_uj)
        return -1.0;
    // A rise of 5000000 microjoules is 5 J; over 0.5 s that makes 10 W.
    const double energy_j = static_cast<double>(curr_uj - prev_uj) / 1e6;
    return energy_j / dt;
}

} // namespace metrics
