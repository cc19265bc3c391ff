#pragma once

#include <gtk/gtk.h>

class SettingsWindow;

// The settings window's rows for the monitor window on this desktop: where the compositor has
// no layer surfaces but XWayland, the choice of a native Wayland window (with what it costs,
// while chosen); and Quit, for a monitor without a title bar to close it by.
GtkWidget* desktop_rows(SettingsWindow& settings, GtkWidget* monitor_window);
