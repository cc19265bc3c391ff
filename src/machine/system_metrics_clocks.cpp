/*
 * Turns the kernel's per-CPU text files into lists indexed by CPU number, and works out throttling
 * and power from pairs of readings. Values needed on every pass come through files held open,
 * while the maximum clocks are read once through an opened directory. The functions that compare
 * readings touch no files and keep no state, so the caller stores the previous values.
 */
#include "machine/system_metrics_clocks.h"

#include "machine/kernel_files.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace metrics {

std::string cpu_file(const std::string& root, int cpu, const char* tail) {
    return kernel_files::join(root, kernel_files::CPU_DIR) + "/cpu" + std::to_string(cpu) + tail;
}

namespace {

// "cpu" N tail, relative to /sys/devices/system/cpu.
std::string relative_cpu_file(int cpu, const char* tail) {
    return "cpu" + std::to_string(cpu) + tail;
}

// T follows from the parser passed in. A file that cannot be read and a text that does not parse
// both end as nothing.
template <class T>
std::optional<T> read_cpu_number(const kernel_files::OpenDir& cpus, int cpu, const char* tail,
                                 std::optional<T> (*parse)(std::string_view)) {
    const std::optional<std::string> text = cpus.read_small_file(relative_cpu_file(cpu, tail));
    return text ? parse(*text) : std::nullopt;
}

// The index is the position in the list the files were opened from, not a CPU number.
template <class T>
std::optional<T> read_held_number(kernel_files::HeldFiles& files, size_t index,
                                  std::optional<T> (*parse)(std::string_view)) {
    const std::optional<std::string> text = files.read(index);
    return text ? parse(*text) : std::nullopt;
}

} // namespace

namespace {

// Relies on the ascending order, in which the last number is the highest: 0, 2, 5 gives 6 entries.
// An empty list has no back() to ask, hence the test.
size_t per_cpu_size(const std::vector<int>& cpus) {
    return cpus.empty() ? 0 : static_cast<size_t>(cpus.back()) + 1;
}

} // namespace

// A CPU without the file still gets its path, since leaving it out would shift the later entries
// away from their CPUs.
kernel_files::HeldFiles held_cpu_files(const std::string& root, const std::vector<int>& cpus,
                                       const char* tail) {
    std::vector<std::string> paths;
    paths.reserve(cpus.size());
    for (int cpu : cpus)
        paths.push_back(cpu_file(root, cpu, tail));
    return kernel_files::HeldFiles(std::move(paths));
}

std::vector<double> read_current_clocks(kernel_files::HeldFiles& files,
                                        const std::vector<int>& cpus) {
    std::vector<double> mhz(per_cpu_size(cpus), -1.0);
    bool any = false;
    for (size_t i = 0; i < cpus.size(); ++i) {
        const std::optional<uint64_t> khz = read_held_number(files, i, kernel_files::parse_u64);
        if (!khz)
            continue;
        mhz[static_cast<size_t>(cpus[i])] = static_cast<double>(*khz) / 1000.0;
        any = true;
    }
    // Tells a machine without any readable clock from one with some CPUs offline;
    // throttle_fraction() answers -1.0 for the empty list.
    if (!any)
        mhz.clear();
    return mhz;
}

std::vector<double> read_max_clocks(const std::string& root, const std::vector<int>& cpus) {
    const kernel_files::OpenDir dir(kernel_files::join(root, kernel_files::CPU_DIR));
    // An entry left at 0.0 makes throttle_fraction() pass over that CPU, as it divides only by
    // maxima above zero.
    std::vector<double> mhz(per_cpu_size(cpus), 0.0);
    for (int cpu : cpus) {
        const std::optional<uint64_t> khz =
            read_cpu_number(dir, cpu, MAX_FREQ_TAIL, kernel_files::parse_u64);
        if (khz)
            mhz[static_cast<size_t>(cpu)] = static_cast<double>(*khz) / 1000.0;
    }
    return mhz;
}

std::vector<int64_t> read_throttle_counts(kernel_files::HeldFiles& files,
                                          const std::vector<int>& cpus) {
    std::vector<int64_t> counts(per_cpu_size(cpus), -1);
    for (size_t i = 0; i < cpus.size(); ++i) {
        const std::optional<int64_t> count = read_held_number(files, i, kernel_files::parse_i64);
        // The kernel counts up from 0; a negative value is a damaged file.
        if (count && *count >= 0)
            counts[static_cast<size_t>(cpus[i])] = *count;
    }
    return counts;
}

std::vector<int> throttled_cpus(const std::vector<int64_t>& prev,
                                const std::vector<int64_t>& curr) {
    std::vector<int> rose;
    const size_t n = std::min(prev.size(), curr.size());
    for (size_t cpu = 0; cpu < n; ++cpu) {
        // With 4, -1, 7 before and 5, 3, 7 now, only CPU 0 is listed: CPU 1 had no earlier value
        // and CPU 2 stood still. A counter that fell is not listed either.
        if (prev[cpu] >= 0 && curr[cpu] > prev[cpu])
            rose.push_back(static_cast<int>(cpu));
    }
    return rose;
}

bool thermal_throttling(bool has_counters, const std::vector<int>& throttled, double temp_c,
                        double limit_c) {
    if (has_counters)
        return !throttled.empty();
    // With a limit of 95.0 this holds from 92.0 upwards. The first two tests keep unknown values,
    // marked -1.0, out of the comparison.
    return temp_c >= 0.0 && limit_c > 0.0 && temp_c >= limit_c - THROTTLE_MARGIN_C;
}

double power_between(uint64_t prev_uj, std::chrono::steady_clock::time_point prev_time,
                     uint64_t curr_uj, std::chrono::steady_clock::time_point now) {
    const double dt =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - prev_time).count()) /
        1e9;
    // Has to precede the arithmetic: the unsigned difference would wrap to a huge number, and a dt
    // of zero would be divided by. A rise of 45000000 microjoules in 2 seconds is 45 joules, so
    // 22.5 watts.
    if (dt <= 0.0 || curr_uj <= prev_uj)
        return -1.0;
    const double energy_j = static_cast<double>(curr_uj - prev_uj) / 1e6;
    return energy_j / dt;
}

} // namespace metrics
