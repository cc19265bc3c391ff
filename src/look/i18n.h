#pragma once

#include <string>
#include <vector>

// A built-in interface language, as the settings panel and settings validation see it.
struct LanguageInfo {
    std::string code;
    std::string native_name;
    bool rtl = false;
};

// The language in effect and the translation of the window's texts. Main thread only.
class I18n {
public:
    static I18n& instance();

    // "auto" or "" follows the desktop's locale; an unknown code is kept but English is used.
    void set_language(const std::string& code);
    const std::string& language() const { return m_setting; }
    const std::string& effective_language() const { return m_code; }
    bool is_rtl() const { return m_rtl; }

    // Points into constant tables, or is `key` itself when the catalogue lacks it. In a
    // right-to-left language, a translated line that would begin left to right (with a
    // Latin word) is led by an invisible right-to-left mark; Latin-only values are as they are.
    const char* tr(const char* key) const;
    // The translated pattern filled with printf arguments, in the same direction.
    std::string trf(const char* key, ...) const __attribute__((format(printf, 2, 3)));
    // A key with plural forms ("%d minute|%d minutes", its only conversion the count) in the
    // form that `count` takes in the language in effect, filled with it.
    std::string trn(const char* key, int count) const;
    const char* ui_font_family() const;

    static std::vector<LanguageInfo> available();
    // Their codes.
    static std::vector<std::string> codes();
    static std::string detect_system_language();

    I18n(const I18n&) = delete;
    I18n& operator=(const I18n&) = delete;

private:
    I18n();

    // The catalogue's value as written, or -1 when the catalogue lacks `key`.
    int index_of(const char* key) const;

    std::string m_setting = "auto";
    std::string m_code = "en";
    bool m_rtl = false;
    int m_lang_index = 0;
};
