#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// Shares of one CPU's time over the last interval, 0.0 to 1.0 each; idle is the rest.
struct LoadSplit {
    double user = 0.0;
    double nice = 0.0;
    double system = 0.0;
    double iowait = 0.0;
    double irq = 0.0; // hard and soft interrupts
    double steal = 0.0;
};

// Busy fraction of one logical CPU and its recent history.
struct CoreStats {
    double usage = 0.0;         // 0.0 to 1.0 over the last interval
    std::deque<double> history; // oldest first, at most CpuLoad::HISTORY_SIZE
    bool offline = false;       // the CPU had no line in the last sample: it reports nothing
    LoadSplit split{};          // of the same interval as usage
};

// What a load sampler publishes, whole, after each of its passes.
struct LoadFigures {
    // Indexed by CPU number.
    std::vector<CoreStats> cores;
    double total = 0.0;
    std::deque<double> total_history;
};

// Turns successive per-CPU time counters into busy fractions, whoever reads the counters:
// the kernel's /proc/stat here, another machine's daemon elsewhere. Everything is indexed
// by the CPU number; a CPU that is missing from a sample is offline. Safe to read from
// one thread while another feeds it.
class CpuLoad {
public:
    static constexpr int HISTORY_SIZE = 60;

    // Time counters of one CPU, in any one unit.
    struct Counters {
        uint64_t user = 0;
        uint64_t nice = 0;
        uint64_t system = 0;
        uint64_t idle = 0;
        uint64_t iowait = 0;
        uint64_t irq = 0;
        uint64_t softirq = 0;
        uint64_t steal = 0;
    };
    // Entry N holds CPU N's counters, nothing for a CPU that did not report.
    using Sample = std::vector<std::optional<Counters>>;

    // All the ticks between two samples, idle ones included; nothing when a counter ran
    // backwards.
    static std::optional<uint64_t> elapsed(const Counters& prev, const Counters& curr);
    // 0.0 when any counter ran backwards (the kernel's iowait can, and counters restart
    // when a CPU comes back online): such a step tells nothing about the CPU's load.
    static double busy_fraction(const Counters& prev, const Counters& curr);
    // All shares 0.0 where busy_fraction is 0.0 for a backward step.
    static LoadSplit split(const Counters& prev, const Counters& curr);

    // The baseline: which CPUs report, no loads yet.
    void first(Sample sample);
    // One step against the previous sample.
    void next(Sample sample);

    // All of the last step's figures, under one lock.
    LoadFigures figures() const;
    std::vector<CoreStats> cores() const;
    // Mean of the CPUs that reported in both of the last two samples.
    double total() const;
    std::deque<double> total_history() const;
    // The CPUs that reported in the last sample.
    int online_count() const;

private:
    mutable std::mutex m_mutex;
    std::vector<CoreStats> m_cores;
    double m_total = 0.0;
    std::deque<double> m_total_history;
    Sample m_prev;
};
