#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The worker of a sampler: a first pass at once, then one pass a period after the end
// of each until stop(). The pause is one timed wait that stop() wakes, not a sleep, so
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

private:
    void run(const Pass& first, const Pass& each, std::chrono::steady_clock::duration period);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};
