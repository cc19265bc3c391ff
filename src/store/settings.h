#pragma once

#include "machine/alert_rules.h"
#include "support/colour_groups.h"

#include <array>
#include <string>
#include <vector>

// The user's choices. Colours are kept exactly as read or set, never normalised.
struct Settings {
    std::string language = "auto";
    std::string theme = "auto";
    std::string orientation = "vertical";
    // "auto": kept above, on XWayland where the compositor has no layer surfaces; "native":
    // a Wayland window there, which cannot be kept above.
    std::string wayland_window = "auto";
    std::string bg_light;
    std::string panel_light;
    std::string text_light;
    std::string gear_light;
    std::string bg_dark;
    std::string panel_dark;
    std::string text_dark;
    std::string gear_dark;
    std::string total;
    std::array<std::string, COLOUR_GROUPS> groups;
    // The monitor on every workspace (X11); a file from before the choice means yes.
    bool on_all_workspaces = true;
    // Which alerts are sent; a file from before them reads as the defaults.
    AlertChoices alerts;

    Settings() { reset_colors(); }

    const std::string& background(bool is_dark) const { return is_dark ? bg_dark : bg_light; }
    std::string& background(bool is_dark) { return is_dark ? bg_dark : bg_light; }
    const std::string& panel(bool is_dark) const { return is_dark ? panel_dark : panel_light; }
    std::string& panel(bool is_dark) { return is_dark ? panel_dark : panel_light; }
    const std::string& text(bool is_dark) const { return is_dark ? text_dark : text_light; }
    std::string& text(bool is_dark) { return is_dark ? text_dark : text_light; }
    const std::string& gear(bool is_dark) const { return is_dark ? gear_dark : gear_light; }
    std::string& gear(bool is_dark) { return is_dark ? gear_dark : gear_light; }
    // The orientation's value for a layout, as stored and as the settings' choice names it.
    static const char* orientation_name(bool horizontal) {
        return horizontal ? "horizontal" : "vertical";
    }
    bool is_horizontal() const { return orientation == orientation_name(true); }
    bool native_wayland() const { return wayland_window == "native"; }

    // Every colour back to its default (store/colour_slots.h); language, theme and
    // orientation stay.
    void reset_colors();

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The holds the settings window offers for the pegged CPU and the busy machine. The file
// takes any whole number of seconds from 1 to an hour, so that a short one can be tried.
inline constexpr int ALERT_HOLDS_S[] = {30, 60, 120, 300, 600};
inline constexpr int ALERT_HOLD_MAX_S = 3600;

// The process's one settings record and its file "settings.json".
class SettingsStore {
public:
    static SettingsStore& instance();

    const Settings& get() const { return m_settings; }
    Settings& mutable_get() { return m_settings; }

    // Overlays every valid value of the file on the current settings.
    // `languages`: the codes of the languages a file may choose.
    void load(const std::vector<std::string>& languages);
    // Writes the whole record; the old file stays whole if the write fails. A file that load()
    // found but could not take is never replaced: the record then lives until the program ends.
    void save() const;

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

private:
    SettingsStore() = default;
    std::string path() const;

    Settings m_settings;
    // The file that load() found it must leave alone; empty when there is none.
    std::string m_kept_path;
};
