// The settings file: any content loads into valid settings, what loaded saves and loads again
// to the same values, and a file that is no JSON object is never replaced.
#include "fuzz_check.h"
#include "look/i18n.h"
#include "look/theme.h"
#include "scratch_home.h"
#include "store/json_object.h"
#include "store/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

const ScratchHome& home() {
    static const ScratchHome home("settings");
    return home;
}

bool is_colour(const std::string& text) {
    Rgb ignored;
    return hex_to_rgb(text, ignored);
}

bool is_language(const std::string& code) {
    const auto languages = I18n::available();
    return code == "auto" || std::any_of(languages.begin(), languages.end(),
                                         [&](const LanguageInfo& l) { return l.code == code; });
}

bool is_valid(const Settings& s) {
    const std::string colours[] = {s.bg_light, s.panel_light, s.text_light, s.gear_light,
                                   s.bg_dark,  s.panel_dark,  s.text_dark,  s.gear_dark,
                                   s.total,    s.groups[0],   s.groups[1],  s.groups[2],
                                   s.groups[3]};
    return is_language(s.language) &&
           (s.theme == "auto" || s.theme == "light" || s.theme == "dark") &&
           (s.orientation == "vertical" || s.orientation == "horizontal") &&
           std::all_of(std::begin(colours), std::end(colours), is_colour);
}

// A record that no field of a loaded file can equal, so a value the second load does
// not take shows.
Settings blank() {
    Settings s;
    s.language = s.theme = s.orientation = "";
    s.bg_light = s.panel_light = s.text_light = s.gear_light = "";
    s.bg_dark = s.panel_dark = s.text_dark = s.gear_dark = "";
    s.total = "";
    s.groups.fill("");
    return s;
}

std::string stored_file() {
    std::ifstream in(std::string(std::getenv("HOME")) + "/.config/Vantorel/settings.json",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsStore& store = SettingsStore::instance();
    // The members a save of the defaults writes, before any input is there to be kept.
    static const JsonMembers known = [&] {
        home();
        store.mutable_get() = Settings{};
        store.save();
        return parse_json_object(stored_file()).value_or(JsonMembers{});
    }();
    home().write_config("settings.json",
                        std::string_view(reinterpret_cast<const char*>(data), size));
    store.mutable_get() = Settings{};
    store.load(I18n::codes());
    const Settings first = store.get();
    fuzz_check(is_valid(first), "loaded settings hold only valid values");

    store.save();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool blank_input = input.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (!blank_input && !parse_json_object(input)) {
        // Nothing was saved that could load again.
        fuzz_check(stored_file() == input, "a file that is no JSON object is kept");
        return 0;
    }
    // Members it does not know stay as they were; the known ones are written anew.
    if (const std::optional<JsonMembers> given = parse_json_object(input)) {
        const std::optional<JsonMembers> saved = parse_json_object(stored_file());
        fuzz_check(saved.has_value(), "a save writes a JSON object");
        for (const auto& [name, value] : *given) {
            const auto kept = saved->find(name);
            fuzz_check(kept != saved->end(), "a save keeps every member");
            if (!known.contains(name))
                fuzz_check(kept->second.raw == value.raw, "a member it does not know stays");
        }
    }
    store.mutable_get() = blank();
    store.load(I18n::codes());
    fuzz_check(store.get() == first, "saved settings load again to the same values");
    return 0;
}
