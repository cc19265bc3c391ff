#pragma once

#include "machine/kernel_files.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Per-CPU clocks, package power and throttle counters.
namespace metrics {

constexpr const char* RAPL_ENERGY_PATH = "/sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj";
constexpr const char* CUR_FREQ_TAIL = "/cpufreq/scaling_cur_freq";
constexpr const char* MAX_FREQ_TAIL = "/cpufreq/cpuinfo_max_freq";
constexpr const char* THROTTLE_TAIL = "/thermal_throttle/core_throttle_count";

// root + "/sys/devices/system/cpu/cpu" + cpu + tail.
std::string cpu_file(const std::string& root, int cpu, const char* tail);

// Per-CPU lists are indexed by the kernel's CPU number, so a value always reaches the
// card of its own CPU; cpus lists the numbers to read, ascending, and the lists have
// one entry more than the highest of them.

// One file of each CPU in cpus, held open between passes; entry i belongs to cpus[i].
kernel_files::HeldFiles held_cpu_files(const std::string& root, const std::vector<int>& cpus,
                                       const char* tail);

// Current clocks in MHz from the CUR_FREQ_TAIL files held for cpus, -1.0 for a CPU without
// a readable file (an offline CPU, or a number the kernel does not use); empty when no CPU
// has one.
std::vector<double> read_current_clocks(kernel_files::HeldFiles& files,
                                        const std::vector<int>& cpus);

// Maximum clocks in MHz, 0.0 for a CPU without a readable file; empty without CPUs.
std::vector<double> read_max_clocks(const std::string& root, const std::vector<int>& cpus);

// Thermal throttle event counters from the THROTTLE_TAIL files held for cpus, -1 for a CPU
// without a readable one.
std::vector<int64_t> read_throttle_counts(kernel_files::HeldFiles& files,
                                          const std::vector<int>& cpus);

// The CPUs (the lists' indices) whose counters rose since the previous reading. A CPU is
// compared only with its own last value, and one whose counter has just appeared is not
// compared at all.
std::vector<int> throttled_cpus(const std::vector<int64_t>& prev, const std::vector<int64_t>& curr);

// Below its limit by at most this much, a processor without throttle counters counts as
// throttling.
constexpr double THROTTLE_MARGIN_C = 3.0;

// Throttling: where the machine has throttle counters, any CPU of `throttled` (from
// throttled_cpus()), whatever the temperature; else a temperature near its limit (-1.0
// for either: not known).
bool thermal_throttling(bool has_counters, const std::vector<int>& throttled, double temp_c,
                        double limit_c);

// Average watts between two energy readings in microjoules; -1.0 when the counter did
// not advance (wrapped or stood still) or no time passed.
double power_between(uint64_t prev_uj, std::chrono::steady_clock::time_point prev_time,
                     uint64_t curr_uj, std::chrono::steady_clock::time_point now);

} // namespace metrics
