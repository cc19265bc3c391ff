// Language selection from the locale variables and from a stored code, and tr and trf
// with every catalogue pattern in the language chosen. The input is lines:
//   LANGUAGE, LC_ALL, LC_MESSAGES, LANG (a missing line leaves the variable unset),
//   then the stored language code, a key to translate, and two numbers for the patterns.
#include "fuzz_check.h"
#include "look/i18n.h"
#include "look/i18n_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// setenv keeps every value it was ever given, since a pointer from getenv may still be held;
// over millions of inputs that grows the process without bound. putenv takes our own text,
// which two buffers per variable keep alive while it is in the environment.
class LocaleVariable {
public:
    explicit LocaleVariable(const char* name) : m_name(name) {}

    void set(const std::string& value) {
        m_current = 1 - m_current;
        std::string& text = m_text[m_current];
        text = m_name + "=" + value;
        putenv(text.data());
    }
    void unset() { unsetenv(m_name.c_str()); }

private:
    std::string m_name;
    std::string m_text[2];
    int m_current = 0;
};

LocaleVariable LOCALE_VARIABLES[] = {LocaleVariable("LANGUAGE"), LocaleVariable("LC_ALL"),
                                     LocaleVariable("LC_MESSAGES"), LocaleVariable("LANG")};

std::vector<std::string> split_lines(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    return lines;
}

int language_index(const std::string& code) {
    for (int i = 0; i < i18n_data::LANG_COUNT; ++i) {
        if (code == i18n_data::LANGS[i].code)
            return i;
    }
    return -1;
}

int number_of(const std::vector<std::string>& lines, size_t index) {
    return index < lines.size() ? std::atoi(lines[index].c_str()) : 0;
}

void check_patterns(const I18n& i18n, int first, int second) {
    const std::string first_text = std::to_string(first);
    const std::string second_text = std::to_string(second);
    for (const char* key : i18n_data::KEYS) {
        const char* value = i18n.tr(key);
        fuzz_check(value != nullptr && value[0] != '\0', "every key has a text");
        const char* specifier = std::strstr(key, "%d");
        // The number patterns; those that also take texts are filled by their callers' own
        // tests, and would be read here with numbers for their strings.
        if (specifier == nullptr || std::strstr(key, "%s") != nullptr)
            continue;
        // A counted text: one form, chosen by the number, shows it.
        if (std::strchr(key, '|') != nullptr) {
            fuzz_check(i18n.trn(key, first).find(first_text) != std::string::npos,
                       "a counted text shows its number");
            continue;
        }
        const bool two = std::strstr(specifier + 2, "%d") != nullptr;
        const std::string text = i18n.trf(key, first, second);
        fuzz_check(text.find(first_text) != std::string::npos, "a pattern shows its number");
        if (two)
            fuzz_check(text.find(second_text) != std::string::npos,
                       "a pattern shows its second number");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines =
        split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < std::size(LOCALE_VARIABLES); ++i) {
        if (i < lines.size())
            LOCALE_VARIABLES[i].set(lines[i]);
        else
            LOCALE_VARIABLES[i].unset();
    }
    fuzz_check(language_index(I18n::detect_system_language()) >= 0,
               "the locale always resolves to a catalogue language");

    I18n& i18n = I18n::instance();
    const std::string code = lines.size() > 4 ? lines[4] : "auto";
    i18n.set_language(code);
    fuzz_check(i18n.language() == (code.empty() ? "auto" : code), "the chosen code is kept");
    const int index = language_index(i18n.effective_language());
    fuzz_check(index >= 0, "a catalogue language is in effect");
    fuzz_check(i18n.is_rtl() == i18n_data::LANGS[index].rtl, "direction follows the language");
    const std::string family = i18n.ui_font_family();
    fuzz_check(family == "sans-serif" || family == "monospace", "one of the two font families");

    if (lines.size() > 5) {
        const char* key = lines[5].c_str();
        const char* text = i18n.tr(key);
        const bool known = std::any_of(std::begin(i18n_data::KEYS), std::end(i18n_data::KEYS),
                                       [&](const char* k) { return std::strcmp(k, key) == 0; });
        fuzz_check(known ? text != key : text == key, "an unknown key comes back as itself");
    }
    check_patterns(i18n, number_of(lines, 6), number_of(lines, 7));
    return 0;
}
