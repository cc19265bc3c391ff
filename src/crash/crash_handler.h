#pragma once

// Leaves a crash report after a fatal signal and offers to mail it. The report
// and the hand-off to the user are prepared at install time, because the
// handler itself may run while another thread holds the allocator's locks.
class CrashHandler {
public:
    // Call once, first thing in main, before any thread exists.
    static void install();

    CrashHandler() = delete;
};
