#pragma once

#include <gtk/gtk.h>

namespace link_launch {

// The button's link opened as the toolkit would, but by a program that sees the user's
// environment, without the variables the program set for the toolkit alone.
void open_with_users_environment(GtkWidget* link_button);

} // namespace link_launch
