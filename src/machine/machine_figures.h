#pragma once

#include <string>
#include <vector>

// What the metrics sampler publishes, whole, after each of its passes; a source of another
// machine fills the same record from its daemon's answers.
struct MachineFigures {
    std::vector<double> frequencies;
    std::vector<double> max_frequencies;
    double mem_used_gb = -1.0;
    double mem_total_gb = -1.0;
    double temperature = -1.0;
    double temp_limit = -1.0;
    double power = -1.0;
    bool thermal_throttling = false;
    // The CPUs whose throttle counters moved; empty where the machine does not say.
    std::vector<int> throttled_cpus;
    // Indexed by CPU number, -1.0 where the CPU has no sensor of its own core (or die).
    std::vector<double> core_temperatures;
    // The sensors above are the processor's dies', each shared by all of its cores.
    bool core_temperatures_by_die = false;
    std::string cpu_name;
    int logical_count = 0;
    int physical_count = 0;
};
