/*
 * Turns successive samples of the CPUs' time counters into loads, their split and their histories.
 * first() stores a baseline, and next() compares each later sample with the one before and then
 * keeps it for the following call. One mutex guards all of this state, and the getters hand out
 * copies. figures() copies everything under a single lock, so its parts belong to the same
 * refresh, which separate getter calls do not ensure.
 */
#include "machine/cpu_load.h"

#include <algorithm>

namespace {

using Counters = CpuLoad::Counters;

// The counters that make up the elapsed time. One left out would shrink the total and make every
// share too large.
constexpr uint64_t Counters::*const FIELDS[] = {
    &Counters::user,   &Counters::nice, &Counters::system,  &Counters::idle,
    &Counters::iowait, &Counters::irq,  &Counters::softirq, &Counters::steal};

// CPUs missing from the sample are offline: their entries say so and lose their history.
void mark_reporting(std::vector<CoreStats>& cores, const CpuLoad::Sample& sample) {
    cores.resize(sample.size());
    for (size_t cpu = 0; cpu < sample.size(); ++cpu) {
        // The whole entry is replaced, which clears usage, split and history along with setting
        // `offline`.
        if (!sample[cpu])
            cores[cpu] = CoreStats{0.0, {}, true, {}};
        else
            cores[cpu].offline = false;
    }
}

void push_capped(std::deque<double>& history, double value) {
    history.push_back(value);
    while (history.size() > static_cast<size_t>(CpuLoad::HISTORY_SIZE))
        history.pop_front();
}

} // namespace

std::optional<uint64_t> CpuLoad::elapsed(const Counters& prev, const Counters& curr) {
    uint64_t dt = 0;
    for (const auto field : FIELDS) {
        // The counters are unsigned, so one that went backwards would wrap to a huge step; the
        // pair is given up instead.
        if (curr.*field < prev.*field)
            return std::nullopt;
        dt += curr.*field - prev.*field;
    }
    return dt;
}

double CpuLoad::busy_fraction(const Counters& prev, const Counters& curr) {
    const std::optional<uint64_t> dt = elapsed(prev, curr);
    if (!dt || *dt == 0)
        return 0.0;
    // Waiting for I/O counts as idle. Steps of user 30, system 10, idle 50 and iowait 10 make 100
    // in all, 60 of them idle, so the load is 0.4. Both idle steps are part of the total, so the
    // subtraction below cannot wrap.
    const uint64_t idle = (curr.idle - prev.idle) + (curr.iowait - prev.iowait);
    return std::min(1.0, static_cast<double>(*dt - idle) / static_cast<double>(*dt));
}

LoadSplit CpuLoad::split(const Counters& prev, const Counters& curr) {
    const std::optional<uint64_t> dt = elapsed(prev, curr);
    if (!dt || *dt == 0)
        return {};
    const auto share = [&](uint64_t step) {
        return static_cast<double>(step) / static_cast<double>(*dt);
    };
    // Idle time has no share of its own, so the parts add up to 1 less the idle part. They can
    // exceed busy_fraction(), since iowait is listed here but not counted as busy there.
    return {share(curr.user - prev.user),
            share(curr.nice - prev.nice),
            share(curr.system - prev.system),
            share(curr.iowait - prev.iowait),
            share((curr.irq - prev.irq) + (curr.softirq - prev.softirq)),
            share(curr.steal - prev.steal)};
}

// No load is worked out yet, as that takes two samples.
void CpuLoad::first(Sample sample) {
    std::lock_guard lock(m_mutex);
    mark_reporting(m_cores, sample);
    m_prev = std::move(sample);
}

void CpuLoad::next(Sample current) {
    std::lock_guard lock(m_mutex);
    mark_reporting(m_cores, current);
    double sum = 0.0;
    size_t compared = 0;
    // Only counters of the same CPU number are compared; a CPU back online starts afresh.
    const size_t n = std::min(current.size(), m_prev.size());
    for (size_t cpu = 0; cpu < n; ++cpu) {
        // A CPU missing from either sample is skipped; one that has just come back shows 0.0 until
        // the next call.
        if (!current[cpu] || !m_prev[cpu])
            continue;
        const double u = busy_fraction(*m_prev[cpu], *current[cpu]);
        m_cores[cpu].usage = u;
        m_cores[cpu].split = split(*m_prev[cpu], *current[cpu]);
        push_capped(m_cores[cpu].history, u);
        sum += u;
        ++compared;
    }
    // The mean covers only the CPUs compared: loads of 0.8 and 0.4 beside an offline CPU give 0.6,
    // not 0.4.
    m_total = compared > 0 ? sum / static_cast<double>(compared) : 0.0;
    // Gets a point at each call, even when no CPU could be compared.
    push_capped(m_total_history, m_total);
    // Moved last, since the loop above still reads both samples.
    m_prev = std::move(current);
}

LoadFigures CpuLoad::figures() const {
    std::lock_guard lock(m_mutex);
    return {m_cores, m_total, m_total_history};
}

std::vector<CoreStats> CpuLoad::cores() const {
    std::lock_guard lock(m_mutex);
    return m_cores;
}

double CpuLoad::total() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::deque<double> CpuLoad::total_history() const {
    std::lock_guard lock(m_mutex);
    return m_total_history;
}

int CpuLoad::online_count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_cores.begin(), m_cores.end(),
                                          [](const CoreStats& c) { return !c.offline; }));
}
