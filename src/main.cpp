#include "app.h"
#include "crash/crash_handler.h"

int main(int argc, char** argv) {
    // First, so that a fault anywhere in start-up still leaves a report.
    CrashHandler::install();
    App app;
    return app.run(argc, argv);
}
