#pragma once

// Whole fake machines written into a TempTree: the /proc and /sys files that the
// readers of the metrics service and the cluster detection look at, shaped like the
// real machines they stand for. Entries of /sys/class/thermal and /sys/class/hwmon are
// symbolic links into /sys/devices, as on a real kernel.

#include "temp_tree.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace machine_fixtures {

// CPU numbers from to to - 1.
inline std::vector<int> cpu_range(int from, int to) {
    std::vector<int> cpus;
    for (int cpu = from; cpu < to; ++cpu)
        cpus.push_back(cpu);
    return cpus;
}

inline std::string cpu_dir(int cpu) {
    return "sys/devices/system/cpu/cpu" + std::to_string(cpu);
}

// The entries beside the cpuN directories that a real kernel lists, with its CPU lists
// ("0-15"); online defaults to all present CPUs, possible to the present ones.
inline void write_cpu_dir_extras(const TempTree& t, const std::string& present,
                                 const std::string& online = "", const std::string& possible = "") {
    t.mkdir("sys/devices/system/cpu/cpufreq");
    t.mkdir("sys/devices/system/cpu/cpuidle");
    t.write("sys/devices/system/cpu/present", present + "\n");
    t.write("sys/devices/system/cpu/online", (online.empty() ? present : online) + "\n");
    t.write("sys/devices/system/cpu/possible", (possible.empty() ? present : possible) + "\n");
    t.write("sys/devices/system/cpu/kernel_max", "8191\n");
}

inline void write_topology(const TempTree& t, int cpu, int package, int core) {
    t.write(cpu_dir(cpu) + "/topology/physical_package_id", std::to_string(package) + "\n");
    t.write(cpu_dir(cpu) + "/topology/core_id", std::to_string(core) + "\n");
}

// The hardware threads that share the CPU's core, as a CPU list ("0-1", "3,131"), in
// the file of current kernels and in the older one that they still write.
inline void write_siblings(const TempTree& t, int cpu, const std::string& list) {
    t.write(cpu_dir(cpu) + "/topology/core_cpus_list", list + "\n");
    t.write(cpu_dir(cpu) + "/topology/thread_siblings_list", list + "\n");
}

inline void write_cur_freq(const TempTree& t, int cpu, uint64_t khz) {
    t.write(cpu_dir(cpu) + "/cpufreq/scaling_cur_freq", std::to_string(khz) + "\n");
}

inline void write_max_freq(const TempTree& t, int cpu, uint64_t khz) {
    t.write(cpu_dir(cpu) + "/cpufreq/cpuinfo_max_freq", std::to_string(khz) + "\n");
}

inline void write_throttle_count(const TempTree& t, int cpu, int64_t count) {
    t.write(cpu_dir(cpu) + "/thermal_throttle/core_throttle_count", std::to_string(count) + "\n");
}

// "first-last", the kernel's spelling of a range in a CPU list.
inline std::string cpu_list(int first, int last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

// The CPU lists of the performance and efficiency core PMUs of a hybrid x86 processor.
inline void write_pmu_lists(const TempTree& t, const std::string& performance,
                            const std::string& efficiency) {
    t.write("sys/devices/cpu_core/cpus", performance + "\n");
    t.write("sys/devices/cpu_atom/cpus", efficiency + "\n");
}

inline void write_energy(const TempTree& t, uint64_t microjoules) {
    t.write("sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj",
            std::to_string(microjoules) + "\n");
}

// A device directory reached through a class link: class_entry ("sys/class/hwmon/hwmon0")
// becomes a symbolic link to device ("sys/devices/.../hwmon0"). Returns the device path.
inline std::string link_class_entry(const TempTree& t, const std::string& class_entry,
                                    const std::string& device) {
    t.mkdir(device);
    const std::filesystem::path link = t.path(class_entry);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(t.path(device), link);
    return device;
}

// A thermal zone with its type, temperature and (type, millidegrees) trip points.
struct TripPoint {
    std::string type;
    std::string temp;
};
inline void write_thermal_zone(const TempTree& t, int zone, const std::string& type,
                               const std::string& temp,
                               std::initializer_list<TripPoint> trips = {}) {
    const std::string name = "thermal_zone" + std::to_string(zone);
    const std::string dir =
        link_class_entry(t, "sys/class/thermal/" + name, "sys/devices/virtual/thermal/" + name);
    t.write(dir + "/type", type + "\n");
    t.write(dir + "/temp", temp + "\n");
    int i = 0;
    for (const TripPoint& trip : trips) {
        const std::string base = dir + "/trip_point_" + std::to_string(i++);
        t.write(base + "_type", trip.type + "\n");
        t.write(base + "_temp", trip.temp + "\n");
    }
}

// A hardware monitor "hwmonN" with its driver name; returns its directory for more files.
inline std::string write_hwmon(const TempTree& t, int index, const std::string& name) {
    const std::string entry = "hwmon" + std::to_string(index);
    const std::string dir = link_class_entry(t, "sys/class/hwmon/" + entry,
                                             "sys/devices/platform/" + name + "/hwmon/" + entry);
    t.write(dir + "/name", name + "\n");
    return dir;
}

// A coretemp monitor, as the driver makes one for each package: hwmonN of the platform device
// "coretemp.<device>", with its "device" link to it; temp1 "Package id <package>" unless package
// is negative, then one "Core <id>" sensor for each (core id, millidegrees) from temp2 on.
struct CoreReading {
    int core;
    std::string milli;
};
inline std::string write_coretemp(const TempTree& t, int index, int device, int package,
                                  std::initializer_list<CoreReading> cores) {
    const std::string entry = "hwmon" + std::to_string(index);
    const std::string platform = "sys/devices/platform/coretemp." + std::to_string(device);
    const std::string dir =
        link_class_entry(t, "sys/class/hwmon/" + entry, platform + "/hwmon/" + entry);
    std::filesystem::create_directory_symlink("../../../coretemp." + std::to_string(device),
                                              t.path(dir + "/device"));
    t.write(dir + "/name", "coretemp\n");
    int sensor = 1;
    const auto write_sensor = [&](const std::string& label, const std::string& milli) {
        const std::string temp = dir + "/temp" + std::to_string(sensor++);
        t.write(temp + "_label", label + "\n");
        t.write(temp + "_input", milli + "\n");
        t.write(temp + "_max", "100000\n");
        t.write(temp + "_crit", "100000\n");
        t.write(temp + "_crit_alarm", "0\n");
    };
    if (package >= 0)
        write_sensor("Package id " + std::to_string(package), "50000");
    for (const CoreReading& core : cores)
        write_sensor("Core " + std::to_string(core.core), core.milli);
    return dir;
}

// A k10temp monitor of the PCI function 00:18.3: Tctl in temp1, then one "TccdN" sensor for
// each die's millidegrees from temp3 on.
inline std::string write_k10temp(const TempTree& t, int index,
                                 std::initializer_list<std::string> dies) {
    const std::string entry = "hwmon" + std::to_string(index);
    const std::string dir = link_class_entry(t, "sys/class/hwmon/" + entry,
                                             "sys/devices/pci0000:00/0000:00:18.3/hwmon/" + entry);
    t.write(dir + "/name", "k10temp\n");
    t.write(dir + "/temp1_label", "Tctl\n");
    t.write(dir + "/temp1_input", "66000\n");
    int die = 1;
    for (const std::string& milli : dies) {
        const std::string temp = dir + "/temp" + std::to_string(die + 2);
        t.write(temp + "_label", "Tccd" + std::to_string(die++) + "\n");
        t.write(temp + "_input", milli + "\n");
    }
    return dir;
}

inline std::string cpuinfo_blocks(int cpus, const std::string& model_name) {
    std::string text;
    for (int i = 0; i < cpus; ++i) {
        text += "processor\t: " + std::to_string(i) + "\n";
        text += "cpu family\t: 6\nmodel\t\t: 154\n";
        text += "model name\t: " + model_name + "\n";
        text += "stepping\t: 3\ncpu MHz\t\t: 2100.000\ncache size\t: 18432 KB\n\n";
    }
    return text;
}

inline std::string meminfo(uint64_t total_kb, uint64_t free_kb, uint64_t available_kb) {
    return "MemTotal:       " + std::to_string(total_kb) +
           " kB\nMemFree:        " + std::to_string(free_kb) +
           " kB\nMemAvailable:   " + std::to_string(available_kb) +
           " kB\nBuffers:          201480 kB\nCached:          4081232 kB\n";
}

// Intel laptop with 4 performance cores (CPUs 0-7, two threads each, 4700 MHz) and 8
// efficiency cores (CPUs 8-15, 3400 MHz) in the kernel's PMU lists: 16 CPUs, 12 cores. Zones acpitz
// (trip 0 critical 110 °C) and x86_pkg_temp (52.0 °C, trip 0 passive at 0, trip 1 passive 100 °C),
// coretemp and acpitz monitors, readable RAPL energy 123456789 µJ, throttle counters that sum to 7,
// 16 GiB with 4 GiB available.
inline void hybrid_laptop(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(16, "12th Gen Intel(R) Core(TM) i7-1260P"));
    t.write("proc/meminfo", meminfo(16777216, 2097152, 4194304));
    write_cpu_dir_extras(t, "0-15");
    write_pmu_lists(t, "0-7", "8-15");
    for (int cpu = 0; cpu < 16; ++cpu) {
        const bool performance = cpu < 8;
        write_topology(t, cpu, 0, performance ? (cpu / 2) * 4 : 8 + cpu);
        const int first = performance ? cpu & ~1 : cpu;
        write_siblings(t, cpu, performance ? cpu_list(first, first + 1) : std::to_string(cpu));
        write_max_freq(t, cpu, performance ? 4700000 : 3400000);
        write_cur_freq(t, cpu, performance ? 2100000 : 1400000);
        write_throttle_count(t, cpu, cpu == 0 ? 4 : cpu == 5 ? 3 : 0);
    }
    write_thermal_zone(t, 0, "acpitz", "27800", {{"critical", "110000"}});
    write_thermal_zone(t, 1, "x86_pkg_temp", "52000", {{"passive", "0"}, {"passive", "100000"}});
    const std::string cooling = link_class_entry(t, "sys/class/thermal/cooling_device0",
                                                 "sys/devices/virtual/thermal/cooling_device0");
    t.write(cooling + "/type", "Processor\n");
    const std::string acpi = write_hwmon(t, 0, "acpitz");
    t.write(acpi + "/temp1_input", "27800\n");
    const std::string coretemp = write_hwmon(t, 1, "coretemp");
    t.write(coretemp + "/temp1_input", "53000\n");
    t.write(coretemp + "/temp1_crit", "100000\n");
    write_energy(t, 123456789);
}

// A Ryzen's CPUs, two threads per core numbered like Linux does (CPU c and c + cpus / 2),
// at max_khz, each running 1 MHz faster than the one before it from 3600 MHz.
inline void write_ryzen_cpus(const TempTree& t, int cpus, const std::string& model,
                             uint64_t max_khz) {
    t.write("proc/cpuinfo", cpuinfo_blocks(cpus, model));
    write_cpu_dir_extras(t, cpu_list(0, cpus - 1));
    for (int cpu = 0; cpu < cpus; ++cpu) {
        const int first = cpu % (cpus / 2);
        write_topology(t, cpu, 0, first);
        write_siblings(t, cpu, std::to_string(first) + "," + std::to_string(first + cpus / 2));
        write_max_freq(t, cpu, max_khz);
        write_cur_freq(t, cpu, 3600000 + static_cast<uint64_t>(cpu) * 1000);
    }
}

// Ryzen 7 5800X: 16 CPUs on 8 cores at 4850 MHz, no core types. The only zone is acpitz,
// with a passive trip at 50 °C that is no limit of the processor. Monitors acpitz (board,
// 16.8 °C), nvme and k10temp, whose temp3_input (61.5 °C) is its only input; acpitz_first
// numbers the acpitz monitor before k10temp, else after it. The RAPL energy file exists but
// cannot be read: it is a directory, since the tests may run as root, for whom a mode-0000
// file stays readable. No throttle counters; 32 GiB.
inline void amd_desktop_monitors(const TempTree& t, bool acpitz_first) {
    write_ryzen_cpus(t, 16, "AMD Ryzen 7 5800X 8-Core Processor", 4850000);
    t.write("proc/meminfo", meminfo(33554432, 16777216, 25165824));
    write_thermal_zone(t, 0, "acpitz", "16800", {{"critical", "105000"}, {"passive", "50000"}});
    const std::string acpi = write_hwmon(t, acpitz_first ? 0 : 2, "acpitz");
    t.write(acpi + "/temp1_input", "16800\n");
    t.write(acpi + "/temp1_crit", "105000\n");
    const std::string nvme = write_hwmon(t, 1, "nvme");
    t.write(nvme + "/temp1_input", "38850\n");
    const std::string k10 = write_hwmon(t, acpitz_first ? 2 : 0, "k10temp");
    t.write(k10 + "/temp3_label", "Tccd1\n");
    t.write(k10 + "/temp3_input", "61500\n");
    t.mkdir("sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj");
}
inline void amd_desktop(const TempTree& t) {
    amd_desktop_monitors(t, true);
}
inline void amd_desktop_acpitz_last(const TempTree& t) {
    amd_desktop_monitors(t, false);
}

// Ryzen 5 3600 with the out-of-tree zenpower driver in place of k10temp: 12 CPUs on 6 cores,
// monitors acpitz (hwmon0, 16.8 °C) and zenpower (Tdie 54.25 °C in temp1_input, Tctl, Tccd1),
// the acpitz zone with a passive trip at 50 °C, 16 GiB.
inline void zenpower_desktop(const TempTree& t) {
    write_ryzen_cpus(t, 12, "AMD Ryzen 5 3600 6-Core Processor", 4208000);
    t.write("proc/meminfo", meminfo(16777216, 8388608, 12582912));
    write_thermal_zone(t, 0, "acpitz", "16800", {{"critical", "105000"}, {"passive", "50000"}});
    const std::string acpi = write_hwmon(t, 0, "acpitz");
    t.write(acpi + "/temp1_input", "16800\n");
    const std::string zen = write_hwmon(t, 1, "zenpower");
    const char* const labels[] = {"Tdie", "Tctl", "Tccd1"};
    const char* const values[] = {"54250", "54250", "52000"};
    for (int i = 0; i < 3; ++i) {
        const std::string temp = zen + "/temp" + std::to_string(i + 1);
        t.write(temp + "_label", std::string(labels[i]) + "\n");
        t.write(temp + "_input", std::string(values[i]) + "\n");
    }
}

// Four-core ARM board: no "model name" line (its cores are Cortex-A72), zone cpu-thermal (48.312
// °C, trip 0 critical 110 °C, trip 1 passive 85 °C), CPU 3 without cpuinfo_max_freq, an old
// kernel's meminfo without MemAvailable (4 GiB total, 1 GiB free). No monitors, RAPL or counters.
inline void arm_board(const TempTree& t) {
    std::string cpuinfo;
    for (int i = 0; i < 4; ++i)
        cpuinfo += "processor\t: " + std::to_string(i) +
                   "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n"
                   "CPU implementer\t: 0x41\nCPU part\t: 0xd08\n\n";
    cpuinfo += "Hardware\t: BCM2835\nModel\t\t: Example Board 4 Model B\n";
    t.write("proc/cpuinfo", cpuinfo);
    t.write("proc/meminfo", "MemTotal:        4194304 kB\nMemFree:         1048576 kB\n"
                            "Buffers:           32768 kB\n");
    write_cpu_dir_extras(t, "0-3");
    for (int cpu = 0; cpu < 4; ++cpu) {
        write_topology(t, cpu, 0, cpu);
        write_siblings(t, cpu, std::to_string(cpu));
        write_cur_freq(t, cpu, 1500000);
        if (cpu != 3)
            write_max_freq(t, cpu, 1800000);
    }
    write_thermal_zone(t, 0, "cpu-thermal", "48312",
                       {{"critical", "110000"}, {"passive", "85000"}});
}

// ---- processors that /proc/cpuinfo does not name in a "model name" line ----

// The features line of an ARMv8.2 core.
constexpr const char* ARMV82_FEATURES = "fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp "
                                        "asimdhp cpuid asimdrdm lrcpc dcpop asimddp";

// One CPU's block as an arm64 kernel writes it.
inline std::string arm64_cpuinfo_block(int cpu, const std::string& implementer,
                                       const std::string& part,
                                       const std::string& features = ARMV82_FEATURES) {
    return "processor\t: " + std::to_string(cpu) + "\nBogoMIPS\t: 48.00\nFeatures\t: " + features +
           "\nCPU implementer\t: " + implementer +
           "\nCPU architecture: 8\nCPU variant\t: 0x0\nCPU part\t: " + part +
           "\nCPU revision\t: 4\n\n";
}

// A big.LITTLE board: Cortex-A53 on CPUs 0-3, Cortex-A72 on CPUs 4-5.
inline std::string big_little_cpuinfo() {
    std::string text;
    for (int cpu = 0; cpu < 6; ++cpu)
        text += arm64_cpuinfo_block(cpu, "0x41", cpu < 4 ? "0xd03" : "0xd08");
    return text;
}

// A hybrid with ten Cortex-X925 and ten Cortex-A725 cores, the smaller ones listed first.
inline std::string x925_hybrid_cpuinfo() {
    std::string text;
    for (int cpu = 0; cpu < 20; ++cpu)
        text += arm64_cpuinfo_block(cpu, "0x41", cpu % 10 < 5 ? "0xd87" : "0xd85");
    return text;
}

inline std::string power9_cpuinfo() {
    std::string text;
    for (int cpu = 0; cpu < 4; ++cpu)
        text += "processor\t: " + std::to_string(cpu) +
                "\ncpu\t\t: POWER9 (architected), altivec supported\nclock\t\t: "
                "2750.000000MHz\nrevision\t: 2.2 (pvr 004e 1202)\n\n";
    return text + "timebase\t: 512000000\nplatform\t: pSeries\nmodel\t\t: IBM,9009-42A\n"
                  "machine\t\t: CHRP IBM,9009-42A\nMMU\t\t: Radix\n";
}

// An old 32-bit ARM kernel: one "Processor" line above the blocks, no "model name".
inline std::string arm32_cpuinfo() {
    return "Processor\t: ARMv6-compatible processor rev 7 (v6l)\nprocessor\t: 0\n"
           "BogoMIPS\t: 697.95\n\nFeatures\t: swp half thumb fastmult vfp edsp java tls \n"
           "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU variant\t: 0x0\n"
           "CPU part\t: 0xb76\nCPU revision\t: 7\n\nHardware\t: BCM2708\n"
           "Revision\t: 000e\nSerial\t\t: 00000000a1b2c3d4\n";
}

// A RISC-V board: its cpuinfo names no processor, its device tree names the board.
inline std::string riscv_cpuinfo() {
    std::string text;
    for (int cpu = 0; cpu < 4; ++cpu)
        text += "processor\t: " + std::to_string(cpu) + "\nhart\t\t: " + std::to_string(cpu) +
                "\nisa\t\t: rv64imafdc_zicntr_zicsr_zifencei_zihpm_zba_zbb\nmmu\t\t: sv39\n"
                "uarch\t\t: sifive,u74-mc\nmvendorid\t: 0x489\nmarchid\t\t: 0x8000000000000007"
                "\nmimpid\t\t: 0x4210427\n\n";
    return text;
}

// The device tree's model file: the text and its terminating NUL.
inline void write_device_tree_model(const TempTree& t, const std::string& model) {
    t.write("sys/firmware/devicetree/base/model", model + std::string(1, '\0'));
}

// A single-core 32-bit board with 274 MiB of memory, 96 MiB of it in use.
inline void small_arm32_board(const TempTree& t) {
    t.write("proc/cpuinfo", arm32_cpuinfo());
    t.write("proc/meminfo", meminfo(280576, 120000, 182272));
    write_device_tree_model(t, "Example Board Model B Rev 2");
    write_topology(t, 0, 0, 0);
}

// A virtual machine that shows nothing but /proc: four CPUs in cpuinfo, no /sys at all.
inline void bare_vm(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(4, "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz"));
    t.write("proc/meminfo", meminfo(8388608, 6291456, 7340032));
    t.write("proc/stat", "cpu  10 0 10 100 0 0 0 0 0 0\ncpu0 10 0 10 100 0 0 0 0 0 0\n");
}

// Two-socket server: 2 packages x 64 cores x 2 threads = 256 CPUs (128 physical),
// numbered like Linux does (threads of core c on package p are p*64+c and 128+p*64+c).
// Two x86_pkg_temp zones at 61 °C, coretemp monitors, readable RAPL, zero throttle
// counters, 3500 MHz maxima, 512 GiB.
inline void server_256(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(256, "Intel(R) Xeon(R) Platinum 8380 CPU @ 2.30GHz"));
    t.write("proc/meminfo", meminfo(536870912, 268435456, 402653184));
    write_cpu_dir_extras(t, "0-255");
    for (int cpu = 0; cpu < 256; ++cpu) {
        write_topology(t, cpu, (cpu / 64) % 2, cpu % 64);
        write_siblings(t, cpu, std::to_string(cpu % 128) + "," + std::to_string(cpu % 128 + 128));
        write_max_freq(t, cpu, 3500000);
        write_cur_freq(t, cpu, 2300000 + static_cast<uint64_t>(cpu % 7) * 100000);
        write_throttle_count(t, cpu, 0);
    }
    for (int zone = 0; zone < 2; ++zone) {
        write_thermal_zone(t, zone, "x86_pkg_temp", "61000", {{"passive", "0"}});
        const std::string coretemp = write_hwmon(t, zone, "coretemp");
        t.write(coretemp + "/temp1_input", "61000\n");
        t.write(coretemp + "/temp1_crit", "100000\n");
    }
    write_energy(t, 987654321);
}

// A /proc/stat of the given online CPUs as the kernel writes it: only their lines, in
// ascending order. After `round` seconds CPU n has been busy load_of(n) of the time,
// so every CPU's load tells which line it came from.
inline double load_of(int cpu) {
    return (cpu % 10 + 1) / 10.0;
}
inline std::string proc_stat(const std::vector<int>& online, uint64_t round) {
    std::string lines;
    uint64_t busy_sum = 0;
    uint64_t idle_sum = 0;
    for (int cpu : online) {
        const uint64_t busy = static_cast<uint64_t>(cpu % 10 + 1) * 10 * round;
        const uint64_t idle = 100 * round - busy;
        busy_sum += busy;
        idle_sum += idle;
        lines += "cpu" + std::to_string(cpu) + " " + std::to_string(busy) + " 0 0 " +
                 std::to_string(idle) + " 0 0 0 0 0 0\n";
    }
    return "cpu  " + std::to_string(busy_sum) + " 0 0 " + std::to_string(idle_sum) +
           " 0 0 0 0 0 0\n" + lines + "intr 0\nctxt 0\nbtime 1700000000\nprocesses 1\n";
}

// An offline CPU keeps its directory with an "online" file that reads 0; its topology,
// throttle counter and readable clock files are gone.
inline void write_offline_cpu(const TempTree& t, int cpu) {
    t.write(cpu_dir(cpu) + "/online", "0\n");
}

// An online CPU alone on its core, with its clocks and a throttle counter at 0.
inline void write_online_cpu(const TempTree& t, int cpu, int core, uint64_t max_khz,
                             uint64_t cur_khz) {
    t.write(cpu_dir(cpu) + "/online", "1\n");
    write_topology(t, cpu, 0, core);
    write_siblings(t, cpu, std::to_string(cpu));
    write_max_freq(t, cpu, max_khz);
    write_cur_freq(t, cpu, cur_khz);
    write_throttle_count(t, cpu, 0);
}

// Eight cores whose two threads have adjacent numbers (0 and 1, 2 and 3, ...), with SMT
// switched off: every odd CPU is offline and missing from /proc/stat. Even CPUs run at
// 3100 + n MHz of 4500 MHz; each is alone on its core now.
inline std::vector<int> smt_off_workstation(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(8, "Intel(R) Xeon(R) w3-2435"));
    t.write("proc/meminfo", meminfo(33554432, 16777216, 25165824));
    write_cpu_dir_extras(t, "0-15", "0,2,4,6,8,10,12,14");
    t.write("sys/devices/system/cpu/smt/control", "off\n");
    t.write("sys/devices/system/cpu/smt/active", "0\n");
    std::vector<int> online;
    for (int cpu = 0; cpu < 16; ++cpu) {
        if (cpu % 2 == 1) {
            write_offline_cpu(t, cpu);
            continue;
        }
        online.push_back(cpu);
        write_online_cpu(t, cpu, cpu / 2, 4500000, 3100000 + static_cast<uint64_t>(cpu) * 1000);
    }
    t.write("proc/stat", proc_stat(online, 1));
    return online;
}

// Four cores without SMT, CPU 0 taken offline: CPUs 1-3 at 2000 + n MHz of 3500 MHz,
// with throttle counters at 0.
inline std::vector<int> cpu0_offline_desktop(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(3, "Intel(R) Core(TM) i5-7400 CPU @ 3.00GHz"));
    t.write("proc/meminfo", meminfo(8388608, 4194304, 6291456));
    write_cpu_dir_extras(t, "0-3", "1-3");
    write_offline_cpu(t, 0);
    const std::vector<int> online{1, 2, 3};
    for (int cpu : online)
        write_online_cpu(t, cpu, cpu, 3500000, 2000000 + static_cast<uint64_t>(cpu) * 1000);
    t.write("proc/stat", proc_stat(online, 1));
    return online;
}

// A partition of a large server: directories for 128 possible CPUs, of which 0-15 and
// 88-103 are present, as four cores of eight threads (0-7, 8-15, 88-95, 96-103). CPU n
// runs at 2000 + n MHz of 3800 MHz.
inline std::vector<int> sparse_partition(const TempTree& t) {
    t.write("proc/cpuinfo", power9_cpuinfo());
    t.write("proc/meminfo", meminfo(67108864, 33554432, 50331648));
    write_cpu_dir_extras(t, "0-15,88-103", "", "0-127");
    std::vector<int> present;
    for (int cpu = 0; cpu < 128; ++cpu) {
        t.mkdir(cpu_dir(cpu));
        if (cpu >= 16 && (cpu < 88 || cpu > 103))
            continue;
        present.push_back(cpu);
        const int first = cpu / 8 * 8;
        write_topology(t, cpu, 0, first);
        write_siblings(t, cpu, cpu_list(first, first + 7));
        write_max_freq(t, cpu, 3800000);
        write_cur_freq(t, cpu, 2000000 + static_cast<uint64_t>(cpu) * 1000);
    }
    t.write("proc/stat", proc_stat(present, 1));
    return present;
}

// Desktop hybrid on a mainline kernel: 8 performance cores with two threads at 5700 MHz
// (CPUs 0-15, siblings adjacent) and 16 efficiency cores at 4600 MHz (CPUs 16-31),
// known only from the PMU lists; no cpu_type files. 24 cores, 32 threads.
inline void hybrid_desktop(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(32, "Intel(R) Core(TM) i9-14900K"));
    t.write("proc/meminfo", meminfo(67108864, 33554432, 50331648));
    write_cpu_dir_extras(t, "0-31");
    write_pmu_lists(t, "0-15", "16-31");
    for (int cpu = 0; cpu < 32; ++cpu) {
        const bool performance = cpu < 16;
        write_topology(t, cpu, 0, performance ? cpu / 2 * 4 : 16 + cpu);
        write_siblings(t, cpu,
                       performance ? cpu_list(cpu & ~1, (cpu & ~1) + 1) : std::to_string(cpu));
        write_max_freq(t, cpu, performance ? 5700000 : 4600000);
        write_cur_freq(t, cpu, performance ? 5500000 : 4200000);
        write_throttle_count(t, cpu, 0);
    }
}

// arm64 board with 2 little cores (CPUs 0-1, 2016 MHz, capacity 497) and 4 big ones
// (CPUs 2-5, 2400 MHz, capacity 1024): the clocks alone are within one tier.
inline void arm64_big_little(const TempTree& t) {
    std::string cpuinfo;
    for (int cpu = 0; cpu < 6; ++cpu)
        cpuinfo += arm64_cpuinfo_block(cpu, "0x41", cpu < 2 ? "0xd03" : "0xd09");
    t.write("proc/cpuinfo", cpuinfo);
    t.write("proc/meminfo", meminfo(4194304, 1048576, 2097152));
    write_cpu_dir_extras(t, "0-5");
    for (int cpu = 0; cpu < 6; ++cpu) {
        const bool little = cpu < 2;
        write_topology(t, cpu, little ? 0 : 1, little ? cpu : cpu - 2);
        write_siblings(t, cpu, std::to_string(cpu));
        t.write(cpu_dir(cpu) + "/cpu_capacity", little ? "497\n" : "1024\n");
        write_max_freq(t, cpu, little ? 2016000 : 2400000);
        write_cur_freq(t, cpu, little ? 1000000 : 1800000);
    }
}

// A register or a field as the kernel prints it: "0x" and digits hexadecimal digits.
inline std::string hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// MIDR_EL1 of a core of revision r0p4 (variant 0, architecture 0xf), as
// regs/identification/midr_el1 holds it.
inline std::string arm64_midr(uint32_t implementer, uint32_t part) {
    return hex(uint64_t{implementer} << 24 | 0xf0000 | uint64_t{part} << 4 | 4, 16) + "\n";
}

constexpr uint32_t ARM_LTD = 0x41;
constexpr uint32_t QUALCOMM_INC = 0x51;

// One CPU of an arm64 machine: its part, its capacity and its maximum clock.
struct Arm64Cpu {
    uint32_t implementer;
    uint32_t part;
    uint64_t capacity;
    uint64_t max_khz;
};

inline std::vector<Arm64Cpu> operator*(int count, const Arm64Cpu& cpu) {
    return std::vector<Arm64Cpu>(static_cast<size_t>(count), cpu);
}
inline std::vector<Arm64Cpu> operator+(std::vector<Arm64Cpu> a, const std::vector<Arm64Cpu>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The features lines of ARMv8.0 and ARMv9.2 cores.
constexpr const char* ARMV80_FEATURES = "fp asimd evtstrm aes pmull sha1 sha2 crc32 cpuid";
constexpr const char* ARMV92_FEATURES =
    "fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp asimdhp cpuid asimdrdm jscvt fcma "
    "lrcpc dcpop sha3 sm3 sm4 asimddp sha512 sve asimdfhm dit uscat ilrcpc flagm sb paca pacg "
    "dcpodp sve2 sveaes svepmull svebitperm svesha3 svesm4 flagm2 frint svei8mm svebf16 i8mm "
    "bf16 dgh bti ecv afp wfxt";

// An arm64 machine of these CPUs, numbered from 0, each alone on its core, with their
// cpuinfo blocks, capacities and clocks; with_midr also with their ID registers, which
// older kernels do not publish. No thermal zones; 8 GiB with 6 GiB available.
inline void write_arm64_machine(const TempTree& t, const std::vector<Arm64Cpu>& cpus,
                                const std::string& features, bool with_midr) {
    std::string cpuinfo;
    for (size_t i = 0; i < cpus.size(); ++i) {
        const int cpu = static_cast<int>(i);
        const Arm64Cpu& c = cpus[i];
        cpuinfo += arm64_cpuinfo_block(cpu, hex(c.implementer, 2), hex(c.part, 3), features);
        write_topology(t, cpu, 0, cpu);
        write_siblings(t, cpu, std::to_string(cpu));
        t.write(cpu_dir(cpu) + "/cpu_capacity", std::to_string(c.capacity) + "\n");
        write_max_freq(t, cpu, c.max_khz);
        write_cur_freq(t, cpu, c.max_khz / 2);
        if (with_midr) {
            t.write(cpu_dir(cpu) + "/regs/identification/midr_el1",
                    arm64_midr(c.implementer, c.part));
            t.write(cpu_dir(cpu) + "/regs/identification/revidr_el1", hex(0, 16) + "\n");
        }
    }
    t.write("proc/cpuinfo", cpuinfo);
    t.write("proc/meminfo", meminfo(8388608, 4194304, 6291456));
    write_cpu_dir_extras(t, cpu_list(0, static_cast<int>(cpus.size()) - 1));
}

// ACPI arm64 workstation whose capacities come from each CPU's own highest performance:
// 4 Cortex-A520 (CPUs 0-3, capacities 505 and 520, 1800 and 1850 MHz) and 8 Cortex-A720
// (CPUs 4-11, capacities 990 and 1012 at 2700 and 2760 MHz, CPU 7 favoured at 1024 and
// 2800 MHz).
inline void arm64_cppc_workstation(const TempTree& t) {
    constexpr uint32_t A520 = 0xd80;
    constexpr uint32_t A720 = 0xd81;
    write_arm64_machine(
        t,
        2 * Arm64Cpu{ARM_LTD, A520, 505, 1800000} + 2 * Arm64Cpu{ARM_LTD, A520, 520, 1850000} +
            3 * Arm64Cpu{ARM_LTD, A720, 990, 2700000} + 1 * Arm64Cpu{ARM_LTD, A720, 1024, 2800000} +
            4 * Arm64Cpu{ARM_LTD, A720, 1012, 2760000},
        ARMV92_FEATURES, true);
}

// ACPI arm64 laptop of twelve cores of one part (Oryon) in two capacity tiers: CPUs 0-7
// at 1017 and 3400 MHz but CPU 3 at 1024 and 3420 MHz, CPUs 8-11 at 705 and 713 with
// 2360 and 2380 MHz.
inline void arm64_one_part_laptop(const TempTree& t) {
    constexpr uint32_t ORYON = 0x001;
    write_arm64_machine(t,
                        3 * Arm64Cpu{QUALCOMM_INC, ORYON, 1017, 3400000} +
                            1 * Arm64Cpu{QUALCOMM_INC, ORYON, 1024, 3420000} +
                            4 * Arm64Cpu{QUALCOMM_INC, ORYON, 1017, 3400000} +
                            2 * Arm64Cpu{QUALCOMM_INC, ORYON, 713, 2380000} +
                            2 * Arm64Cpu{QUALCOMM_INC, ORYON, 705, 2360000},
                        ARMV82_FEATURES, true);
}

// A board whose device tree gives no capacity-dmips-mhz, so every CPU reads 1024:
// 2 Cortex-A53 (CPUs 0-1) clocked at 1896 MHz, above the 4 Cortex-A73 (CPUs 2-5, 1800 MHz).
inline void arm64_equal_capacities(const TempTree& t) {
    write_arm64_machine(t,
                        2 * Arm64Cpu{ARM_LTD, 0xd03, 1024, 1896000} +
                            4 * Arm64Cpu{ARM_LTD, 0xd09, 1024, 1800000},
                        ARMV80_FEATURES, true);
}

// RK3399 on an older kernel, capacities from its device tree: 4 Cortex-A53 (CPUs 0-3,
// capacity 485, 1416 MHz) and 2 Cortex-A72 (CPUs 4-5, capacity 1024, 1800 MHz); no
// midr_el1, only the blocks of /proc/cpuinfo name the parts.
inline void rk3399_board(const TempTree& t) {
    write_arm64_machine(
        t, 4 * Arm64Cpu{ARM_LTD, 0xd03, 485, 1416000} + 2 * Arm64Cpu{ARM_LTD, 0xd08, 1024, 1800000},
        ARMV80_FEATURES, false);
}

// One AMD package of two dies with four cores each, two threads per core numbered n
// and n + 8; core ids start again at 0 on each die. 8 cores, 16 threads.
inline void multi_die_server(const TempTree& t) {
    t.write("proc/cpuinfo", cpuinfo_blocks(16, "AMD EPYC 7262 8-Core Processor"));
    t.write("proc/meminfo", meminfo(67108864, 33554432, 50331648));
    write_cpu_dir_extras(t, "0-15");
    for (int cpu = 0; cpu < 16; ++cpu) {
        const int first = cpu % 8;
        write_topology(t, cpu, 0, first % 4);
        t.write(cpu_dir(cpu) + "/topology/die_id", std::to_string(first / 4) + "\n");
        write_siblings(t, cpu, std::to_string(first) + "," + std::to_string(first + 8));
        write_max_freq(t, cpu, 3400000);
    }
}

// s390-like machine: 20 CPUs, one per core, package id -1 and core ids that repeat
// (six distinct), in books and drawers. No cpufreq. 20 cores.
inline void s390_like(const TempTree& t) {
    t.write("proc/cpuinfo", "vendor_id       : IBM/S390\n# processors    : 20\n");
    t.write("proc/meminfo", meminfo(16777216, 8388608, 12582912));
    write_cpu_dir_extras(t, "0-19");
    for (int cpu = 0; cpu < 20; ++cpu) {
        write_topology(t, cpu, -1, cpu % 6);
        t.write(cpu_dir(cpu) + "/topology/book_id", std::to_string(cpu / 10) + "\n");
        t.write(cpu_dir(cpu) + "/topology/drawer_id", "0\n");
        write_siblings(t, cpu, std::to_string(cpu));
    }
}

// Malformed content for every numeric kernel file of broken_machine.
enum class BadValue { empty, text, negative, beyond_64_bits, unreadable };

inline void write_bad(const TempTree& t, const std::string& file, BadValue bad) {
    switch (bad) {
    case BadValue::empty:
        t.write(file, "");
        break;
    case BadValue::text:
        t.write(file, "n/a\n");
        break;
    case BadValue::negative:
        t.write(file, "-5000\n");
        break;
    case BadValue::beyond_64_bits:
        t.write(file, "18446744073709551616\n");
        break;
    case BadValue::unreadable:
        // A directory: opens, but reading it fails, also for root.
        t.mkdir(file);
        break;
    }
}

// Two CPUs whose type and name files are sound, so every sensor is found, but whose
// numeric files (clocks, counters, topology, temperatures, trip points, energy and the
// MemTotal figure) all hold the same bad value.
inline void broken_machine(const TempTree& t, BadValue bad) {
    t.write("proc/cpuinfo", cpuinfo_blocks(2, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"));
    std::string mem_total;
    switch (bad) {
    case BadValue::empty:
        mem_total = "";
        break;
    case BadValue::text:
        mem_total = "n/a";
        break;
    case BadValue::negative:
        mem_total = "-5000";
        break;
    case BadValue::beyond_64_bits:
        mem_total = "18446744073709551616";
        break;
    case BadValue::unreadable:
        break;
    }
    if (bad == BadValue::unreadable)
        t.mkdir("proc/meminfo");
    else
        t.write("proc/meminfo", "MemTotal:       " + mem_total + " kB\nMemAvailable:   1024 kB\n");
    for (int cpu = 0; cpu < 2; ++cpu) {
        const std::string dir = cpu_dir(cpu);
        write_bad(t, dir + "/topology/physical_package_id", bad);
        write_bad(t, dir + "/topology/core_id", bad);
        write_bad(t, dir + "/cpufreq/scaling_cur_freq", bad);
        write_bad(t, dir + "/cpufreq/cpuinfo_max_freq", bad);
        write_bad(t, dir + "/thermal_throttle/core_throttle_count", bad);
    }
    const std::string zone = link_class_entry(t, "sys/class/thermal/thermal_zone0",
                                              "sys/devices/virtual/thermal/thermal_zone0");
    t.write(zone + "/type", "x86_pkg_temp\n");
    write_bad(t, zone + "/temp", bad);
    t.write(zone + "/trip_point_0_type", "passive\n");
    write_bad(t, zone + "/trip_point_0_temp", bad);
    write_bad(t, "sys/class/powercap/intel-rapl/intel-rapl:0/energy_uj", bad);
}

} // namespace machine_fixtures
