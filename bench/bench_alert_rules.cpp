#include "machine/alert_rules.h"

#include <benchmark/benchmark.h>

namespace {

// A refresh's check of every rule, all switched on, on a machine of `cpus` CPUs whose loads
// call for nothing, and on one whose every CPU stays pegged (an episode under way, alerted
// once).
void check_rules(benchmark::State& state, double usage) {
    const auto cpus = static_cast<size_t>(state.range(0));
    Snapshot snapshot;
    snapshot.cores.resize(cpus);
    for (CoreStats& core : snapshot.cores)
        core.usage = usage;
    snapshot.total = usage;
    snapshot.temperature = 60.0;
    snapshot.temp_limit = 100.0;
    AlertChoices all;
    all.pegged = all.busy = all.lost = true;
    AlertRules rules;
    rules.set_choices(all);
    auto now = AlertRules::Clock::time_point{};
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        benchmark::DoNotOptimize(rules.check(snapshot, now));
    }
}

void BM_AlertRulesQuiet(benchmark::State& state) {
    check_rules(state, 0.2);
}
BENCHMARK(BM_AlertRulesQuiet)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_AlertRulesAllPegged(benchmark::State& state) {
    check_rules(state, 1.0);
}
BENCHMARK(BM_AlertRulesAllPegged)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
