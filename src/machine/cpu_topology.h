#pragma once

#include "support/colour_groups.h"

#include <string>
#include <vector>

// A named group of logical CPUs that the window shows as one section.
struct CpuCluster {
    std::string name_key;         // English name, also the translation key
    int name_index = -1;          // the number of "Cluster %d", from 1; -1 when unnumbered
    int color_index = 0;          // group colour slot, 0 to COLOUR_GROUPS - 1
    std::vector<int> cpu_indices; // the kernel's CPU numbers, ascending
    double max_freq_mhz = 0.0;    // highest of its CPUs; 0 when none could be read

    bool operator==(const CpuCluster&) const = default;
};

// Groups the logical CPUs by core type on hybrid processors (x86 core types, ARM parts),
// else by tiers of capacity among ARM cores of one part, else by tiers of maximum clock.
class CpuTopology {
public:
    // cpus: the kernel's CPU numbers, ascending (SystemMetrics::get_cpu_numbers()).
    // Fastest cluster first; empty without CPUs. root holds proc/ and sys/.
    static std::vector<CpuCluster> detect(const std::vector<int>& cpus,
                                          const std::string& root = "/");
    // By tiers of the maximum clocks alone, in MHz indexed by CPU number (0 for none): all
    // that a machine watched from afar tells.
    static std::vector<CpuCluster> from_max_clocks(const std::vector<int>& cpus,
                                                   const std::vector<double>& max_mhz);
};
