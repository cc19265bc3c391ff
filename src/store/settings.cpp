/*
 * Keeps one settings record in memory, overlays a JSON file on it and writes it back. load()
 * checks each member by itself, so one bad value costs only that value; save() turns the record
 * into name and value texts, reads the file again and appends the members it does not know. Both
 * walk the same keys, alert tables and colour visitor, which keeps reading and writing in step.
 * load() has to run before save(): it marks a file that must stay, and without it a save would
 * write the defaults over the user's choices.
 */
#include "store/settings.h"

#include "store/colour_slots.h"
#include "store/colour_text.h"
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
// "on" or "off".
constexpr const char* ALL_WORKSPACES = "all_workspaces";
// Whole seconds.
constexpr const char* ALERT_PEGGED_SECONDS = "alert_pegged_seconds";
constexpr const char* ALERT_BUSY_SECONDS = "alert_busy_seconds";
} // namespace keys

constexpr const char* ON = "on";
constexpr const char* OFF = "off";

constexpr const char* FILE_NAME = "settings.json";

// The colours' members in file order, which is also the order of reading: each look's own,
// the light one's first, then those both looks share.
template <typename Visit> void for_each_colour_member(Visit visit) {
    for (bool dark : {false, true}) {
        for (const ColourSlot& slot : colour_slots::ALL) {
            if (slot.per_look())
                visit(slot, dark);
        }
    }
    // A shared slot is visited once, with `dark` false, so its member is not written once for each
    // look.
    for (const ColourSlot& slot : colour_slots::ALL) {
        if (!slot.per_look())
            visit(slot, false);
    }
}

// Ties a member's name to the switch it sets, so that load() and known_members() cannot disagree
// about either.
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

// "auto" passes even when `languages` is empty. The empty text is refused before the search
// because read_string gives it for a missing member.
bool is_language(const std::string& value, const std::vector<std::string>& languages) {
    if (value == "auto")
        return true;
    if (value.empty())
        return false;
    return std::find(languages.begin(), languages.end(), value) != languages.end();
}

// Only the verdict of hex_to_rgb counts; the parsed colour is dropped because the settings keep
// the text itself.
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
    for_each_colour_member(
        [&](const ColourSlot& slot, bool dark) { add(slot.key(dark), slot.value(s, dark)); });
    // Written as text, not as a JSON true or false, because load() accepts nothing but these two
    // strings.
    add(keys::ALL_WORKSPACES, s.on_all_workspaces ? ON : OFF);
    for (const AlertSwitchKey& alert : ALERT_SWITCH_KEYS)
        add(alert.key, s.alerts.*alert.field ? ON : OFF);
    // Holds go out as bare numbers, since find_int reads them back: two minutes become 120,
    // without quotes.
    for (const AlertHoldKey& hold : ALERT_HOLD_KEYS)
        out.emplace_back(json_quoted(hold.key), std::to_string((s.alerts.*hold.field).count()));
    return out;
}

} // namespace

// The constructor runs this too: the colour fields start as empty strings and get their first
// values here.
void Settings::reset_colors() {
    for_each_colour_member([this](const ColourSlot& slot, bool dark) {
        slot.field(*this, dark) = slot.default_colour(dark);
    });
}

SettingsStore& SettingsStore::instance() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::path() const {
    return config_path(FILE_NAME);
}

void SettingsStore::load(const std::vector<std::string>& languages) {
    const std::string file_path = path();
    // Hand-made or unreadable, it may hold choices that a save of the defaults would lose.
    const ConfigFile file = read_config_file(file_path, Unparsable::KEEP);
    // Set anew by each load, so a file that has become fit to replace loses its mark.
    m_kept_path = file.replaceable ? std::string() : file_path;
    const JsonMembers& content = file.members;
    Settings& s = m_settings;
    // Nothing is reset first: a missing, mistyped or unknown value leaves the field as it was
    // before the call.
    if (std::string value = read_string(content, keys::LANGUAGE); is_language(value, languages))
        s.language = value;
    // The match is exact, so "Dark" does not change the theme.
    if (std::string value = read_string(content, keys::THEME);
        value == "auto" || value == "light" || value == "dark")
        s.theme = value;
    if (std::string value = read_string(content, keys::ORIENTATION);
        value == "vertical" || value == "horizontal")
        s.orientation = value;
    if (std::string value = read_string(content, keys::WAYLAND_WINDOW);
        value == "auto" || value == "native")
        s.wayland_window = value;
    for_each_colour_member([&](const ColourSlot& slot, bool dark) {
        read_color(content, slot.key(dark), slot.field(s, dark));
    });
    if (std::string value = read_string(content, keys::ALL_WORKSPACES); value == ON || value == OFF)
        s.on_all_workspaces = value == ON;
    for (const AlertSwitchKey& alert : ALERT_SWITCH_KEYS) {
        if (std::string value = read_string(content, alert.key); value == ON || value == OFF)
            s.alerts.*alert.field = value == ON;
    }
    for (const AlertHoldKey& hold : ALERT_HOLD_KEYS) {
        // find_int drops the fraction before the range test: 30.9 is taken as 30, 0.5 becomes 0
        // and is refused, 3600 passes and 3601 does not.
        if (std::optional<int> value = find_int(content, hold.key);
            value && *value >= 1 && *value <= ALERT_HOLD_MAX_S)
            s.alerts.*hold.field = std::chrono::seconds(*value);
    }
}

void SettingsStore::save() const {
    const std::string file_path = path();
    // Also ends the save when the user has no home: the path is then empty, and so is m_kept_path.
    if (file_path == m_kept_path)
        return;
    // Members the user added by hand stay; a file that is no longer one to replace stays too.
    const ConfigFile file = read_config_file(file_path, Unparsable::KEEP);
    if (!file.replaceable)
        return;
    std::vector<Member> members = known_members(m_settings);
    // Counted before the others are appended, so that is_known compares with the program's own
    // members only.
    const std::size_t known = members.size();
    // The stored names are already quoted, so the name is quoted before it is compared. A known
    // name with a value that load() refused counts as known too, and the record's value takes its
    // place.
    const auto is_known = [&](std::string_view name) {
        const std::string quoted = json_quoted(name);
        return std::any_of(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(known),
                           [&](const Member& m) { return m.first == quoted; });
    };
    // other_members has returned its whole list before the first push_back, so is_known never runs
    // while `members` grows.
    for (Member& other : other_members(file.members, is_known))
        members.push_back(std::move(other));
    std::string out = "{\n";
    // JSON allows no comma after the last member, so only the earlier ones get one.
    for (std::size_t i = 0; i < members.size(); ++i)
        out += "  " + members[i].first + ": " + members[i].second +
               (i + 1 < members.size() ? ",\n" : "\n");
    out += "}\n";
    // The result is not used: a failure is told on standard error there, and the record in memory
    // keeps its values.
    replace_config_file(file_path, out);
}
