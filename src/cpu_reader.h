#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Busy fraction of one logical CPU and its recent history.
struct CoreStats {
    double usage = 0.0;         // 0.0 to 1.0 over the last interval
    std::deque<double> history; // oldest first, at most CPUReader::HISTORY_SIZE
};

// Samples /proc/stat once a second on its own thread and turns the counter
// differences into busy fractions per logical CPU.
class CPUReader {
public:
    static constexpr int HISTORY_SIZE = 60;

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

    std::vector<CoreStats> get_cores() const;
    double get_total() const;
    std::deque<double> get_total_history() const;
    int core_count() const;

    // The per-CPU lines of a /proc/stat text, in file order.
    static std::vector<RawStat> parse_stat_text(std::string_view text);
    static double calc_usage(const RawStat& prev, const RawStat& curr);

    // One sampling step against the previous sample; the thread calls this once a second.
    void sample_once();
    // Takes the baseline sample; the thread calls this before its first sleep.
    void take_first_sample();

private:
    void read_loop();
    std::vector<RawStat> parse_proc_stat() const;

    const std::string m_stat_path;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex;
    std::vector<CoreStats> m_cores;
    double m_total = 0.0;
    std::deque<double> m_total_history;
    std::vector<RawStat> m_prev_stats;
};
