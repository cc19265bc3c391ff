/*
 * Repeats scan passes on a worker thread and keeps the newest result under a mutex for other
 * threads to copy, while the CPU to watch reaches the worker through an atomic.
 */
#include "machine/cpu_process_watch.h"

#include <utility>

CpuProcessWatch::CpuProcessWatch(std::string root) : m_root(std::move(root)) {}

CpuProcessWatch::~CpuProcessWatch() {
    stop();
}

void CpuProcessWatch::start(int cpu) {
    if (m_cpu.exchange(cpu) != cpu) {
        std::lock_guard lock(m_mutex);
        m_latest.reset();
    }
    if (m_thread.joinable())
        return;
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void CpuProcessWatch::stop() {
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_wake.notify_all();
    m_thread.join();
    m_thread = std::jthread();
    // Cleared only after the join, when the worker can no longer store a result.
    std::lock_guard lock(m_mutex);
    m_latest.reset();
}

std::optional<CpuProcesses> CpuProcessWatch::latest() const {
    std::lock_guard lock(m_mutex);
    // A pass begun before the CPU changed may store its result after start() cleared the old one.
    if (m_latest && m_latest->cpu != m_cpu.load())
        return std::nullopt;
    return m_latest;
}

void CpuProcessWatch::run(const std::stop_token& stop) {
    // Owned by the worker alone: the baseline of one watch, never shared.
    CpuProcessScan scan(m_root);
    while (!stop.stop_requested()) {
        ++m_passes;
        std::optional<CpuProcesses> result = scan.scan(m_cpu.load(), TOP, stop);
        std::unique_lock lock(m_mutex);
        // An empty result, from a baseline or stopped pass, leaves the previous one in place.
        if (result)
            m_latest = std::move(result);
        // A deadline on the steady clock, woken at once by stop().
        const auto due = std::chrono::steady_clock::now() + PERIOD;
        m_wake.wait_until(lock, stop, due, [] { return false; });
    }
}
