/*
 * Returns each key as its own text, so callers get back the wording they pass in, and reports "en"
 * as the language whatever was requested.
 */
#include "i18n.h"

I18n& I18n::instance() {
    static I18n i18n;
    return i18n;
}

I18n::I18n() {
    set_language("auto");
}

void I18n::set_language(const std::string& code) {
    m_setting = code.empty() ? "auto" : code;
    m_code = "en";
    m_rtl = false;
    m_lang_index = 8;
}

const char* I18n::tr(const char* key) const {
    return key;
}

// A null key becomes an empty string.
std::string I18n::trf(const char* key, ...) const {
    return key ? key : "";
}

const char* I18n::ui_font_family() const {
    return "monospace";
}

std::vector<LanguageInfo> I18n::available() {
    return {};
}

std::string I18n::detect_system_language() {
    return "en";
}
