#pragma once

#include "machine/cpu_reader.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the scan needs of one thread's /proc/PID/task/TID/stat line.
struct TaskStat {
    std::string comm;
    // User and system time, in clock ticks, since the thread started.
    uint64_t run_ticks = 0;
    // The CPU the thread last ran on.
    int processor = -1;
};

// One process's time on a CPU over the last interval.
struct CpuProcess {
    int pid = 0;
    std::string comm;
    uint64_t ticks = 0;
};

// The processes that ran on one CPU between two scans, most time first.
struct CpuProcesses {
    int cpu = -1;
    std::vector<CpuProcess> top;
    // The CPU's own ticks of about the same interval, idle included, from /proc/stat:
    // what a process's share of the CPU is taken of. 0 when unknown.
    uint64_t cpu_ticks = 0;

    // A process's share of the CPU, 0.0 to 1.0.
    double share(const CpuProcess& process) const;
};

// Which processes ran where, from the kernel's per-thread counters: each thread's user and
// system time since the last scan counts on the CPU it last ran on (the kernel's "processor"
// field), summed per process. A thread that moved during the interval counts where it was
// last. Threads and processes that ended meanwhile are left out, as are stat files that
// cannot be read.
class CpuProcessScan {
public:
    // root: the directory that holds proc/ ("/" on a real machine).
    explicit CpuProcessScan(const std::string& root = "/");

    // One pass over every thread; from the second pass on, the `count` processes that spent
    // the most time on `cpu` since the pass before. Nothing on the first pass, which only
    // takes the baseline, and when `stop` is asked for during the pass.
    std::optional<CpuProcesses> scan(int cpu, size_t count, const std::stop_token& stop = {});

    // The fields of one stat line; nothing for text that is no such line. The name is
    // everything between the first "(" and the last ")", as it may hold both.
    static std::optional<TaskStat> parse_task_stat(std::string_view text);

private:
    const std::string m_proc_dir;
    const std::string m_stat_path;
    // Run ticks by thread id at the last pass.
    std::unordered_map<int, uint64_t> m_last_ticks;
    CPUReader::Sample m_last_stat;
    bool m_has_baseline = false;
};
