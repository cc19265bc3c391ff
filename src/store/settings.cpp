#include "store/settings.h"

#include "look/i18n.h"
#include "look/theme.h"
#include "store/settings_file.h"

#include <cstddef>
#include <string_view>

namespace {

namespace keys {
constexpr const char* LANGUAGE = "language";
constexpr const char* THEME = "theme";
constexpr const char* ORIENTATION = "orientation";
// Followed by the decimal index 0 to 3.
constexpr const char* GROUP = "group";
} // namespace keys

constexpr const char* FILE_NAME = "/settings.json";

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

std::string group_key(std::size_t index) {
    return keys::GROUP + std::to_string(index);
}

// Plain text search: the first quoted occurrence of the key, then the next quoted text after
// its colon, unescaped and untrimmed. "" when any step finds nothing.
std::string read_string(const std::string& content, const std::string& key) {
    const std::string quoted = "\"" + key + "\"";
    std::size_t at = content.find(quoted);
    if (at == std::string::npos)
        return {};
    std::size_t colon = content.find(':', at + quoted.size());
    if (colon == std::string::npos)
        return {};
    std::size_t open = content.find('"', colon);
    if (open == std::string::npos)
        return {};
    std::size_t close = content.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return content.substr(open + 1, close - open - 1);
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

void read_color(const std::string& content, const std::string& key, std::string& field) {
    std::string value = read_string(content, key);
    if (is_colour(value))
        field = value;
}

void write_pair(std::string& out, std::string_view key, const std::string& value, bool last) {
    out += "  \"";
    out += key;
    out += "\": \"";
    out += value;
    out += last ? "\"\n" : "\",\n";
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
    return config_dir() + FILE_NAME;
}

void SettingsStore::load() {
    const std::string content = read_config_file(path());
    if (content.empty())
        return;
    Settings& s = m_settings;
    if (std::string value = read_string(content, keys::LANGUAGE); is_language(value))
        s.language = value;
    if (std::string value = read_string(content, keys::THEME);
        value == "auto" || value == "light" || value == "dark")
        s.theme = value;
    if (std::string value = read_string(content, keys::ORIENTATION);
        value == "vertical" || value == "horizontal")
        s.orientation = value;
    for (const ColourKey& colour : COLOUR_KEYS)
        read_color(content, colour.key, s.*colour.field);
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        read_color(content, group_key(i), s.groups[i]);
}

void SettingsStore::save() const {
    const Settings& s = m_settings;
    std::string out = "{\n";
    write_pair(out, keys::LANGUAGE, s.language, false);
    write_pair(out, keys::THEME, s.theme, false);
    write_pair(out, keys::ORIENTATION, s.orientation, false);
    for (const ColourKey& colour : COLOUR_KEYS)
        write_pair(out, colour.key, s.*colour.field, false);
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        write_pair(out, group_key(i), s.groups[i], i + 1 == s.groups.size());
    out += "}\n";
    replace_config_file(path(), out);
}
