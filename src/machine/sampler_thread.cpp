#include "machine/sampler_thread.h"

#include <utility>

SamplerThread::~SamplerThread() {
    stop();
}

void SamplerThread::start(Pass first, Pass each, std::chrono::steady_clock::duration period) {
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this, first = std::move(first), each = std::move(each), period] {
        run(first, each, period);
    });
}

void SamplerThread::stop() {
    {
        // Under the lock, so the worker cannot miss the wake-up between its test and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SamplerThread::run(const Pass& first, const Pass& each,
                        std::chrono::steady_clock::duration period) {
    first();
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // A deadline on the steady clock: a spurious wake-up does not restart the period,
        // and a change of the wall clock does not stretch or cut it.
        const auto due = next_due(std::chrono::steady_clock::now(), period);
        if (m_wake.wait_until(lock, due, [this] { return m_stopping; }))
            break;
        lock.unlock();
        each();
        lock.lock();
    }
}

std::chrono::steady_clock::time_point
SamplerThread::next_due(std::chrono::steady_clock::time_point now,
                        std::chrono::steady_clock::duration period) {
    if (period <= std::chrono::steady_clock::duration::zero())
        return now;
    // Half a period at least, so that no pass measures a moment.
    const auto earliest = (now + period / 2).time_since_epoch();
    const auto steps = (earliest + period - std::chrono::steady_clock::duration(1)) / period;
    return std::chrono::steady_clock::time_point(steps * period);
}
