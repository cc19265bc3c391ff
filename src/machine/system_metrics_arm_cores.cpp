#include "machine/system_metrics_arm_cores.h"

namespace metrics {

namespace {

constexpr uint32_t ARM = 0x41;
constexpr uint32_t NVIDIA = 0x4e;
constexpr uint32_t QUALCOMM = 0x51;
constexpr uint32_t APPLE = 0x61;
constexpr uint32_t AMPERE = 0xc0;

using enum CoreSize;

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

} // namespace

const ArmCore* find_arm_core(uint32_t implementer, uint32_t part) {
    for (const ArmCore& core : ARM_CORES) {
        if (core.implementer == implementer && core.part == part)
            return &core;
    }
    return nullptr;
}

} // namespace metrics
