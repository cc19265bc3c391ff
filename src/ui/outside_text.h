#pragma once

#include <string>
#include <string_view>

// Text that comes from outside the program, such as a name a process gave itself, shown as
// data: it can neither break a line, nor turn the text around it, nor fake other text.
namespace outside_text {

// Valid UTF-8 of the same text: bytes that are no UTF-8 become U+FFFD, and control, line and
// paragraph separators and bidirectional controls become visible escapes such as "\u202E".
std::string as_data(std::string_view text);

// as_data() set apart (first strong isolate … pop directional isolate), so that its direction
// changes nothing around it.
std::string isolated(std::string_view text);

// An invisible mark that starts a line so that the line runs in the given direction whatever
// the outside text in it.
std::string_view line_start(bool rtl);

} // namespace outside_text
