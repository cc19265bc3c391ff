#pragma once

#include "store/json_object.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Stored position, size and column count of one layout.
struct WindowGeometry {
    // The card columns a layout may have.
    static constexpr int MIN_COLUMNS = 1;
    static constexpr int MAX_COLUMNS = 16;
    // The stored heights a window takes; any other is damaged, and the layout's default
    // height stands in for it.
    static constexpr int MIN_HEIGHT = 101;
    static constexpr int MAX_HEIGHT = 2999;

    int x = 100;
    int y = 100;
    int width = 0;
    int height = 0;
    int num_columns = 4;
    // A stored set was found: its width is above 0.
    bool valid = false;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// Both layouts' geometry in "geometry.json", and for another machine's window also the layout
// last chosen for it. Saves follow a moving window at every configure
// event, so they are coalesced: the file is written at most once per MIN_WRITE_INTERVAL, and a
// save held back meanwhile is written from the main loop when the interval is over, or at once
// by flush(). Until then load() returns the held values.
class GeometryStore {
public:
    static constexpr std::chrono::milliseconds MIN_WRITE_INTERVAL{500};

    // This machine's windows, in "geometry.json".
    static GeometryStore& instance();
    // The windows of another machine, named as the user names it, in a file of its own, so
    // that the file of this machine's windows stays as older versions read it.
    static GeometryStore& for_host(const std::string& host);
    // The fleet window's, in FLEET_FILE_NAME, which also holds its hosts (fleet_hosts).
    static GeometryStore& for_fleet();
    static constexpr const char* FLEET_FILE_NAME = "fleet.json";

    WindowGeometry load(bool horizontal) const;
    // Replaces the named layout's set and keeps the other one.
    void save(int x, int y, int width, int height, int num_columns, bool horizontal);
    // The stored layout, true for horizontal; nothing when none was ever chosen here.
    std::optional<bool> load_layout() const;
    // Held and written like the sets. Only other machines' stores are given one: this
    // machine's layout is in the settings.
    void save_layout(bool horizontal);
    // Writes a held save now: when the window closes and when the program is told to end.
    void flush();

    GeometryStore(const GeometryStore&) = delete;
    GeometryStore& operator=(const GeometryStore&) = delete;

private:
    explicit GeometryStore(std::string file_name) : m_file_name(std::move(file_name)) {}
    std::string get_config_path() const;
    // The path held values go to, any held for another directory (its HOME changed) written
    // there first.
    void hold_for_path();
    // A write now, or from the main loop once the interval since the last one is over.
    void write_when_due();
    // The file's text with the held sets in place of the stored ones.
    std::string with_held_sets(const JsonMembers& content) const;
    // A GLib timeout callback (gboolean and gpointer are int and void*).
    static int on_write_due(void* manager);

    const std::string m_file_name;
    // The file the held sets belong to; empty when nothing is held.
    std::string m_held_path;
    // Indexed by horizontal.
    std::optional<WindowGeometry> m_held[2];
    std::optional<bool> m_held_layout;
    std::optional<std::chrono::steady_clock::time_point> m_last_write;
    unsigned int m_write_timer = 0;
};
