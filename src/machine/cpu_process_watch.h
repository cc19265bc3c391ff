#pragma once

#include "machine/cpu_process_scan.h"
#include "machine/sampling.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Scans the processes of one CPU once a second on its own thread, only between start() and
// stop(), and keeps the latest result for the main loop to copy. Nothing of it runs while
// stopped, so a window that shows no processes pays nothing for them.
class CpuProcessWatch {
public:
    static constexpr std::chrono::milliseconds PERIOD = sampling::INTERVAL;
    // Processes kept per result.
    static constexpr size_t TOP = 5;

    // root: the directory that holds proc/ ("/" on a real machine).
    explicit CpuProcessWatch(std::string root = "/");
    ~CpuProcessWatch();
    CpuProcessWatch(const CpuProcessWatch&) = delete;
    CpuProcessWatch& operator=(const CpuProcessWatch&) = delete;

    // Watches `cpu`: a baseline pass at once, then one pass a period. While running, only the
    // CPU changes; a start after a stop begins with a new baseline.
    void start(int cpu);
    // Returns at once but for the join: a pass under way gives up within one process.
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The latest result for the CPU watched now; nothing before its first interval.
    std::optional<CpuProcesses> latest() const;
    // Passes begun since the watch was made, for those who must wait for one.
    int passes() const { return m_passes.load(); }

private:
    void run(const std::stop_token& stop);

    const std::string m_root;
    std::atomic<int> m_cpu{0};
    std::atomic<int> m_passes{0};
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<CpuProcesses> m_latest;
    std::jthread m_thread;
};
