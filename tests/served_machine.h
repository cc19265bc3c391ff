#pragma once

// Fixture machines for the tests against a private pmcd: their counters, a small machine
// that any test machine can serve whole, and a pmcd serving one.

#include "machine_fixtures.h"
#include "private_pmcd.h"
#include "temp_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace served_machine {

using namespace std::chrono_literals;

// Per CPU, the eight counters of a /proc/stat line (user nice system idle iowait irq
// softirq steal), in ticks; a CPU without counters has no line, as when it is offline.
using StatLines = std::vector<std::optional<std::vector<uint64_t>>>;

inline std::string proc_stat(const StatLines& lines) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (size_t cpu = 0; cpu < lines.size(); ++cpu) {
        if (!lines[cpu])
            continue;
        text += "cpu" + std::to_string(cpu);
        for (uint64_t value : *lines[cpu])
            text += " " + std::to_string(value);
        text += " 0 0\n";
    }
    return text + "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
}

// Counters for `cpus` CPUs after `round` seconds of a load that differs per CPU and is
// spread over every kind of time.
inline StatLines counters_at(int cpus, uint64_t round) {
    StatLines lines;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        const uint64_t c = static_cast<uint64_t>(cpu);
        lines.push_back(std::vector<uint64_t>{(10 + c) * round, 2 * round, (5 + c % 3) * round,
                                              (60 - c) * round, 3 * round, round, 2 * round,
                                              (c % 2) * round});
    }
    return lines;
}

// The kernel's "cpu MHz" lines as the clocks of scaling_cur_freq: pmcd reads the former,
// the local reader the latter, and a real x86 kernel writes the same in both.
inline void match_cpuinfo_clocks(const TempTree& t, int cpus) {
    std::string cpuinfo = t.read("proc/cpuinfo");
    size_t at = 0;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        at = cpuinfo.find("cpu MHz\t\t: ", at);
        if (at == std::string::npos)
            return;
        at += 11;
        const size_t end = cpuinfo.find('\n', at);
        const std::string khz =
            t.read(machine_fixtures::cpu_dir(cpu) + "/cpufreq/scaling_cur_freq");
        cpuinfo.replace(at, end - at, std::to_string(std::stoul(khz) / 1000) + ".000");
    }
    t.write("proc/cpuinfo", cpuinfo);
}

// Polls until `done` holds or `limit` passes; true when it held.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// Two CPUs of two clock tiers: the largest machine that every test machine can serve whole.
inline void two_tier_pair(const TempTree& t) {
    t.write("proc/cpuinfo", machine_fixtures::cpuinfo_blocks(2, "Intel(R) Core(TM) i5-1240U"));
    t.write("proc/meminfo", machine_fixtures::meminfo(8388608, 1048576, 2097152));
    machine_fixtures::write_cpu_dir_extras(t, "0-1");
    for (int cpu = 0; cpu < 2; ++cpu) {
        machine_fixtures::write_topology(t, cpu, 0, cpu);
        machine_fixtures::write_siblings(t, cpu, std::to_string(cpu));
        machine_fixtures::write_max_freq(t, cpu, cpu == 0 ? 4400000 : 3300000);
        machine_fixtures::write_cur_freq(t, cpu, cpu == 0 ? 1900000 : 1200000);
    }
}

// The CPUs that pmcd's Linux agent serves of a fixture machine: it counts no more than the
// machine running the tests has (glibc reads the real /sys for that).
inline int servable_cpus(int cpus) {
    return std::min(cpus, static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)));
}

// A fixture machine served by a pmcd of its own, with its counters at round 1; trimmed to
// the CPUs the agent can serve here, so that the local readers see the same machine.
struct ServedMachine {
    ServedMachine(void (*build)(const TempTree&), int all_cpus)
        : cpus(servable_cpus(all_cpus)), pmcd(tree.root()) {
        build(tree);
        match_cpuinfo_clocks(tree, cpus);
        if (cpus < all_cpus) {
            const std::string list = machine_fixtures::cpu_list(0, cpus - 1) + "\n";
            tree.write("sys/devices/system/cpu/present", list);
            tree.write("sys/devices/system/cpu/online", list);
        }
        tree.replace("proc/stat", proc_stat(counters_at(cpus, 1)));
    }
    TempTree tree;
    int cpus;
    PrivatePmcd pmcd;
};

// The small machine, served by a pmcd that demands a login with `password`.
struct GuardedMachine : ServedMachine {
    explicit GuardedMachine(std::string password) : ServedMachine(two_tier_pair, 2) {
        pmcd.require_login(std::move(password));
    }
};

// One machine and its pmcd for the whole test program, made on first use; null when pmcd is
// not installed. Tests that stop it leave it for the next one to start again.
inline ServedMachine* shared_machine() {
    static const std::unique_ptr<ServedMachine> machine =
        PrivatePmcd::missing_tool().empty() ? std::make_unique<ServedMachine>(two_tier_pair, 2)
                                            : nullptr;
    return machine.get();
}

// The shared machine served, for a test's set-up: why it cannot be, or empty.
inline std::string serve_shared_machine() {
    ServedMachine* machine = shared_machine();
    if (!machine)
        return PrivatePmcd::missing_tool();
    machine->pmcd.resume();
    if (machine->pmcd.pid() <= 0 && !machine->pmcd.start())
        return machine->pmcd.reason();
    return {};
}

} // namespace served_machine
