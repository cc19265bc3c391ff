/*
 * Chooses the file that gives the processor's temperature, works out the limit that goes with it
 * and converts readings to °C. The path from find_temp_file is meant for both find_temp_limit,
 * which looks for limit files beside it, and read_temperature_c. The searches walk sysfs
 * directories with callbacks that return true to go on and false to stop, leaving their result in
 * a captured variable that stays empty when nothing fits.
 */
#include "machine/system_metrics_sensors.h"

#include "machine/kernel_files.h"

#include <cstdint>

namespace metrics {

namespace {

constexpr const char* THERMAL_DIR = "/sys/class/thermal";
constexpr const char* HWMON_DIR = "/sys/class/hwmon";

// A file that cannot be read becomes "", which none of the type and name tests below accept.
std::string first_line_or_empty(const std::string& path) {
    return kernel_files::read_first_line(path).value_or("");
}

// Positive millidegrees as °C.
std::optional<double> read_milli(const std::string& path) {
    // Zero and negative values count as absent, so 95000 gives 95.0 and 0 gives nothing.
    const std::optional<int64_t> milli = kernel_files::read_i64_file(path);
    if (!milli || *milli <= 0)
        return std::nullopt;
    return static_cast<double>(*milli) / 1000.0;
}

std::string find_thermal_zone(const std::string& root) {
    std::string found;
    kernel_files::for_each_entry(
        kernel_files::join(root, THERMAL_DIR), [&](const std::string&, const std::string& entry) {
            const std::string type_path = entry + "/type";
            const std::string temp_path = entry + "/temp";
            const std::optional<bool> has_type = kernel_files::path_exists(type_path);
            const std::optional<bool> has_temp = kernel_files::path_exists(temp_path);
            // No answer from path_exists is not the same as a no: it ends the walk, while a plain
            // no only skips the entry.
            if (!has_type || !has_temp)
                return false;
            // Entries without a temperature of their own, such as cooling devices, drop out here.
            if (!*has_type || !*has_temp)
                return true;
            if (!is_cpu_zone_type(first_line_or_empty(type_path)))
                return true;
            found = temp_path;
            return false;
        });
    return found;
}

// temp1_input, else the first temp*_input the monitor's directory lists.
std::string find_monitor_input(const std::string& monitor) {
    const std::string t1 = monitor + "/temp1_input";
    if (kernel_files::path_exists(t1).value_or(false))
        return t1;
    std::string found;
    kernel_files::for_each_entry(monitor, [&](const std::string& name, const std::string& entry) {
        // Accepts "temp2_input" but not "temp2_max" or "fan1_input".
        if (!name.starts_with("temp") || name.find("_input") == std::string::npos)
            return true;
        found = entry;
        return false;
    });
    return found;
}

// The first monitor in listing order whose name passes `wanted` and that has an input.
std::string find_hwmon(const std::string& root, bool (*wanted)(const std::string&)) {
    std::string found;
    kernel_files::for_each_entry(
        kernel_files::join(root, HWMON_DIR), [&](const std::string&, const std::string& entry) {
            const std::string name_path = entry + "/name";
            const std::optional<bool> has_name = kernel_files::path_exists(name_path);
            if (!has_name)
                return false;
            if (!*has_name)
                return true;
            if (!wanted(first_line_or_empty(name_path)))
                return true;
            found = find_monitor_input(entry);
            // A wanted monitor without any input does not end the search; a later one may have it.
            return found.empty();
        });
    return found;
}

std::optional<double> sensor_limit(const std::string& temp_path) {
    if (temp_path.empty())
        return std::nullopt;
    // "hwmon0/temp1_input" is cut to "hwmon0/temp1", which leads to "temp1_max" and "temp1_crit".
    // A thermal zone's "temp" has no such ending and is used whole.
    const size_t input = temp_path.rfind("_input");
    const std::string base = input == std::string::npos ? temp_path : temp_path.substr(0, input);
    for (const char* suffix : {"_max", "_crit"}) {
        const std::optional<double> limit = read_milli(base + suffix);
        // An implausible _max gives way to _crit: with 150000 and 100000 in the two files, 150.0
        // is refused and 100.0 returned.
        if (limit && is_acceptable_limit(*limit))
            return limit;
    }
    return std::nullopt;
}

std::optional<double> trip_point_limit(const std::string& root) {
    std::optional<double> found;
    kernel_files::for_each_entry(
        kernel_files::join(root, THERMAL_DIR),
        [&](const std::string& name, const std::string& zone) {
            // The directory also lists cooling devices, which have no trip points.
            if (!name.starts_with("thermal_zone"))
                return true;
            // A board zone's passive trip (often 50 °C) is no limit of the processor.
            if (!is_cpu_zone_type(first_line_or_empty(zone + "/type")))
                return true;
            for (int i = 0; i < TRIP_POINTS_PER_ZONE; ++i) {
                const std::string trip = zone + "/trip_point_" + std::to_string(i);
                const std::string tp = trip + "_type";
                const std::optional<bool> has_type = kernel_files::path_exists(tp);
                if (!has_type)
                    return false;
                // A missing index is skipped rather than taken as the end, so gaps in the
                // numbering do no harm.
                if (!*has_type)
                    continue;
                const std::string type = first_line_or_empty(tp);
                if (type != "passive" && type != "hot")
                    continue;
                const std::optional<double> tv = read_milli(trip + "_temp");
                // A trip of the right type with an implausible temperature is passed over, and the
                // next index or zone is tried.
                if (tv && is_acceptable_limit(*tv)) {
                    found = tv;
                    return false;
                }
            }
            return true;
        });
    return found;
}

} // namespace

bool is_cpu_zone_type(const std::string& type) {
    // The search for "cpu" also admits names such as "cpu0-thermal". "x86_pkg_temp" does not
    // contain it and needs its own test.
    return type == "x86_pkg_temp" || type == "cpu-thermal" || type == "cpu_thermal" ||
           type.find("cpu") != std::string::npos;
}

bool is_cpu_monitor_name(const std::string& name) {
    return name == "k10temp" || name == "zenpower" || name == "coretemp" || name == "cpu_thermal";
}

bool is_board_monitor_name(const std::string& name) {
    return name == "acpitz";
}

bool is_acceptable_limit(double celsius) {
    // Both bounds are excluded: exactly 40.0 or 130.0 is refused.
    return celsius > 40.0 && celsius < 130.0;
}

std::string find_temp_file(const std::string& root) {
    // Each fallback is a separate walk over all monitors, so an acpitz listed ahead of coretemp is
    // not picked before it.
    std::string found = find_thermal_zone(root);
    if (found.empty())
        found = find_hwmon(root, is_cpu_monitor_name);
    // The board's ACPI zone runs far cooler than the processor: only when nothing better exists.
    if (found.empty())
        found = find_hwmon(root, is_board_monitor_name);
    return found;
}

double find_temp_limit(const std::string& root, const std::string& temp_path) {
    // An empty path yields no sensor limit and leads straight to the trip points.
    if (std::optional<double> limit = sensor_limit(temp_path))
        return *limit;
    if (std::optional<double> limit = trip_point_limit(root))
        return *limit;
    return DEFAULT_TEMP_LIMIT_C;
}

double read_temperature_c(const std::string& path) {
    // Unlike read_milli, this lets zero and negative readings through, as they are real
    // temperatures here: -5000 gives -5.0.
    const std::optional<int32_t> milli = kernel_files::read_i32_file(path);
    return milli ? static_cast<double>(*milli) / 1000.0 : -1.0;
}

} // namespace metrics
