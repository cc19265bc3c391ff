#pragma once

#include "machine/cpu_load.h"
#include "machine/sampler_thread.h"
#include "machine/sampling.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Samples /proc/stat once a second on its own thread and turns the counter
// differences into busy fractions per logical CPU. Everything is indexed by the
// kernel's CPU number: the kernel leaves out the lines of offline CPUs.
class CPUReader {
public:
    static constexpr int HISTORY_SIZE = CpuLoad::HISTORY_SIZE;
    // Time between two samples; stop() ends the wait at once.
    static constexpr std::chrono::milliseconds SAMPLE_INTERVAL = sampling::INTERVAL;

    using RawStat = CpuLoad::Counters;

    // root: directory that holds proc/stat ("/" on a real machine).
    explicit CPUReader(std::string root = "/");
    ~CPUReader();
    CPUReader(const CPUReader&) = delete;
    CPUReader& operator=(const CPUReader&) = delete;

    void start();
    void stop();

    // The last sample's figures whole.
    LoadFigures figures() const { return m_load.figures(); }
    // Entry N is CPU N; an entry past the end or marked offline reports nothing.
    std::vector<CoreStats> get_cores() const;
    // Mean of the CPUs that reported in both of the last two samples.
    double get_total() const;
    std::deque<double> get_total_history() const;
    // The CPUs that had a line in the last sample.
    int core_count() const;

    // One sample: entry N holds the counters of the line "cpuN", nothing where the
    // text has no such line; one entry more than the highest number found.
    using Sample = CpuLoad::Sample;

    static Sample parse_stat_text(std::string_view text);
    // CpuLoad's busy fraction, under the name its callers know.
    static double calc_usage(const RawStat& prev, const RawStat& curr) {
        return CpuLoad::busy_fraction(prev, curr);
    }

    // One sampling step against the previous sample; the thread calls this once a second.
    void sample_once();
    // Takes the baseline sample; the thread calls this before its first wait.
    void take_first_sample();

private:
    Sample parse_proc_stat() const;

    const std::string m_stat_path;
    CpuLoad m_load;
    SamplerThread m_sampler;
};
