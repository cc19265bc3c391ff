#include "ui/outside_text.h"

#include <glib.h>

namespace outside_text {

namespace {

constexpr std::string_view REPLACEMENT = "\uFFFD";
constexpr std::string_view FIRST_STRONG_ISOLATE = "\u2068";
constexpr std::string_view POP_DIRECTIONAL_ISOLATE = "\u2069";

// Characters that act on the text around them rather than show.
bool acts_on_text(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    default:
        break;
    }
    // Arabic letter mark, the two directional marks, embeddings, overrides and isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string as_data(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        // The two values mean an invalid sequence and one cut short by the end. One byte is
        // dropped, so a valid character right after it is still found.
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += REPLACEMENT;
            ++at;
            continue;
        }
        const char* const next = at + g_utf8_skip[static_cast<unsigned char>(*at)];
        if (acts_on_text(c)) {
            char escaped[8];
            g_snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out.append(at, next);
        }
        at = next;
    }
    return out;
}

std::string isolated(std::string_view text) {
    return std::string(FIRST_STRONG_ISOLATE) + as_data(text) + std::string(POP_DIRECTIONAL_ISOLATE);
}

std::string_view line_start(bool rtl) {
    return rtl ? "\u200F" : "\u200E";
}

} // namespace outside_text
