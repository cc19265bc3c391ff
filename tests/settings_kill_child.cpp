// Saves the settings and both layouts' geometry in a tight loop, alternating between two value
// sets, until it is killed. It writes one byte to standard output once both files exist.
#include "settings_kill_values.h"

#include <unistd.h>

int main() {
    for (long i = 0;; ++i) {
        const int variant = static_cast<int>(i % 2);
        SettingsStore::instance().mutable_get() = kill_settings(variant);
        SettingsStore::instance().save();
        for (bool horizontal : {false, true}) {
            const WindowGeometry g = kill_geometry(variant, horizontal);
            GeometryStore::instance().save(g.x, g.y, g.width, g.height, g.num_columns, horizontal);
        }
        // Every pass writes the file, so the kills land in writes and not between them.
        GeometryStore::instance().flush();
        if (i == 0 && write(STDOUT_FILENO, "r", 1) != 1)
            return 1;
    }
}
