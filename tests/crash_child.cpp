// Installs the crash handler, then dies in the way its one argument names.
#include "crash/crash_handler.h"
#include "support/toolkit_environment.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// The sanitizers would turn these faults into their own reports and an abort.
__attribute__((no_sanitize("address", "undefined"))) void segfault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

__attribute__((no_sanitize("undefined"))) void divide_by_zero() {
    // A numerator of 1 lets the compiler replace the division by a comparison.
    volatile int numerator = 7;
    volatile int zero = 0;
    volatile int result = numerator / zero;
    (void)result;
}

// Touching a mapped page beyond the end of an empty file is a real bus error.
__attribute__((no_sanitize("address", "undefined"))) void bus_error() {
    char name[] = "/tmp/vantorel-bus-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    unlink(name);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED)
        return;
    *static_cast<volatile char*>(page) = 1;
}

void illegal_instruction() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("ud2");
#else
    raise(SIGILL);
#endif
}

void trap() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

} // namespace

int main(int argc, char** argv) {
    // As the program starts.
    toolkit_environment::before_toolkit();
    CrashHandler::install(toolkit_environment::own_variable());
    const char* how = argc > 1 ? argv[1] : "";
    if (std::strcmp(how, "segv") == 0)
        segfault();
    else if (std::strcmp(how, "abort") == 0)
        std::abort();
    else if (std::strcmp(how, "fpe") == 0)
        divide_by_zero();
    else if (std::strcmp(how, "bus") == 0)
        bus_error();
    else if (std::strcmp(how, "ill") == 0)
        illegal_instruction();
    else if (std::strcmp(how, "trap") == 0)
        trap();
    else if (std::strcmp(how, "thread_segv") == 0)
        std::thread(segfault).join();
    std::fprintf(stderr, "crash_child: did not die of '%s'\n", how);
    return 3;
}
