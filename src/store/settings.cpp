#include "store/settings.h"

#include "look/i18n.h"
#include "look/theme.h"
#include "store/settings_file.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

namespace keys {
constexpr const char* LANGUAGE = "language";
constexpr const char* THEME = "theme";
constexpr const char* ORIENTATION = "orientation";
constexpr const char* WAYLAND_WINDOW = "wayland_window";
// Followed by the decimal index 0 to 3.
constexpr const char* GROUP = "group";
// "on" or "off".
constexpr const char* ALL_WORKSPACES = "all_workspaces";
// Whole seconds.
constexpr const char* ALERT_PEGGED_SECONDS = "alert_pegged_seconds";
constexpr const char* ALERT_BUSY_SECONDS = "alert_busy_seconds";
} // namespace keys

constexpr const char* ON = "on";
constexpr const char* OFF = "off";

constexpr const char* FILE_NAME = "settings.json";

struct ColourKey {
    const char* key;
    std::string Settings::*field;
};

// File order, which is also the order of reading.
constexpr ColourKey COLOUR_KEYS[] = {
    {"bg_light", &Settings::bg_light},     {"panel_light", &Settings::panel_light},
    {"text_light", &Settings::text_light}, {"gear_light", &Settings::gear_light},
    {"bg_dark", &Settings::bg_dark},       {"panel_dark", &Settings::panel_dark},
    {"text_dark", &Settings::text_dark},   {"gear_dark", &Settings::gear_dark},
    {"total", &Settings::total},
};

struct AlertSwitchKey {
    const char* key;
    bool AlertChoices::*field;
};

// File order, after the members that came before the alerts; each "on" or "off".
constexpr AlertSwitchKey ALERT_SWITCH_KEYS[] = {
    {"alert_hot", &AlertChoices::hot},       {"alert_throttled", &AlertChoices::throttled},
    {"alert_pegged", &AlertChoices::pegged}, {"alert_busy", &AlertChoices::busy},
    {"alert_lost", &AlertChoices::lost},
};

struct AlertHoldKey {
    const char* key;
    std::chrono::seconds AlertChoices::*field;
};

constexpr AlertHoldKey ALERT_HOLD_KEYS[] = {
    {keys::ALERT_PEGGED_SECONDS, &AlertChoices::pegged_hold},
    {keys::ALERT_BUSY_SECONDS, &AlertChoices::busy_hold},
};

std::string group_key(std::size_t index) {
    return keys::GROUP + std::to_string(index);
}

bool is_language(const std::string& value) {
    if (value == "auto")
        return true;
    if (value.empty())
        return false;
    for (const LanguageInfo& info : I18n::available()) {
        if (info.code == value)
            return true;
    }
    return false;
}

bool is_colour(const std::string& value) {
    Rgb ignored;
    return !value.empty() && hex_to_rgb(value, ignored);
}

// A member's text when it is a string, else "", which no key accepts.
std::string read_string(const JsonMembers& members, std::string_view key) {
    const std::string* value = find_string(members, key);
    return value ? *value : std::string();
}

void read_color(const JsonMembers& members, const std::string& key, std::string& field) {
    std::string value = read_string(members, key);
    if (is_colour(value))
        field = value;
}

void write_member(std::string& out, std::string_view key, const std::string& json, bool last) {
    out += "  \"";
    out += key;
    out += "\": ";
    out += json;
    out += last ? "\n" : ",\n";
}

void write_pair(std::string& out, std::string_view key, const std::string& value, bool last) {
    write_member(out, key, "\"" + value + "\"", last);
}

} // namespace

void Settings::reset_colors() {
    const Palette light = Palette::light_look();
    const Palette dark = Palette::dark_look();
    bg_light = light.background;
    panel_light = light.panel;
    text_light = light.text;
    gear_light = light.gear;
    bg_dark = dark.background;
    panel_dark = dark.panel;
    text_dark = dark.text;
    gear_dark = dark.gear;
    total = ColorDefaults::TOTAL;
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = ColorDefaults::GROUPS[i];
}

SettingsStore& SettingsStore::instance() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::path() const {
    return config_path(FILE_NAME);
}

void SettingsStore::load() {
    const std::string file_path = path();
    // Hand-made or unreadable, it may hold choices that a save of the defaults would lose.
    const ConfigFile file = read_config_file(file_path, Unparsable::KEEP);
    m_kept_path = file.replaceable ? std::string() : file_path;
    const JsonMembers& content = file.members;
    Settings& s = m_settings;
    if (std::string value = read_string(content, keys::LANGUAGE); is_language(value))
        s.language = value;
    if (std::string value = read_string(content, keys::THEME);
        value == "auto" || value == "light" || value == "dark")
        s.theme = value;
    if (std::string value = read_string(content, keys::ORIENTATION);
        value == "vertical" || value == "horizontal")
        s.orientation = value;
    if (std::string value = read_string(content, keys::WAYLAND_WINDOW);
        value == "auto" || value == "native")
        s.wayland_window = value;
    for (const ColourKey& colour : COLOUR_KEYS)
        read_color(content, colour.key, s.*colour.field);
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        read_color(content, group_key(i), s.groups[i]);
    if (std::string value = read_string(content, keys::ALL_WORKSPACES); value == ON || value == OFF)
        s.on_all_workspaces = value == ON;
    for (const AlertSwitchKey& alert : ALERT_SWITCH_KEYS) {
        if (std::string value = read_string(content, alert.key); value == ON || value == OFF)
            s.alerts.*alert.field = value == ON;
    }
    for (const AlertHoldKey& hold : ALERT_HOLD_KEYS) {
        if (std::optional<int> value = find_int(content, hold.key);
            value && *value >= 1 && *value <= ALERT_HOLD_MAX_S)
            s.alerts.*hold.field = std::chrono::seconds(*value);
    }
}

void SettingsStore::save() const {
    const Settings& s = m_settings;
    std::string out = "{\n";
    write_pair(out, keys::LANGUAGE, s.language, false);
    write_pair(out, keys::THEME, s.theme, false);
    write_pair(out, keys::ORIENTATION, s.orientation, false);
    write_pair(out, keys::WAYLAND_WINDOW, s.wayland_window, false);
    for (const ColourKey& colour : COLOUR_KEYS)
        write_pair(out, colour.key, s.*colour.field, false);
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        write_pair(out, group_key(i), s.groups[i], false);
    write_pair(out, keys::ALL_WORKSPACES, s.on_all_workspaces ? ON : OFF, false);
    for (const AlertSwitchKey& alert : ALERT_SWITCH_KEYS)
        write_pair(out, alert.key, s.alerts.*alert.field ? ON : OFF, false);
    for (const AlertHoldKey& hold : ALERT_HOLD_KEYS)
        write_member(out, hold.key, std::to_string((s.alerts.*hold.field).count()),
                     &hold == &ALERT_HOLD_KEYS[std::size(ALERT_HOLD_KEYS) - 1]);
    out += "}\n";
    const std::string file_path = path();
    if (file_path != m_kept_path)
        replace_config_file(file_path, out);
}
