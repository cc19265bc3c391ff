/*
 * Finds the direction of UTF-8 text by walking its characters and classing each as left-to-right,
 * right-to-left or neither. One scanner does the walking and stops at the first direction its
 * caller's test accepts; the two queries differ only in that test. Their answers together decide
 * whether a text needs a leading mark.
 */
#include "look/i18n_direction.h"

#include <glib.h>

namespace i18n_direction {

namespace {

bool is_right_to_left_script(GUnicodeScript script) {
    switch (script) {
    case G_UNICODE_SCRIPT_ARABIC:
    case G_UNICODE_SCRIPT_HEBREW:
    case G_UNICODE_SCRIPT_SYRIAC:
    case G_UNICODE_SCRIPT_THAANA:
    case G_UNICODE_SCRIPT_NKO:
    case G_UNICODE_SCRIPT_SAMARITAN:
    case G_UNICODE_SCRIPT_MANDAIC:
    case G_UNICODE_SCRIPT_ADLAM:
    case G_UNICODE_SCRIPT_HANIFI_ROHINGYA:
        return true;
    default:
        return false;
    }
}

// Spacing marks count as letters here, while digits, punctuation and non-spacing marks do not and
// so carry no direction.
bool is_letter(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
        return true;
    default:
        return false;
    }
}

Strong direction_of(gunichar c) {
    // The marks and embeddings that set a direction without being letters.
    switch (c) {
    case 0x200E: // left-to-right mark
    case 0x202A: // left-to-right embedding
    case 0x202D: // left-to-right override
        return Strong::LEFT_TO_RIGHT;
    case 0x200F: // right-to-left mark
    case 0x061C: // Arabic letter mark
    case 0x202B: // right-to-left embedding
    case 0x202E: // right-to-left override
        return Strong::RIGHT_TO_LEFT;
    default:
        break;
    }
    if (!is_letter(c))
        return Strong::NONE;
    // A letter of an unlisted script, Han for instance, counts as left-to-right.
    return is_right_to_left_script(g_unichar_get_script(c)) ? Strong::RIGHT_TO_LEFT
                                                            : Strong::LEFT_TO_RIGHT;
}

// Gives NONE for an empty text and when `found` accepts no character.
template <typename Found> Strong find_strong(std::string_view text, Found found) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // A damaged sequence is skipped byte by byte, as the toolkit would not draw it.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++p;
            continue;
        }
        const Strong direction = direction_of(c);
        if (found(direction))
            return direction;
        // The sequence was validated against `end`, so this step cannot pass it.
        p = g_utf8_next_char(p);
    }
    return Strong::NONE;
}

} // namespace

Strong first_strong(std::string_view text) {
    return find_strong(text, [](Strong direction) { return direction != Strong::NONE; });
}

// Right-to-left marks and embeddings count here too, not letters alone.
bool has_right_to_left(std::string_view text) {
    return find_strong(text, [](Strong direction) { return direction == Strong::RIGHT_TO_LEFT; }) ==
           Strong::RIGHT_TO_LEFT;
}

// With a Hebrew translation, "CPU 5%" gets the mark; a second call adds none, as the mark is then
// the first strong character.
std::string in_right_to_left(std::string text, std::string_view translation) {
    if (first_strong(text) != Strong::LEFT_TO_RIGHT || !has_right_to_left(translation))
        return text;
    return std::string(RIGHT_TO_LEFT_MARK) + text;
}

} // namespace i18n_direction
