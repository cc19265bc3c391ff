#include "machine/cpu_process_scan.h"
#include "temp_tree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The popover's scan runs once a second while it is open, so its CPU time per pass is its
// CPU time per second.

std::string task_stat(int tid, int ticks, int processor) {
    std::string line = std::to_string(tid) + " (worker " + std::to_string(tid % 97) + ") S";
    for (int field = 4; field <= 52; ++field)
        line += " " + std::to_string(field == 14 ? ticks : field == 39 ? processor : field);
    return line + "\n";
}

// 2,000 processes of 10 threads each on 16 CPUs, as a busy desktop or a build server has.
const TempTree& large_tree() {
    static const std::unique_ptr<TempTree> tree = [] {
        auto made = std::make_unique<TempTree>();
        std::string stat = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int cpu = 0; cpu < 16; ++cpu)
            stat += "cpu" + std::to_string(cpu) + " 100 0 100 1000 0 0 0 0 0 0\n";
        made->write("proc/stat", stat);
        for (int pid = 1000; pid < 3000; ++pid) {
            for (int thread = 0; thread < 10; ++thread) {
                const int tid = thread == 0 ? pid : 100000 + pid * 10 + thread;
                made->write("proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                                "/stat",
                            task_stat(tid, tid % 50, tid % 16));
            }
        }
        return made;
    }();
    return *tree;
}

void BM_ScanThisMachine(benchmark::State& state) {
    CpuProcessScan scan("/");
    scan.scan(0, 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(scan.scan(0, 5));
}
BENCHMARK(BM_ScanThisMachine)->Unit(benchmark::kMillisecond);

void BM_Scan20000Threads(benchmark::State& state) {
    CpuProcessScan scan(large_tree().root());
    scan.scan(3, 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(scan.scan(3, 5));
}
BENCHMARK(BM_Scan20000Threads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
