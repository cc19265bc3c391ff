/*
 * Finds out which ARM core type each CPU is and turns that into a market name and a relative size.
 * read_arm_parts gathers an implementer and part pair for each CPU: parse_midr decodes the
 * register text from sysfs, and parse_cpuinfo_parts fills the gaps that leaves. Such a pair is
 * what find_arm_core looks up in a constant table. Apart from that table the functions share no
 * state, so they can be called in any order.
 */
#include "machine/system_metrics_arm_cores.h"

#include <system_error>

namespace metrics {

namespace {

// Appended directly to "cpu" and the number, so the leading slash belongs to it; the resulting
// path is relative to the CPU directory.
constexpr const char* MIDR_TAIL = "/regs/identification/midr_el1";

// Implementer codes as they stand in bits 31:24 of MIDR_EL1, which is why parse_midr's result can
// be compared with them directly.
constexpr uint32_t ARM = 0x41;
constexpr uint32_t NVIDIA = 0x4e;
constexpr uint32_t QUALCOMM = 0x51;
constexpr uint32_t APPLE = 0x61;
constexpr uint32_t AMPERE = 0xc0;

using enum CoreSize;

// Keyed by implementer and part together, because each maker hands out its own part numbers.
// Several parts may share a name, as 0xc0d and 0xc0e do, but a pair should appear once: the lookup
// stops at the first match, so a second row for it would have no effect. Row order is otherwise
// free.
constexpr ArmCore ARM_CORES[] = {
    {ARM, 0xb02, "ARM11 MPCore", little},
    {ARM, 0xb36, "ARM1136", little},
    {ARM, 0xb56, "ARM1156", little},
    {ARM, 0xb76, "ARM1176", little},
    {ARM, 0xc05, "Cortex-A5", little},
    {ARM, 0xc07, "Cortex-A7", little},
    {ARM, 0xc08, "Cortex-A8", medium},
    {ARM, 0xc09, "Cortex-A9", medium},
    {ARM, 0xc0d, "Cortex-A17", big},
    {ARM, 0xc0e, "Cortex-A17", big},
    {ARM, 0xc0f, "Cortex-A15", big},
    {ARM, 0xd01, "Cortex-A32", little},
    {ARM, 0xd02, "Cortex-A34", little},
    {ARM, 0xd03, "Cortex-A53", little},
    {ARM, 0xd04, "Cortex-A35", little},
    {ARM, 0xd05, "Cortex-A55", little},
    {ARM, 0xd06, "Cortex-A65", little},
    {ARM, 0xd07, "Cortex-A57", big},
    {ARM, 0xd08, "Cortex-A72", big},
    {ARM, 0xd09, "Cortex-A73", big},
    {ARM, 0xd0a, "Cortex-A75", big},
    {ARM, 0xd0b, "Cortex-A76", big},
    {ARM, 0xd0c, "Neoverse-N1", big},
    {ARM, 0xd0d, "Cortex-A77", big},
    {ARM, 0xd0e, "Cortex-A76AE", big},
    {ARM, 0xd40, "Neoverse-V1", big},
    {ARM, 0xd41, "Cortex-A78", big},
    {ARM, 0xd42, "Cortex-A78AE", big},
    {ARM, 0xd43, "Cortex-A65AE", little},
    {ARM, 0xd44, "Cortex-X1", prime},
    {ARM, 0xd46, "Cortex-A510", little},
    {ARM, 0xd47, "Cortex-A710", big},
    {ARM, 0xd48, "Cortex-X2", prime},
    {ARM, 0xd49, "Neoverse-N2", big},
    {ARM, 0xd4a, "Neoverse-E1", little},
    {ARM, 0xd4b, "Cortex-A78C", big},
    {ARM, 0xd4c, "Cortex-X1C", prime},
    {ARM, 0xd4d, "Cortex-A715", big},
    {ARM, 0xd4e, "Cortex-X3", prime},
    {ARM, 0xd4f, "Neoverse-V2", big},
    {ARM, 0xd80, "Cortex-A520", little},
    {ARM, 0xd81, "Cortex-A720", big},
    {ARM, 0xd82, "Cortex-X4", prime},
    {ARM, 0xd84, "Neoverse-V3", big},
    {ARM, 0xd85, "Cortex-X925", prime},
    {ARM, 0xd87, "Cortex-A725", big},
    {ARM, 0xd88, "Cortex-A520AE", little},
    {ARM, 0xd89, "Cortex-A720AE", big},
    {ARM, 0xd8e, "Neoverse-N3", big},
    {NVIDIA, 0x000, "Denver", big},
    {NVIDIA, 0x003, "Denver 2", big},
    {NVIDIA, 0x004, "Carmel", big},
    {QUALCOMM, 0x001, "Oryon", big},
    {QUALCOMM, 0x00f, "Scorpion", medium},
    {QUALCOMM, 0x02d, "Scorpion", medium},
    {QUALCOMM, 0x04d, "Krait", medium},
    {QUALCOMM, 0x06f, "Krait", medium},
    {QUALCOMM, 0x201, "Kryo", big},
    {QUALCOMM, 0x205, "Kryo", big},
    {QUALCOMM, 0x211, "Kryo", big},
    {QUALCOMM, 0x800, "Kryo 2xx Gold", big},
    {QUALCOMM, 0x801, "Kryo 2xx Silver", little},
    {QUALCOMM, 0x802, "Kryo 3xx Gold", big},
    {QUALCOMM, 0x803, "Kryo 3xx Silver", little},
    {QUALCOMM, 0x804, "Kryo 4xx Gold", big},
    {QUALCOMM, 0x805, "Kryo 4xx Silver", little},
    {QUALCOMM, 0xc00, "Falkor", big},
    {QUALCOMM, 0xc01, "Saphira", big},
    {APPLE, 0x022, "Apple M1 Icestorm", little},
    {APPLE, 0x023, "Apple M1 Firestorm", big},
    {APPLE, 0x024, "Apple M1 Pro Icestorm", little},
    {APPLE, 0x025, "Apple M1 Pro Firestorm", big},
    {APPLE, 0x028, "Apple M1 Max Icestorm", little},
    {APPLE, 0x029, "Apple M1 Max Firestorm", big},
    {APPLE, 0x032, "Apple M2 Blizzard", little},
    {APPLE, 0x033, "Apple M2 Avalanche", big},
    {APPLE, 0x034, "Apple M2 Pro Blizzard", little},
    {APPLE, 0x035, "Apple M2 Pro Avalanche", big},
    {APPLE, 0x038, "Apple M2 Max Blizzard", little},
    {APPLE, 0x039, "Apple M2 Max Avalanche", big},
    {AMPERE, 0xac3, "AmpereOne", big},
    {AMPERE, 0xac4, "AmpereOne AC04", big},
};

// One processor's block of /proc/cpuinfo while it is read.
struct CpuinfoBlock {
    // Each field stays empty until its line has been read and parsed, so an absent or unreadable
    // line can be told from a value of 0, which is a valid CPU number and a valid part.
    std::optional<int> cpu;
    std::optional<uint64_t> implementer;
    std::optional<uint64_t> part;
};

// Older kernels print one block of shared fields after the processors' own: a blank
// line ends a processor's block, so those fields belong to none.
void keep_block(std::map<int, ArmPart>& parts, CpuinfoBlock& block) {
    // Only a complete block is stored. The limits are the widths of the MIDR_EL1 fields, 8 and 12
    // bits, so both sources yield comparable pairs and the casts lose nothing. A later block with
    // the same CPU number replaces the earlier one.
    if (block.cpu && block.implementer && block.part && *block.implementer <= 0xff &&
        *block.part <= 0xfff)
        parts[*block.cpu] = {static_cast<uint32_t>(*block.implementer),
                             static_cast<uint32_t>(*block.part)};
    // Cleared even when nothing was stored, so that leftover fields can't be credited to the next
    // processor.
    block = {};
}

} // namespace

std::optional<ArmPart> parse_midr(std::string_view text) {
    const std::optional<uint64_t> midr = kernel_files::parse_hex(text);
    if (!midr)
        return std::nullopt;
    // For 0x410fd4b0 the first shift and mask give 0x41 and the second give 0xd4b, which the table
    // lists as Cortex-A78C. The variant and revision bits are dropped, so all steppings of a core
    // compare equal.
    return ArmPart{static_cast<uint32_t>((*midr >> 24) & 0xff),
                   static_cast<uint32_t>((*midr >> 4) & 0xfff)};
}

std::map<int, ArmPart> parse_cpuinfo_parts(std::string_view cpuinfo) {
    std::map<int, ArmPart> parts;
    CpuinfoBlock block;
    kernel_files::for_each_line(cpuinfo, [&](std::string_view line) {
        const size_t colon = line.find(':');
        // Without a colon the whole line becomes the key, so a blank line trims to an empty key,
        // which ends the block below. Trimming also removes the padding between the field name and
        // the colon.
        const std::string_view key = kernel_files::trim(line.substr(0, colon));
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        // Must run before the new number is stored; otherwise the fields of the preceding
        // processor would be filed under the number of this one when no blank line separates them.
        if (key.empty() || key == "processor")
            keep_block(parts, block);
        if (key == "processor")
            block.cpu = kernel_files::parse_cpu_number(kernel_files::trim(value));
        else if (key == "CPU implementer")
            block.implementer = kernel_files::parse_hex(value);
        else if (key == "CPU part")
            block.part = kernel_files::parse_hex(value);
        return true;
    });
    // The text may end without a blank line, in which case the last processor's block is still
    // pending here.
    keep_block(parts, block);
    return parts;
}

std::vector<std::optional<ArmPart>> read_arm_parts(const kernel_files::OpenDir& cpu_dir,
                                                   const std::string& root,
                                                   const std::vector<int>& cpus) {
    std::vector<std::optional<ArmPart>> parts;
    bool some_missing = false;
    for (int cpu : cpus) {
        const std::optional<std::string> midr =
            cpu_dir.read_small_file("cpu" + std::to_string(cpu) + MIDR_TAIL);
        // One entry is pushed for each CPU, readable or not, which keeps parts[i] in step with
        // cpus[i]. Text that does not parse counts as missing, just like an unreadable file.
        parts.push_back(midr ? parse_midr(*midr) : std::nullopt);
        some_missing = some_missing || !parts.back();
    }
    if (!some_missing)
        return parts;
    // Older kernels have no midr_el1; /proc/cpuinfo lists the online CPUs.
    const std::optional<std::string> cpuinfo =
        kernel_files::read_text(kernel_files::join(root, "/proc/cpuinfo"));
    if (!cpuinfo)
        return parts;
    // Parsed once for all CPUs and looked up by the kernel's CPU number, since the numbers in cpus
    // may have gaps and need not equal the index i.
    const std::map<int, ArmPart> listed = parse_cpuinfo_parts(*cpuinfo);
    for (size_t i = 0; i < cpus.size(); ++i) {
        const auto found = listed.find(cpus[i]);
        // Only gaps are filled: a part already decoded from the CPU's own register file takes
        // precedence.
        if (!parts[i] && found != listed.end())
            parts[i] = found->second;
    }
    return parts;
}

const ArmCore* find_arm_core(uint32_t implementer, uint32_t part) {
    for (const ArmCore& core : ARM_CORES) {
        // The returned pointer refers to the constant table, so it stays valid for the life of the
        // program and the caller must not free it.
        if (core.implementer == implementer && core.part == part)
            return &core;
    }
    return nullptr;
}

} // namespace metrics
