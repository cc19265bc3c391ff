/*
 * Times one sampling pass of SystemMetrics on a written 256-CPU tree and on the running machine,
 * and the object's construction on the written tree. The passes reuse one object built before the
 * loop.
 */
#include "machine/system_metrics.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Server256Pass(benchmark::State& state) {
    TempTree t;
    machine_fixtures::server_256(t);
    SystemMetrics metrics(t.root());
    for (auto _ : state)
        metrics.sample_once();
    state.counters["cpus"] = metrics.get_core_count();
}
BENCHMARK(BM_Server256Pass)->Unit(benchmark::kMillisecond);

void BM_Server256Detection(benchmark::State& state) {
    TempTree t;
    machine_fixtures::server_256(t);
    for (auto _ : state) {
        // Built anew in every pass, so the time covers construction, one get_core_count() and
        // destruction.
        SystemMetrics metrics(t.root());
        benchmark::DoNotOptimize(metrics.get_core_count());
    }
}
BENCHMARK(BM_Server256Detection)->Unit(benchmark::kMillisecond);

void BM_ThisMachinePass(benchmark::State& state) {
    SystemMetrics metrics;
    for (auto _ : state)
        metrics.sample_once();
    state.counters["cpus"] = metrics.get_core_count();
}
BENCHMARK(BM_ThisMachinePass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
