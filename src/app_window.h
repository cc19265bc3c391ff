#pragma once

#include <gtk/gtk.h>

// Display facts that the window placement needs.
namespace app_window {

// Under Wayland a client can neither read nor set its window's position.
bool running_on_wayland();

// The monitor used for centring and for the size limit, or null.
GdkMonitor* usable_monitor(GdkDisplay* display, GtkWidget* window);

// Placement trace on standard error, enabled by VANTOREL_TRACE (any value).
bool trace_enabled();

} // namespace app_window
