#pragma once

// Leaves a crash report after a fatal signal and offers to mail it. The report
// and the hand-off to the user are prepared at install time, because the
// handler itself may run while another thread holds the allocator's locks.
class CrashHandler {
public:
    // Call once, first thing in main, before any thread exists. `left_out` names an
    // environment variable the program set for itself, which the report's programs must not
    // see; null for none.
    static void install(const char* left_out = nullptr);

    CrashHandler() = delete;
};
