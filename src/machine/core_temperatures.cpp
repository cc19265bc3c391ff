/*
 * Finds the temperature sensors of single cores and dies and assigns their readings to CPUs.
 * find_core_sensors() walks the hardware monitors and keeps each sensor with the path of its input
 * file, read_core_sensors() reads these files, and read_cpu_places() fetches each CPU's package
 * and core id. core_temperatures() joins sensors and places, falling back to a lone die. In all of
 * this, -1 stands for a package, core or temperature that is not known.
 */
#include "machine/core_temperatures.h"

#include "machine/kernel_files.h"
#include "machine/system_metrics_sensors.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace metrics {

namespace {

constexpr const char* HWMON_DIR = "/sys/class/hwmon";
// The blank at the end belongs to the prefix: what follows must be digits alone, so "Core 4" has
// to leave "4" and not " 4".
constexpr std::string_view CORE_LABEL = "Core ";
constexpr std::string_view PACKAGE_LABEL = "Package id ";
constexpr std::string_view DIE_LABEL = "Tccd";
constexpr std::string_view CORE_METRIC = "core_";
constexpr std::string_view DIE_METRIC = "tccd";
constexpr std::string_view CORETEMP_DEVICE = "coretemp.";
// k10temp numbers its die sensors Tccd1 to Tccd8.
constexpr int MAX_DIES = 8;

// Decimal digits and nothing else.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    // Parsing stops at the first character that is no digit, so "4x" gives 4 with `end` short of
    // the text's end and is refused. A number too large for an int comes back as an error, and a
    // minus sign would be accepted, hence the test for negative values.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<int> number_after(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    return whole_number(text.substr(prefix.size()));
}

bool is_die_driver(std::string_view driver) {
    return driver == "k10temp" || driver == "zenpower";
}

std::optional<CoreSensor> die_sensor(std::optional<int> number) {
    // An absent number is passed on as no sensor, and so are "Tccd0" and "Tccd9", which lie
    // outside the range.
    if (!number || *number < 1 || *number > MAX_DIES)
        return std::nullopt;
    return CoreSensor{CoreSensor::Kind::DIE, -1, *number};
}

// The number of the monitor's platform device, "coretemp.1", which the driver gives each
// package it finds.
std::optional<int> device_number(const std::string& monitor) {
    std::error_code ec;
    // "device" is a link; resolving it yields a path whose last part is the device's name, so
    // "coretemp.1" gives 1. With `ec` a missing link is reported instead of thrown.
    const std::filesystem::path device = std::filesystem::canonical(monitor + "/device", ec);
    return ec ? std::nullopt : number_after(device.filename().string(), CORETEMP_DEVICE);
}

// One monitor directory while it is being read. `package` is only filled for coretemp, whose core
// ids mean nothing without it on a machine of several packages.
struct Monitor {
    std::vector<CoreSensorFile> sensors;
    std::optional<int> package;
    bool per_core = false;
};

Monitor read_monitor(const std::string& dir, const std::string& driver) {
    Monitor monitor;
    monitor.per_core = driver == "coretemp";
    kernel_files::for_each_entry(dir, [&](const std::string& name, const std::string& entry) {
        // The name must end in "_label": in "temp2_label" the tail starts at 5, and 5 + 6 is the
        // full length. The part before it then gives the reading's file, "temp2_input".
        const size_t tail = name.rfind("_label");
        if (!name.starts_with("temp") || tail == std::string::npos || tail + 6 != name.size())
            return true;
        // An unreadable label becomes an empty one, which names neither a package nor a sensor.
        const std::string label = kernel_files::read_first_line(entry).value_or("");
        // The package's label may turn up after those of its cores, so it is kept on the monitor
        // and copied to the sensors only in find_core_sensors().
        if (monitor.per_core && !monitor.package)
            monitor.package = package_of_label(label);
        if (std::optional<CoreSensor> sensor = sensor_of_label(driver, label))
            monitor.sensors.push_back({*sensor, dir + "/" + name.substr(0, tail) + "_input"});
        return true;
    });
    // Tried only once all labels have been seen, as the label takes precedence over the device's
    // number.
    if (monitor.per_core && !monitor.package)
        monitor.package = device_number(dir);
    return monitor;
}

} // namespace

std::optional<CoreSensor> sensor_of_label(std::string_view driver, std::string_view label) {
    label = kernel_files::trim(label);
    if (driver == "coretemp") {
        const std::optional<int> core = number_after(label, CORE_LABEL);
        return core ? std::optional(CoreSensor{CoreSensor::Kind::CORE, -1, *core}) : std::nullopt;
    }
    // Dies keep -1 as their package; core_temperatures() does not look at it for them.
    return is_die_driver(driver) ? die_sensor(number_after(label, DIE_LABEL)) : std::nullopt;
}

std::optional<int> package_of_label(std::string_view label) {
    return number_after(kernel_files::trim(label), PACKAGE_LABEL);
}

std::optional<CoreSensor> sensor_of_lmsensors_metric(std::string_view name) {
    // The agent names a sensor by its chip ("coretemp-isa-0000" as coretemp_isa_0000) and
    // its label, in lower case with blanks as underscores.
    constexpr std::string_view AGENT = "lmsensors.";
    if (!name.starts_with(AGENT))
        return std::nullopt;
    name.remove_prefix(AGENT.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view chip = name.substr(0, dot);
    const std::string_view feature = name.substr(dot + 1);
    // "lmsensors.coretemp_isa_0000.core_4" splits into the chip "coretemp_isa_0000" and the
    // feature "core_4"; the chip up to its first underscore is the driver. Without an underscore
    // the whole chip name is taken.
    const std::string_view driver = chip.substr(0, chip.find('_'));
    if (driver == "coretemp") {
        const std::optional<int> core = number_after(feature, CORE_METRIC);
        // The package stays -1, which core_temperatures() matches with any package.
        return core ? std::optional(CoreSensor{CoreSensor::Kind::CORE, -1, *core}) : std::nullopt;
    }
    return is_die_driver(driver) ? die_sensor(number_after(feature, DIE_METRIC)) : std::nullopt;
}

std::vector<CoreSensorFile> find_core_sensors(const std::string& root) {
    std::vector<Monitor> monitors;
    kernel_files::for_each_entry(
        kernel_files::join(root, HWMON_DIR), [&](const std::string&, const std::string& entry) {
            const std::string driver = kernel_files::read_first_line(entry + "/name").value_or("");
            if (driver == "coretemp" || is_die_driver(driver))
                monitors.push_back(read_monitor(entry, driver));
            return true;
        });
    // Counted after the walk, because whether a monitor may lack its package depends on how many
    // there are.
    const auto per_core = std::count_if(monitors.begin(), monitors.end(),
                                        [](const Monitor& m) { return m.per_core; });
    std::vector<CoreSensorFile> files;
    for (Monitor& monitor : monitors) {
        // Core ids repeat in each package: a monitor of several cannot go unplaced.
        if (monitor.per_core && !monitor.package && per_core > 1)
            continue;
        for (CoreSensorFile& file : monitor.sensors) {
            // Only a lone coretemp monitor can get here without a package; its sensors keep -1 and
            // fit whatever package the CPUs report.
            if (monitor.per_core)
                file.sensor.package = monitor.package.value_or(-1);
            files.push_back(std::move(file));
        }
    }
    return files;
}

std::vector<CoreSensor> read_core_sensors(const std::vector<CoreSensorFile>& files) {
    std::vector<CoreSensor> sensors;
    for (const CoreSensorFile& file : files) {
        // The reading goes into a copy, so the list of files stays as it was found and can be read
        // again at each refresh.
        CoreSensor sensor = file.sensor;
        sensor.celsius = read_temperature_c(file.path);
        sensors.push_back(sensor);
    }
    return sensors;
}

// The CPU numbers may come in any order but must not be negative, as they serve as indexes.
std::vector<CpuPlace> read_cpu_places(const std::string& root, const std::vector<int>& cpus) {
    std::vector<CpuPlace> places;
    const std::string dir = kernel_files::join(root, kernel_files::CPU_DIR);
    for (const int cpu : cpus) {
        const std::string topology = dir + "/cpu" + std::to_string(cpu) + "/topology/";
        // A file that is missing or holds no plain number gives -1, which later leaves the CPU
        // without a core sensor.
        const auto read = [&](const char* file) {
            const std::optional<std::string> text = kernel_files::read_small_file(topology + file);
            return text ? whole_number(kernel_files::trim(*text)).value_or(-1) : -1;
        };
        // Grown to the CPU's number, with gaps left unknown: CPUs 0 and 2 give three entries, and
        // entry 1 keeps -1 for both ids.
        if (places.size() <= static_cast<size_t>(cpu))
            places.resize(static_cast<size_t>(cpu) + 1);
        places[static_cast<size_t>(cpu)] = {read("physical_package_id"), read("core_id")};
    }
    return places;
}

CoreTemperatures core_temperatures(const std::vector<CoreSensor>& sensors,
                                   const std::vector<CpuPlace>& places,
                                   const std::vector<int>& cpus) {
    CoreTemperatures out;
    if (sensors.empty() || cpus.empty())
        return out;
    // Sized by the highest CPU number, not by how many there are: CPUs 0 and 5 need six entries.
    out.by_cpu.assign(static_cast<size_t>(*std::max_element(cpus.begin(), cpus.end())) + 1, -1.0);
    bool found = false;
    for (const int cpu : cpus) {
        const auto index = static_cast<size_t>(cpu);
        // `places` may be empty or shorter than the CPU numbers; such CPUs keep -1.0.
        if (index >= places.size() || places[index].core < 0)
            continue;
        const CpuPlace& place = places[index];
        for (const CoreSensor& sensor : sensors) {
            // Threads of one core share its core id and so get the same reading. The search runs
            // on after a match, so the last fitting sensor counts.
            if (sensor.kind == CoreSensor::Kind::CORE && sensor.number == place.core &&
                (sensor.package < 0 || sensor.package == place.package)) {
                out.by_cpu[index] = sensor.celsius;
                // Set by the match and not by the reading: a core sensor that could not be read
                // still rules out the fallback to the die.
                found = true;
            }
        }
    }
    if (found)
        return out;
    const auto dies = std::count_if(sensors.begin(), sensors.end(), [](const CoreSensor& s) {
        return s.kind == CoreSensor::Kind::DIE;
    });
    // With several dies nobody can say which CPU sits on which. The result is then empty rather
    // than filled with -1.0, so its size must be checked before indexing.
    if (dies != 1)
        return {};
    const auto die = std::find_if(sensors.begin(), sensors.end(), [](const CoreSensor& s) {
        return s.kind == CoreSensor::Kind::DIE;
    });
    // Reached only when no CPU matched a core sensor, so no reading of a core is overwritten.
    for (const int cpu : cpus)
        out.by_cpu[static_cast<size_t>(cpu)] = die->celsius;
    out.by_die = true;
    return out;
}

} // namespace metrics
