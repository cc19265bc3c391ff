#pragma once

#include <optional>
#include <string>

class I18n;

// Asks for the password of a login to another machine, in a dialog: it is never taken from
// the command line, where other users can read it, nor kept in a file.
namespace password_dialog {

// What the user typed, or nothing when they cancelled.
std::optional<std::string> ask(const std::string& host, const I18n& i18n);
// The dialog that is asking, if any, answered as cancelled: the program is to end.
void cancel();

} // namespace password_dialog
