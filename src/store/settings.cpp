#include "store/settings.h"

#include "look/i18n.h"
#include "look/theme.h"
#include "store/settings_file.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// A member's name and value as JSON texts, in file order.
using Member = std::pair<std::string, std::string>;

std::vector<Member> known_members(const Settings& s) {
    std::vector<Member> out;
    auto add = [&](std::string_view key, const std::string& value) {
        out.emplace_back(json_quoted(key), json_quoted(value));
    };
    add(keys::LANGUAGE, s.language);
    add(keys::THEME, s.theme);
    add(keys::ORIENTATION, s.orientation);
    add(keys::WAYLAND_WINDOW, s.wayland_window);
    for (const ColourKey& colour : COLOUR_KEYS)
        add(colour.key, s.*colour.field);
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        add(group_key(i), s.groups[i]);
    add(keys::ALL_WORKSPACES, s.on_all_workspaces ? ON : OFF);
    for (const AlertSwitchKey& alert : ALERT_SWITCH_KEYS)
        add(alert.key, s.alerts.*alert.field ? ON : OFF);
    for (const AlertHoldKey& hold : ALERT_HOLD_KEYS)
        out.emplace_back(json_quoted(hold.key), std::to_string((s.alerts.*hold.field).count()));
    return out;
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
    const std::string file_path = path();
    if (file_path == m_kept_path)
        return;
    // Members the user added by hand stay; a file that is no longer one to replace stays too.
    const ConfigFile file = read_config_file(file_path, Unparsable::KEEP);
    if (!file.replaceable)
        return;
    std::vector<Member> members = known_members(m_settings);
    const std::size_t known = members.size();
    const auto is_known = [&](std::string_view name) {
        const std::string quoted = json_quoted(name);
        return std::any_of(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(known),
                           [&](const Member& m) { return m.first == quoted; });
    };
    for (Member& other : other_members(file.members, is_known))
        members.push_back(std::move(other));
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += "  " + members[i].first + ": " + members[i].second +
               (i + 1 < members.size() ? ",\n" : "\n");
    out += "}\n";
    replace_config_file(file_path, out);
}
