/*
 * Times three costs of CPUReader on a made-up machine of 256 CPUs: a whole sampling step, the
 * parse of the text alone and the copy of the per-CPU data. server_stat() makes the text, which
 * reaches a reader through a temporary tree or goes straight to the parser. Trees, texts and first
 * samples are ready before each timed loop.
 */
#include "machine/cpu_reader.h"
#include "temp_tree.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string server_stat(int cpus, uint64_t step) {
    std::string text = "cpu  123456 789 45678 9876543 2345 0 678 0 0 0\n";
    for (int i = 0; i < cpus; ++i) {
        // CPU 2 at step 1 gives 100000 + 2000 + 100 = 102100, so its line reads user 102100,
        // system 34033 and idle 918900. A step adds 100 to user and 900 to idle, so the counters
        // only grow, as a kernel's do.
        const uint64_t base = 100000 + static_cast<uint64_t>(i) * 1000 + step * 100;
        text += "cpu" + std::to_string(i) + " " + std::to_string(base) + " 12 " +
                std::to_string(base / 3) + " " + std::to_string(base * 9) + " 321 0 45 0 0 0\n";
    }
    text += "intr 123456789 0 0 0 0\nctxt 987654321\nbtime 1700000000\nprocesses 123456\n"
            "procs_running 2\nprocs_blocked 0\nsoftirq 1 2 3 4 5 6 7 8 9 10\n";
    return text;
}

// One sampler step on a 256-CPU machine: read and parse the file, then publish.
void BM_SampleStep256(benchmark::State& state) {
    TempTree tree;
    tree.write("proc/stat", server_stat(256, 0));
    CPUReader reader(tree.root());
    reader.take_first_sample();
    // Written outside the loop to keep file writing out of the time; every timed pass reads this
    // same text.
    tree.write("proc/stat", server_stat(256, 1));
    for (auto _ : state)
        reader.sample_once();
    benchmark::DoNotOptimize(reader.get_total());
}
BENCHMARK(BM_SampleStep256)->Unit(benchmark::kMicrosecond);

void BM_ParseStatText256(benchmark::State& state) {
    const std::string text = server_stat(256, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CPUReader::parse_stat_text(text));
}
BENCHMARK(BM_ParseStatText256)->Unit(benchmark::kMicrosecond);

// What the window copies out every second.
void BM_CopyCores256(benchmark::State& state) {
    TempTree tree;
    tree.write("proc/stat", server_stat(256, 0));
    CPUReader reader(tree.root());
    reader.take_first_sample();
    for (uint64_t step = 1; step <= 60; ++step) {
        tree.write("proc/stat", server_stat(256, step));
        reader.sample_once();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.get_cores());
}
BENCHMARK(BM_CopyCores256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
