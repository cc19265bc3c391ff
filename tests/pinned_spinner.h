#pragma once

// A real process that keeps one CPU busy under a name of its own, for the tests that look for
// the process behind a busy CPU.

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class PinnedSpinner {
public:
    static constexpr const char* NAME = "vantorel-spin";

    explicit PinnedSpinner(int cpu) {
        m_pid = fork();
        if (m_pid != 0)
            return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        prctl(PR_SET_NAME, NAME);
        // Ahead of whatever else a loaded machine puts on that CPU, where it may (as root).
        setpriority(PRIO_PROCESS, 0, -10);
        for (;;)
            __asm__ volatile("" ::: "memory");
    }
    ~PinnedSpinner() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    PinnedSpinner(const PinnedSpinner&) = delete;
    PinnedSpinner& operator=(const PinnedSpinner&) = delete;

    pid_t pid() const { return m_pid; }

    // The last CPU this process may run on, or -1.
    static int last_allowed_cpu() {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return -1;
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                last = cpu;
        return last;
    }

private:
    pid_t m_pid = -1;
};
