/*
 * Times CpuTopology::detect() on three written trees of 256 CPUs and on the running machine. The
 * trees differ in where core types can be found: nowhere, in a type file for each CPU, or in two
 * CPU lists. Each benchmark prepares its tree and its CPU numbers before the loop, so detection
 * alone is timed.
 */
#include "machine/cpu_topology.h"
#include "machine/system_metrics_identity.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// 256 CPUs without core types: every type file is missed, then every clock is read.
void write_server(const TempTree& t) {
    // Clocks are in kHz: the sixteen CPUs 0, 16, ... 240 get 3.7 GHz and the other 240 get 3.5
    // GHz, so the clocks differ although no file names a core type.
    for (int cpu = 0; cpu < 256; ++cpu)
        t.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/cpuinfo_max_freq",
                cpu % 16 == 0 ? "3700000\n" : "3500000\n");
}

// 256 CPUs with two core types in the PMU lists, as mainline kernels publish them.
void write_pmu_hybrid(const TempTree& t) {
    // The two lists cover all 256 CPUs without overlap, 64 and 192 of them, and the clocks below
    // change at the same CPU 64. Move both together.
    t.write("sys/devices/cpu_core/cpus", "0-63\n");
    t.write("sys/devices/cpu_atom/cpus", "64-255\n");
    for (int cpu = 0; cpu < 256; ++cpu)
        t.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/cpuinfo_max_freq",
                cpu < 64 ? "5000000\n" : "3700000\n");
}

// 256 CPUs with two core types: every type file and every clock is read.
void write_hybrid(const TempTree& t) {
    for (int cpu = 0; cpu < 256; ++cpu) {
        // The same split and clocks as in write_pmu_hybrid(), so the two hybrid benchmarks differ
        // only in where the core types are written.
        const bool performance = cpu < 64;
        t.write("sys/bus/cpu/devices/cpu" + std::to_string(cpu) + "/cpu_type",
                performance ? "intel_core\n" : "intel_atom\n");
        t.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/cpuinfo_max_freq",
                performance ? "5000000\n" : "3700000\n");
    }
}

void BM_DetectServer256(benchmark::State& state) {
    TempTree t;
    write_server(t);
    const std::vector<int> cpus = machine_fixtures::cpu_range(0, 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(cpus, t.root()));
}
BENCHMARK(BM_DetectServer256)->Unit(benchmark::kMillisecond);

void BM_DetectHybrid256(benchmark::State& state) {
    TempTree t;
    write_hybrid(t);
    const std::vector<int> cpus = machine_fixtures::cpu_range(0, 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(cpus, t.root()));
}
BENCHMARK(BM_DetectHybrid256)->Unit(benchmark::kMillisecond);

void BM_DetectPmuHybrid256(benchmark::State& state) {
    TempTree t;
    write_pmu_hybrid(t);
    const std::vector<int> cpus = machine_fixtures::cpu_range(0, 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(cpus, t.root()));
}
BENCHMARK(BM_DetectPmuHybrid256)->Unit(benchmark::kMillisecond);

void BM_DetectThisMachine(benchmark::State& state) {
    const std::vector<int> cpus = metrics::read_cpu_numbers("/");
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(cpus));
    // The time depends on the machine it runs on, so the CPU count is reported beside it.
    state.counters["cpus"] = static_cast<double>(cpus.size());
}
BENCHMARK(BM_DetectThisMachine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
