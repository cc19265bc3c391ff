#pragma once

#include "store/geometry_store.h"
#include "store/settings.h"

#include <string>

// Two complete value sets that the kill test's child writes in turn; neither is a default.
inline Settings kill_settings(int variant) {
    Settings s;
    const std::string digit = variant ? "2" : "1";
    s.language = "auto";
    s.theme = variant ? "dark" : "light";
    s.orientation = variant ? "horizontal" : "vertical";
    s.wayland_window = variant ? "native" : "auto";
    int n = 0;
    for (std::string* field : {&s.bg_light, &s.panel_light, &s.text_light, &s.gear_light,
                               &s.bg_dark, &s.panel_dark, &s.text_dark, &s.gear_dark, &s.total}) {
        *field = "#" + digit + digit + digit + digit + "0" + std::to_string(n++);
    }
    for (std::string& group : s.groups)
        group = "#" + digit + "AB" + digit + "C" + std::to_string(n++ % 10);
    // A choice of two: the variants differ, the second one not the default.
    s.on_all_workspaces = variant == 0;
    s.alerts.hot = variant == 0;
    s.alerts.throttled = variant == 0;
    s.alerts.pegged = s.alerts.busy = s.alerts.lost = true;
    s.alerts.pegged_hold = std::chrono::seconds(variant ? 300 : 5);
    s.alerts.busy_hold = std::chrono::seconds(variant ? 600 : 30);
    return s;
}

inline WindowGeometry kill_geometry(int variant, bool horizontal) {
    WindowGeometry g;
    g.x = variant ? -1920 : 15;
    g.y = variant ? 300 : -40;
    g.width = (variant ? 640 : 300) + (horizontal ? 1 : 0);
    g.height = (variant ? 480 : 900) + (horizontal ? 1 : 0);
    g.num_columns = (variant ? 7 : 2) + (horizontal ? 1 : 0);
    g.valid = true;
    return g;
}

// Saves one variant of both stores, the geometry written at once.
inline void save_kill_variant(int variant) {
    SettingsStore::instance().mutable_get() = kill_settings(variant);
    SettingsStore::instance().save();
    for (bool horizontal : {false, true}) {
        const WindowGeometry g = kill_geometry(variant, horizontal);
        GeometryStore::instance().save(g.x, g.y, g.width, g.height, g.num_columns, horizontal);
    }
    GeometryStore::instance().flush();
}
