#pragma once

#include <string>
#include <string_view>

// A paragraph takes its direction from its first strong letter, so a right-to-left line
// that begins with a Latin word (a host name, CPU, I/O) would be laid out left to right,
// its words out of order. These keep translated lines in the interface's direction.
namespace i18n_direction {

// U+200F RIGHT-TO-LEFT MARK: invisible, and strong enough to set a paragraph's direction.
inline constexpr std::string_view RIGHT_TO_LEFT_MARK = "\u200F";

enum class Strong { NONE, LEFT_TO_RIGHT, RIGHT_TO_LEFT };

// The direction of the first character of `text` (UTF-8) that has one; digits, spaces and
// punctuation have none.
Strong first_strong(std::string_view text);
// Whether a right-to-left letter is in `text`: it is written in a right-to-left script.
bool has_right_to_left(std::string_view text);

// `text`, made from `translation`, as a right-to-left interface shows it: led by the mark
// when the translation is right-to-left writing but the text would start left to right.
// A text of Latin letters and digits only stays as it is, so that it is not turned round.
std::string in_right_to_left(std::string text, std::string_view translation);

} // namespace i18n_direction
