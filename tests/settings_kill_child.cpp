// Saves the settings and both layouts' geometry in a tight loop, alternating between two value
// sets, until it is killed. It writes one byte to standard output once both files exist.
#include "settings_kill_values.h"

#include <unistd.h>

int main() {
    for (long i = 0;; ++i) {
        // Every pass writes the files, so the kills land in writes and not between them.
        save_kill_variant(static_cast<int>(i % 2));
        if (i == 0 && write(STDOUT_FILENO, "r", 1) != 1)
            return 1;
    }
}
