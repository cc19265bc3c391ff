#include "machine/pcp_host.h"
#include "machine/pcp_machine.h"
#include "machine/pcp_session.h"
#include "private_pmcd.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// A watched host on loopback: a private pmcd serving this machine's own /proc and /sys.

namespace {

using namespace std::chrono_literals;

constexpr auto WATCHED_FOR = 20s;

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// User and system time of every process in the group, pmcd's and its agent's.
double group_cpu_seconds(pid_t group) {
    double ticks = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field[13];
        for (std::string& f : field)
            fields >> f;
        // Fields after the name: state ppid pgrp ... utime (12th) stime (13th).
        if (std::stol(field[2]) != group)
            continue;
        ticks += std::stod(field[11]) + std::stod(field[12]);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::unique_ptr<PrivatePmcd> start_pmcd(benchmark::State& state) {
    auto pmcd = std::make_unique<PrivatePmcd>("/");
    if (!pmcd->start()) {
        state.SkipWithError(pmcd->reason().c_str());
        return nullptr;
    }
    return pmcd;
}

// One fetch of every metric the window reads, answered.
void BM_Fetch(benchmark::State& state) {
    const auto pmcd = start_pmcd(state);
    if (!pmcd)
        return;
    pcp_host::prepare_library();
    PcpSession session(pmcd->host());
    std::string message;
    if (session.connect(message) != PcpSession::Status::CONNECTED) {
        state.SkipWithError(message.c_str());
        return;
    }
    PcpReadings readings;
    for (auto _ : state) {
        if (!session.fetch(readings))
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(readings);
    }
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// A watched host as the window has it: the client's and pmcd's CPU time per second.
void BM_WatchedHostCpu(benchmark::State& state) {
    const auto pmcd = start_pmcd(state);
    if (!pmcd)
        return;
    for (auto _ : state) {
        PcpMachine machine(pmcd->host());
        machine.start();
        std::this_thread::sleep_for(2s);
        const double client = own_cpu_seconds();
        const double server = group_cpu_seconds(pmcd->pid());
        std::this_thread::sleep_for(WATCHED_FOR);
        const double seconds = std::chrono::duration<double>(WATCHED_FOR).count();
        state.counters["client_ms_per_s"] = (own_cpu_seconds() - client) * 1000 / seconds;
        state.counters["pmcd_ms_per_s"] =
            (group_cpu_seconds(pmcd->pid()) - server) * 1000 / seconds;
        machine.stop();
    }
}
BENCHMARK(BM_WatchedHostCpu)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
