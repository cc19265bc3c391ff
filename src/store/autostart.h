#pragma once

#include <string>

// The XDG autostart entry that starts the program at login: a desktop entry named as the
// installed one, in $XDG_CONFIG_HOME/autostart (~/.config/autostart by default).
class AutostartEntry {
public:
    // `dir`: the autostart directory; empty for the user's own.
    explicit AutostartEntry(std::string dir = {});

    // The user's autostart directory, or "" without a home.
    static std::string user_dir();
    const std::string& path() const { return m_path; }

    // A desktop entry is there, read as the stores read their files, and not turned off
    // (Hidden=true or X-GNOME-Autostart-enabled=false, as a desktop's own settings may leave
    // it). Anything else there counts as off, and is said once on standard error.
    bool enabled() const;
    // Writes the entry whole through a temporary file, in place of a link there, or removes the
    // entry or link; nothing outside the directory changes. False when the directory or file
    // would not change, which then stays as it was.
    bool set_enabled(bool enabled) const;

    // What the entry holds.
    static std::string content();

private:
    std::string m_path;
};
