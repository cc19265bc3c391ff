#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The worker of a sampler: a first pass at once, then passes on the steady clock's grid of
// the period until stop(), at least half a period apart. Samplers whose periods are
// multiples of one another thus wake together, once for all of them rather than each on
// its own. The pause is one timed wait that stop() wakes, not a sleep, so
// quitting never waits out the rest of a period; and not a polled flag either, since on
// an idle desktop every wake-up costs CPU time and keeps the processor out of deep sleep.
class SamplerThread {
public:
    using Pass = std::function<void()>;

    SamplerThread() = default;
    ~SamplerThread();
    SamplerThread(const SamplerThread&) = delete;
    SamplerThread& operator=(const SamplerThread&) = delete;

    // Does nothing while a worker runs.
    void start(Pass first, Pass each, std::chrono::steady_clock::duration period);
    // Returns once the worker has ended; a pass under way is finished first.
    void stop();

    // When the pass after one that ended at `now` is due.
    static std::chrono::steady_clock::time_point
    next_due(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration period);

private:
    void run(const Pass& first, const Pass& each, std::chrono::steady_clock::duration period);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};
