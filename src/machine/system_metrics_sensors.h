#pragma once

#include <optional>
#include <string>

// Finding the processor's temperature file and its limit, once at start-up.
namespace metrics {

constexpr double DEFAULT_TEMP_LIMIT_C = 95.0;
constexpr int TRIP_POINTS_PER_ZONE = 16;

// Thermal zone types that report the processor package.
bool is_cpu_zone_type(const std::string& type);
// Hardware monitor drivers of the processor itself (zenpower is the out-of-tree AMD one).
bool is_cpu_monitor_name(const std::string& name);
// The board's ACPI monitor: a stand-in when the processor has none of its own.
bool is_board_monitor_name(const std::string& name);
// Plausible limits only: a zero or a placeholder from firmware is common.
bool is_acceptable_limit(double celsius);

// The chosen temperature file below root, spelled through /sys/class/thermal or
// /sys/class/hwmon; empty when there is none. Thermal zones win over monitors, and the
// processor's own monitors over acpitz.
std::string find_temp_file(const std::string& root);

// The sensor's own _max or _crit, else the first passive or hot trip point of a
// processor thermal zone (is_cpu_zone_type), else DEFAULT_TEMP_LIMIT_C.
double find_temp_limit(const std::string& root, const std::string& temp_path);

// Millidegrees as °C; -1.0 when the file cannot be read.
double read_temperature_c(const std::string& path);

} // namespace metrics
