#pragma once

#include "machine/kernel_files.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Core names of the ARM parts that /proc/cpuinfo names only by number ("CPU implementer"
// and "CPU part"), as their makers market them, and the part each CPU reports.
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

// A core type of an ARM processor: its maker and the maker's part number.
struct ArmPart {
    uint32_t implementer = 0;
    uint32_t part = 0;
    auto operator<=>(const ArmPart&) const = default;
};

// The part in MIDR_EL1 as sysfs prints it ("0x00000000410fd4b0\n"): implementer in bits
// 31:24, part number in bits 15:4. Nothing for text that is no such number.
std::optional<ArmPart> parse_midr(std::string_view text);

// By CPU number, the part of each "processor" block of a /proc/cpuinfo text that names
// both its implementer and its part.
std::map<int, ArmPart> parse_cpuinfo_parts(std::string_view cpuinfo);

// The part of each of cpus, in their order: from the CPU's regs/identification/midr_el1
// below cpu_dir (/sys/devices/system/cpu), else from /proc/cpuinfo below root. Nothing for
// a CPU with neither, such as an offline one.
std::vector<std::optional<ArmPart>> read_arm_parts(const kernel_files::OpenDir& cpu_dir,
                                                   const std::string& root,
                                                   const std::vector<int>& cpus);

} // namespace metrics
