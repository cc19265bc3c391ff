#pragma once

#include <string>

// Stored position, size and column count of one layout.
struct WindowGeometry {
    int x = 100;
    int y = 100;
    int width = 0;
    int height = 0;
    int num_columns = 4;
    // A stored set was found: its width is above 0.
    bool valid = false;
};

// Both layouts' geometry in "geometry.json"; the file is the only record, read on every call.
class WindowManager {
public:
    static WindowManager& instance();

    WindowGeometry load(bool horizontal) const;
    // Replaces the named layout's set and keeps the other one.
    void save(int x, int y, int width, int height, int num_columns, bool horizontal);

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    WindowManager() = default;
    std::string get_config_path() const;
};
