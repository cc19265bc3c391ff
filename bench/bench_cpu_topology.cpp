#include "cpu_topology.h"
#include "temp_tree.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// "cpu" and a number, not cpufreq, cpuidle and the like.
bool is_cpu_entry(const std::string& name) {
    return name.size() > 3 && name.starts_with("cpu") &&
           name.find_first_not_of("0123456789", 3) == std::string::npos;
}

// 256 CPUs without core types: every type file is missed, then every clock is read.
void write_server(const TempTree& t) {
    for (int cpu = 0; cpu < 256; ++cpu)
        t.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/cpuinfo_max_freq",
                cpu % 16 == 0 ? "3700000\n" : "3500000\n");
}

// 256 CPUs with two core types: every type file and every clock is read.
void write_hybrid(const TempTree& t) {
    for (int cpu = 0; cpu < 256; ++cpu) {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(256, t.root()));
}
BENCHMARK(BM_DetectServer256)->Unit(benchmark::kMillisecond);

void BM_DetectHybrid256(benchmark::State& state) {
    TempTree t;
    write_hybrid(t);
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(256, t.root()));
}
BENCHMARK(BM_DetectHybrid256)->Unit(benchmark::kMillisecond);

void BM_DetectThisMachine(benchmark::State& state) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", error))
        count += is_cpu_entry(entry.path().filename().string());
    for (auto _ : state)
        benchmark::DoNotOptimize(CpuTopology::detect(count));
    state.counters["cpus"] = count;
}
BENCHMARK(BM_DetectThisMachine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
