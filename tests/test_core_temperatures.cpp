/*
 * Checks how temperature sensors are matched to CPUs. The first test writes an imitation of a
 * machine's system files into a temporary tree, lets SystemMetrics take one pass over it and
 * compares the figures. The second needs no files: it calls the parser of lmsensors metric names
 * and the placing function directly. In both, results are indexed by CPU number, with -1 for a CPU
 * without a sensor, and an empty list means that no sensor could be placed.
 */
#include "machine/core_temperatures.h"
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using machine_fixtures::cpu_dir;
using machine_fixtures::write_coretemp;
using machine_fixtures::write_k10temp;
using machine_fixtures::write_topology;

// CPUs 0 to places.size() - 1 at their (package, core id); a CPU at core id -1 is present but
// offline, without its topology.
void write_cpus(const TempTree& t, const std::vector<metrics::CpuPlace>& places) {
    const int last = static_cast<int>(places.size()) - 1;
    int online = 0;
    for (int cpu = 0; cpu <= last; ++cpu) {
        const metrics::CpuPlace& place = places[static_cast<size_t>(cpu)];
        t.write(cpu_dir(cpu) + "/online", place.core < 0 ? "0\n" : "1\n");
        if (place.core >= 0) {
            write_topology(t, cpu, place.package, place.core);
            // Ends as the highest online CPU, and the online list then runs from 0 to it. Offline
            // CPUs must therefore come last in places: with five CPUs and the last at core -1, the
            // lists are 0-4 present and 0-3 online.
            online = cpu;
        }
    }
    machine_fixtures::write_cpu_dir_extras(t, machine_fixtures::cpu_list(0, last),
                                           machine_fixtures::cpu_list(0, online));
}

// Two packages of two cores, CPUs 0-1 on package 0 and 2-3 on package 1; the monitors are
// numbered against the packages, so that listing order cannot stand for the package.
void two_packages(const TempTree& t, bool package_labels) {
    write_cpus(t, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    // Monitor 1 belongs to package 1 and monitor 2 to package 0. Taking them in listing order
    // would give CPUs 0 and 1 the 60 and 61 degrees of the other package. With package_labels
    // false, the label argument is -1 and the package has to be told in another way.
    write_coretemp(t, 1, 1, package_labels ? 1 : -1, {{0, "60000"}, {1, "61000"}});
    write_coretemp(t, 2, 0, package_labels ? 0 : -1, {{0, "40000"}, {1, "41000"}});
}

// One machine to imitate and its figures. expected has an entry for each CPU, or none at all where
// nothing can be placed; by_die tells that the values come from a die's sensor.
struct Machine {
    const char* name;
    std::function<void(const TempTree&)> write;
    std::vector<double> expected;
    bool by_die;
};

TEST(CoreTemperatures, EachCpuGetsItsOwnCoresOrItsOnlyDiesSensor) {
    const std::vector<double> none;
    const Machine machines[] = {
        {"one package: threads share their core's sensor, an offline CPU has none",
         [](const TempTree& t) {
             // Core ids with gaps, as on hybrid and server processors.
             write_cpus(t, {{0, 0}, {0, 0}, {0, 4}, {0, 8}, {0, -1}});
             // Inputs are in thousandths of a degree. The sensor labelled 4 belongs to core id 4,
             // which is CPU 2, so 51000 becomes 51.0 at index 2; matching by position would miss
             // this.
             write_coretemp(t, 3, 0, 0, {{0, "45000"}, {4, "51000"}, {8, "39000"}});
         },
         {45.0, 45.0, 51.0, 39.0, -1.0},
         false},
        {"two packages told by their Package id sensors",
         [](const TempTree& t) { two_packages(t, true); },
         {40.0, 41.0, 60.0, 61.0},
         false},
        {"two packages told by their platform devices",
         [](const TempTree& t) { two_packages(t, false); },
         {40.0, 41.0, 60.0, 61.0},
         false},
        {"a damaged monitor: labels that name no core, an input that is no number",
         [](const TempTree& t) {
             write_cpus(t, {{0, 0}, {0, 1}});
             // Core 1 has a label but no readable value, and core 0 has no sensor with a valid
             // label. Were "Core" or "Core 0x" read as core 0, CPU 0 would show 30.0. Both CPUs
             // get -1 here, not an empty list.
             const std::string dir = write_coretemp(t, 0, 0, 0, {{1, "hot"}});
             t.write(dir + "/temp7_label", "Core\n");
             t.write(dir + "/temp7_input", "30000\n");
             t.write(dir + "/temp8_label", "Core 0x\n");
             t.write(dir + "/temp8_input", "30000\n");
         },
         {-1.0, -1.0},
         false},
        {"one die of k10temp: all CPUs", machine_fixtures::amd_desktop,
         std::vector<double>(16, 61.5), true},
        {"one die of zenpower: all CPUs", machine_fixtures::zenpower_desktop,
         std::vector<double>(12, 52.0), true},
        {"two dies: which CPUs each holds is not known",
         [](const TempTree& t) {
             write_cpus(t, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
             write_k10temp(t, 0, {"55000", "58000"});
         },
         none, false},
        {"a package sensor only", machine_fixtures::hybrid_laptop, none, false},
        {"no monitors", machine_fixtures::arm_board, none, false},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        // A new tree for each machine, so that no monitor of the one before is found.
        TempTree t;
        machine.write(t);
        SystemMetrics metrics(t.root());
        EXPECT_TRUE(metrics.figures().core_temperatures.empty()) << "before the first pass";
        metrics.sample_once();
        const MachineFigures figures = metrics.figures();
        EXPECT_EQ(figures.core_temperatures, machine.expected);
        EXPECT_EQ(figures.core_temperatures_by_die, machine.by_die);
    }
}

// A watched host's agent names its sensors after the chip and the label; its pmcd tells no
// core ids, so only a machine's one die can be placed.
TEST(CoreTemperatures, LmsensorsAgentsSensorsOfAWatchedHost) {
    // kind and number are compared just where found is true; in the other rows they are fillers.
    struct Case {
        const char* name;
        bool found;
        metrics::CoreSensor::Kind kind;
        int number;
    };
    using Kind = metrics::CoreSensor::Kind;
    // The refused names mark the limits: a core label without its number, a die number of 9 where
    // 8 is still taken, and sensors of a package or of other chips.
    const Case cases[] = {
        {"lmsensors.coretemp_isa_0000.core_4", true, Kind::CORE, 4},
        {"lmsensors.coretemp_isa_0001.core_12", true, Kind::CORE, 12},
        {"lmsensors.k10temp_pci_00c3.tccd1", true, Kind::DIE, 1},
        {"lmsensors.zenpower_pci_00c3.tccd8", true, Kind::DIE, 8},
        {"lmsensors.coretemp_isa_0000.package_id_0", false, Kind::CORE, 0},
        {"lmsensors.coretemp_isa_0000.core_", false, Kind::CORE, 0},
        {"lmsensors.k10temp_pci_00c3.tctl", false, Kind::CORE, 0},
        {"lmsensors.k10temp_pci_00c3.tccd9", false, Kind::CORE, 0},
        {"lmsensors.nct6775_isa_0290.cputin", false, Kind::CORE, 0},
        {"lmsensors.acpitz_acpi_0.temp1", false, Kind::CORE, 0},
        {"kernel.percpu.cpu.user", false, Kind::CORE, 0},
    };
    for (const Case& c : cases) {
        const std::optional<metrics::CoreSensor> sensor =
            metrics::sensor_of_lmsensors_metric(c.name);
        ASSERT_EQ(sensor.has_value(), c.found) << c.name;
        if (sensor) {
            EXPECT_EQ(sensor->kind, c.kind) << c.name;
            EXPECT_EQ(sensor->number, c.number) << c.name;
        }
    }

    // CPU 2 is missing on purpose. The result still has four entries, up to the highest CPU
    // number, with -1 at index 2.
    const std::vector<int> cpus = {0, 1, 3};
    const metrics::CoreSensor core0{Kind::CORE, -1, 0, 45.0};
    const metrics::CoreSensor die1{Kind::DIE, -1, 1, 57.0};
    const metrics::CoreSensor die2{Kind::DIE, -1, 2, 59.0};
    // The empty second argument gives no places for the CPUs, so a core's sensor cannot be matched
    // to any of them. One die needs no places, as it holds them all; two dies are again ambiguous
    // and give an empty list.
    EXPECT_TRUE(metrics::core_temperatures({core0}, {}, cpus).by_cpu.empty());
    const metrics::CoreTemperatures one_die = metrics::core_temperatures({die1}, {}, cpus);
    EXPECT_EQ(one_die.by_cpu, (std::vector<double>{57.0, 57.0, -1.0, 57.0}));
    EXPECT_TRUE(one_die.by_die);
    EXPECT_TRUE(metrics::core_temperatures({die1, die2}, {}, cpus).by_cpu.empty());
}

} // namespace
