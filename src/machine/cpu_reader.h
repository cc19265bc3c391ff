#pragma once

#include "machine/sampler_thread.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a CPU's last interval went to, each kind a fraction 0.0 to 1.0 of the interval.
struct TimeSplit {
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
    std::deque<double> history; // oldest first, at most CPUReader::HISTORY_SIZE
    bool offline = false;       // the CPU had no line in the last sample: it reports nothing
};

// Samples /proc/stat once a second on its own thread and turns the counter
// differences into busy fractions per logical CPU. Everything is indexed by the
// kernel's CPU number: the kernel leaves out the lines of offline CPUs.
class CPUReader {
public:
    static constexpr int HISTORY_SIZE = 60;
    // Time between two samples; stop() ends the wait at once.
    static constexpr std::chrono::milliseconds SAMPLE_INTERVAL{1000};

    struct RawStat {
        uint64_t user = 0;
        uint64_t nice = 0;
        uint64_t system = 0;
        uint64_t idle = 0;
        uint64_t iowait = 0;
        uint64_t irq = 0;
        uint64_t softirq = 0;
        uint64_t steal = 0;
    };

    // root: directory that holds proc/stat ("/" on a real machine).
    explicit CPUReader(std::string root = "/");
    ~CPUReader();
    CPUReader(const CPUReader&) = delete;
    CPUReader& operator=(const CPUReader&) = delete;

    void start();
    void stop();

    // Entry N is CPU N; an entry past the end or marked offline reports nothing. `splits`,
    // when given, gets what each CPU's interval went to, of the same sample.
    std::vector<CoreStats> get_cores(std::vector<TimeSplit>* splits = nullptr) const;
    // Mean of the CPUs that reported in both of the last two samples.
    double get_total() const;
    std::deque<double> get_total_history() const;
    // The CPUs that had a line in the last sample.
    int core_count() const;

    // One sample: entry N holds the counters of the line "cpuN", nothing where the
    // text has no such line; one entry more than the highest number found.
    using Sample = std::vector<std::optional<RawStat>>;

    static Sample parse_stat_text(std::string_view text);
    // 0.0 when any counter ran backwards (the kernel's iowait can, and counters restart
    // when a CPU comes back online): such a step tells nothing about the CPU's load.
    static double calc_usage(const RawStat& prev, const RawStat& curr);
    // The interval's time by kind; all 0.0 where calc_usage gives 0.0 for a counter run back.
    static TimeSplit calc_split(const RawStat& prev, const RawStat& curr);
    // All the ticks of a line, idle ones included.
    static uint64_t total_ticks(const RawStat& stat);

    // One sampling step against the previous sample; the thread calls this once a second.
    void sample_once();
    // Takes the baseline sample; the thread calls this before its first wait.
    void take_first_sample();

private:
    Sample parse_proc_stat() const;

    const std::string m_stat_path;
    mutable std::mutex m_mutex;
    std::vector<CoreStats> m_cores;
    std::vector<TimeSplit> m_splits;
    double m_total = 0.0;
    std::deque<double> m_total_history;
    Sample m_prev_stats;
    SamplerThread m_sampler;
};
