#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Core counts and memory figures.
namespace metrics {

constexpr double KB_PER_GIB = 1048576.0;

struct MemoryFigures {
    double used_gb = -1.0;
    double total_gb = -1.0;
};

// The CPU number of an entry of /sys/devices/system/cpu ("cpu12"); nothing for the
// other entries (cpufreq, cpuidle, online and the like).
std::optional<int> cpu_entry_number(std::string_view name);
// Used memory is what is not available; both -1.0 without a total.
MemoryFigures memory_figures(uint64_t total_kb, uint64_t available_kb);
// Used and total memory of a /proc/meminfo text; both -1.0 without a total.
MemoryFigures parse_meminfo(std::string_view meminfo);

// The numbers of the CPUs the kernel knows, ascending: its "present" list, or where
// that cannot be read, the CPU entries. Offline CPUs are included; the numbers need
// not run from 0 without gaps.
std::vector<int> read_cpu_numbers(const std::string& root);
// Distinct sets of hardware threads that share a core, among the given CPUs; where no
// CPU has a sibling list, distinct (package, core id) pairs. Offline CPUs have neither.
int32_t count_physical_cores(const std::string& root, const std::vector<int>& cpus);
MemoryFigures read_memory(const std::string& root);

} // namespace metrics
