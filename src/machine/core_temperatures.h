#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The temperatures of single cores or dies, where a driver has a sensor for each: Intel's
// coretemp one per core ("Core 4", matched to the CPUs' core ids), AMD's k10temp (and the
// out-of-tree zenpower) one per core complex die ("Tccd1" to "Tccd8"). Which CPUs a die
// holds is not told by sysfs, so a die's sensor is used only where there is one die.
namespace metrics {

struct CoreSensor {
    enum class Kind { CORE, DIE };
    Kind kind = Kind::CORE;
    // The physical package of a core's sensor; -1 where there is only one package to be in.
    int package = -1;
    // A core's core id, or a die's number from 1.
    int number = 0;
    double celsius = -1.0;
};

// Where a CPU sits, from its topology files; -1 where not known (an offline CPU).
struct CpuPlace {
    int package = -1;
    int core = -1;
};

// A driver's sensor file of one core or die, found once.
struct CoreSensorFile {
    CoreSensor sensor;
    std::string path;
};

struct CoreTemperatures {
    // Indexed by CPU number, -1.0 without a sensor.
    std::vector<double> by_cpu;
    bool by_die = false;
};

// The sensor that a monitor's temp*_label names, without its reading.
std::optional<CoreSensor> sensor_of_label(std::string_view driver, std::string_view label);
// The package of coretemp's "Package id 1".
std::optional<int> package_of_label(std::string_view label);
// The sensor that the lmsensors agent of Performance Co-Pilot serves under this name
// ("lmsensors.coretemp_isa_0000.core_4", "lmsensors.k10temp_pci_00c3.tccd1").
std::optional<CoreSensor> sensor_of_lmsensors_metric(std::string_view name);

// The core and die sensors of the monitors below root. A coretemp monitor's package is its
// "Package id" sensor's, else its platform device's number ("coretemp.1"); on a machine of
// several such monitors one whose package cannot be told gives nothing.
std::vector<CoreSensorFile> find_core_sensors(const std::string& root);
// The sensors with their readings, -1.0 where a file cannot be read.
std::vector<CoreSensor> read_core_sensors(const std::vector<CoreSensorFile>& files);

// The places of the given CPUs, indexed by CPU number.
std::vector<CpuPlace> read_cpu_places(const std::string& root, const std::vector<int>& cpus);

// Each of `cpus` with its own core's sensor, matched by package and core id through
// `places` (indexed by CPU number; empty where they are not known); without any, the
// only die's sensor for all of them. Nothing for a CPU whose sensor cannot be told.
CoreTemperatures core_temperatures(const std::vector<CoreSensor>& sensors,
                                   const std::vector<CpuPlace>& places,
                                   const std::vector<int>& cpus);

} // namespace metrics
