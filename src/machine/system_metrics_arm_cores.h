#pragma once

#include <cstdint>

// Core names of the ARM parts that /proc/cpuinfo names only by number ("CPU implementer"
// and "CPU part"), as their makers market them.
namespace metrics {

// Relative size of a core within one chip, so a hybrid lists its largest cores first.
enum class CoreSize { little = 1, medium, big, prime };

struct ArmCore {
    uint32_t implementer;
    uint32_t part;
    const char* name;
    CoreSize size;
};

// The core of this implementer and part, or nullptr for one not in the table.
const ArmCore* find_arm_core(uint32_t implementer, uint32_t part);

} // namespace metrics
