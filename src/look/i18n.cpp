/*
 * Resolves a language setting to one row of the compiled-in tables and serves texts from it.
 * set_language() fixes the row, its code and its direction together; tr() finds a key's index by
 * binary search and reads that row, while trf() and trn() fill in the pattern they find. A missing
 * key falls through as its own text. In a right-to-left language tr() answers from a cache of
 * adjusted values, and formatted lines are adjusted again once filled.
 */
#include "look/i18n.h"

#include "look/i18n_data.h"
#include "look/i18n_direction.h"
#include "look/plural_rules.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// trn() splits keys as well as values on it, so neither can show a literal '|'.
constexpr char FORM_SEPARATOR = '|';

// The views point into `value`, which must outlive them. There is at least one: "" gives one empty
// form, "a|b" gives "a" and "b".
std::vector<std::string_view> forms_of(std::string_view value) {
    std::vector<std::string_view> forms;
    for (size_t start = 0;;) {
        const size_t end = value.find(FORM_SEPARATOR, start);
        // For the last form `end` is npos, and substr() cuts the oversized count at the end of the
        // text.
        forms.push_back(value.substr(start, end - start));
        if (end == std::string_view::npos)
            return forms;
        start = end + 1;
    }
}

// An exact match, case included: "zh_TW" is found, "zh-tw" gives -1.
int index_of_code(const std::string& code) {
    for (int i = 0; i < i18n_data::LANG_COUNT; ++i) {
        if (code == i18n_data::LANGS[i].code) {
            return i;
        }
    }
    return -1;
}

// The value in the interface's direction. Made once per language and kept, so that the
// pointers handed out stay valid as long as the tables' own.
const char* in_direction(int lang, int key) {
    // An empty slot stands for a value that needs no change and is served from the constant table.
    static std::vector<std::string> led[i18n_data::LANG_COUNT];
    const char* const* values = i18n_data::LANGS[lang].values;
    std::vector<std::string>& table = led[lang];
    if (table.empty()) {
        table.resize(i18n_data::KEY_COUNT);
        for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
            std::string shown = i18n_direction::in_right_to_left(values[i], values[i]);
            if (shown != values[i])
                table[i] = std::move(shown);
        }
    }
    return table[key].empty() ? values[key] : table[key].c_str();
}

} // namespace

I18n& I18n::instance() {
    static I18n i18n;
    return i18n;
}

I18n::I18n() {
    // Texts asked for before any other set_language() are already in the desktop's language.
    set_language("auto");
}

void I18n::set_language(const std::string& code) {
    m_setting = code.empty() ? "auto" : code;
    std::string resolved = m_setting == "auto" ? detect_system_language() : m_setting;
    int idx = index_of_code(resolved);
    // "en" is a row of LANGS, so after this `idx` is fit to index the table.
    if (idx < 0) {
        resolved = "en";
        idx = index_of_code(resolved);
    }
    m_lang_index = idx;
    m_code = resolved;
    m_rtl = i18n_data::LANGS[idx].rtl;
}

int I18n::index_of(const char* key) const {
    if (key == nullptr || key[0] == '\0') {
        return -1;
    }
    // Keys before `lo` sort below `key`, those from `hi` on do not. For "Apply", `hi` goes 34, 17,
    // 8, 4, 2, then `lo` becomes 2, its index.
    int lo = 0;
    int hi = i18n_data::KEY_COUNT;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (std::strcmp(i18n_data::KEYS[mid], key) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // `lo` equals KEY_COUNT for a key sorting after the last one, so the bound is tested before
    // the read.
    if (lo < i18n_data::KEY_COUNT && std::strcmp(i18n_data::KEYS[lo], key) == 0) {
        return lo;
    }
    return -1;
}

const char* I18n::tr(const char* key) const {
    const int index = index_of(key);
    if (index < 0)
        return key;
    return m_rtl ? in_direction(m_lang_index, index) : i18n_data::LANGS[m_lang_index].values[index];
}

std::string I18n::trf(const char* key, ...) const {
    const char* pattern = tr(key);
    if (pattern == nullptr) {
        return {};
    }
    va_list args;
    va_start(args, key);
    va_list measure;
    // Measuring uses up a va_list, so the second pass needs its own.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return pattern;
    }
    // One byte more for the terminator, dropped by the resize: "Core %d" with 7 measures 6 and
    // takes 7.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), pattern, args);
    va_end(args);
    out.resize(static_cast<size_t>(length));
    // A Latin argument (a host name) may lead the line now.
    if (m_rtl)
        return i18n_direction::in_right_to_left(std::move(out), pattern);
    return out;
}

std::string I18n::trn(const char* key, int count) const {
    if (key == nullptr)
        return {};
    // The forms as written: the direction is settled on the form shown.
    const int index = index_of(key);
    const char* value = index < 0 ? key : i18n_data::LANGS[m_lang_index].values[index];
    std::vector<std::string_view> forms = forms_of(value);
    int form = plural_rules::form_of(m_code, count);
    // A key without its translation has the English forms.
    if (static_cast<int>(forms.size()) != plural_rules::form_count(m_code))
        form = plural_rules::form_of("en", count);
    // A form beyond those present falls back to the first. The copy gives snprintf the terminator
    // a view lacks.
    const std::string pattern(forms[static_cast<size_t>(form) < forms.size() ? form : 0]);
    // Its one conversion is the count's %d, as the catalogue test holds every value to.
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), count);
    if (length < 0)
        return pattern;
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), count);
    out.resize(static_cast<size_t>(length));
    if (m_rtl)
        return i18n_direction::in_right_to_left(std::move(out), pattern);
    return out;
}

const char* I18n::ui_font_family() const {
    static constexpr const char* NON_MONO[] = {"zh", "zh_TW", "ja", "ko", "ar", "fa",
                                               "ur", "he",    "hi", "ne", "bn", "th"};
    for (const char* code : NON_MONO) {
        // Compares the resolved code, so "auto" gets the font of the language detected.
        if (m_code == code) {
            return "sans-serif";
        }
    }
    return "monospace";
}

std::vector<LanguageInfo> I18n::available() {
    std::vector<LanguageInfo> out;
    out.reserve(i18n_data::LANG_COUNT);
    for (const auto& lang : i18n_data::LANGS) {
        out.push_back({lang.code, lang.native_name, lang.rtl});
    }
    return out;
}

std::vector<std::string> I18n::codes() {
    std::vector<std::string> out;
    out.reserve(i18n_data::LANG_COUNT);
    for (const auto& lang : i18n_data::LANGS)
        out.emplace_back(lang.code);
    return out;
}

std::string I18n::detect_system_language() {
    const gchar* const* names = g_get_language_names();
    for (; names != nullptr && *names != nullptr; ++names) {
        std::string name = *names;
        if (name.empty() || name == "C") {
            continue;
        }
        // Drops codeset and modifier: "de_AT.UTF-8" becomes "de_AT".
        name = name.substr(0, name.find('.'));
        name = name.substr(0, name.find('@'));
        // The full name goes before its base, or "zh_TW" would end up as "zh"; "de_AT" has no row
        // and falls to "de" below.
        if (index_of_code(name) >= 0) {
            return name;
        }
        const auto underscore = name.find('_');
        if (underscore != std::string::npos) {
            std::string base = name.substr(0, underscore);
            if (index_of_code(base) >= 0) {
                return base;
            }
        }
    }
    return "en";
}
