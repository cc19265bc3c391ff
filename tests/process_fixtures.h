#pragma once

// Processes and threads of a fixture machine, in the files the kernel shows under /proc.

#include "temp_tree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace process_fixture {

// A thread's stat line as the kernel writes it (fields 1 to 52 of proc(5)).
inline std::string task_stat(int tid, const std::string& comm, uint64_t utime, uint64_t stime,
                             int processor) {
    std::string line = std::to_string(tid) + " (" + comm + ") S";
    for (int field = 4; field <= 52; ++field) {
        std::string value = "0";
        if (field == 14)
            value = std::to_string(utime);
        else if (field == 15)
            value = std::to_string(stime);
        else if (field == 39)
            value = std::to_string(processor);
        else if (field == 20)
            value = "1";
        else if (field == 23)
            value = "12345678";
        line += " " + value;
    }
    return line + "\n";
}

// One thread with its user and system time in all, and the CPU it last ran on.
struct Thread {
    int pid;
    int tid;
    const char* comm;
    uint64_t ticks;
    int processor;
};

// proc/PID/task/TID/stat of each thread; its time is split between user and system.
inline void write_threads(const TempTree& tree, const std::vector<Thread>& threads) {
    for (const Thread& t : threads) {
        tree.write("proc/" + std::to_string(t.pid) + "/task/" + std::to_string(t.tid) + "/stat",
                   task_stat(t.tid, t.comm, t.ticks / 2, t.ticks - t.ticks / 2, t.processor));
    }
}

} // namespace process_fixture
