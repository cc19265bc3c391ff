#pragma once

#include <gtk/gtk.h>

// The keys both windows share.
namespace keyboard {

// Ctrl+Q in `window` closes `closed` as its close button does.
void install_close_shortcut(GtkWidget* window, GtkWidget* closed);
// Escape closes the settings window; Ctrl+Q there closes the monitor.
void install_settings_keys(GtkWidget* settings_window, GtkWidget* monitor_window);

} // namespace keyboard
