#include "app/app.h"
#include "crash/crash_handler.h"
#include "support/toolkit_environment.h"

#include <cstdlib>
#include <malloc.h>

int main(int argc, char** argv) {
    // Before the crash handler, which starts its programs without what was set here.
    toolkit_environment::before_toolkit();
    // So early that a fault anywhere in start-up still leaves a report.
    CrashHandler::install(toolkit_environment::own_variable());
    // One malloc arena for all threads: the toolkit's font threads and the samplers would
    // each keep one of their own, megabytes for a few small allocations a second. A user's
    // own MALLOC_ARENA_MAX stands.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 1);
    App app;
    return app.run(argc, argv);
}
