#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Core counts and memory figures.
namespace metrics {

constexpr double KB_PER_GIB = 1048576.0;

struct MemoryFigures {
    double used_gb = -1.0;
    double total_gb = -1.0;
};

// "cpu" followed by a digit: the per-CPU entries of /sys/devices/system/cpu.
bool is_cpu_entry(const std::string& name);
// Used and total memory of a /proc/meminfo text; both -1.0 without a total.
MemoryFigures parse_meminfo(std::string_view meminfo);

int32_t count_cpu_entries(const std::string& root);
int32_t count_physical_cores(const std::string& root);
MemoryFigures read_memory(const std::string& root);

} // namespace metrics
