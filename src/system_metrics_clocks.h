#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Per-CPU clocks, package power and throttle counters.
namespace metrics {

constexpr const char* CPU_DIR = "/sys/devices/system/cpu";
constexpr const char* RAPL_ENERGY_PATH = "/sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj";
constexpr const char* CUR_FREQ_TAIL = "/cpufreq/scaling_cur_freq";
constexpr const char* MAX_FREQ_TAIL = "/cpufreq/cpuinfo_max_freq";
constexpr const char* THROTTLE_TAIL = "/thermal_throttle/core_throttle_count";

// root + "/sys/devices/system/cpu/cpu" + cpu + tail.
std::string cpu_file(const std::string& root, int cpu, const char* tail);

// Current clocks in MHz of CPU 0, 1, ... up to the first one without a readable file.
std::vector<double> read_current_clocks(const std::string& root);

// Exactly core_count maxima in MHz, 0.0 for a CPU without a readable file.
std::vector<double> read_max_clocks(const std::string& root, int core_count);

// Sum of the per-CPU throttle event counters of CPUs 0 to core_count - 1; unreadable
// ones add nothing. Saturates instead of overflowing on absurd counter values.
int64_t sum_throttle_counts(const std::string& root, int core_count);

// Average watts between two energy readings in microjoules; -1.0 when the counter did
// not advance (wrapped or stood still) or no time passed.
double power_between(uint64_t prev_uj, std::chrono::steady_clock::time_point prev_time,
                     uint64_t curr_uj, std::chrono::steady_clock::time_point now);

} // namespace metrics
