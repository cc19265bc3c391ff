/*
 * Answers questions about the display for window placement, each asked afresh with nothing cached.
 */
#include "app_window.h"

#include <cstdlib>
#include <cstring>

namespace app_window {

bool running_on_wayland() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    // Comparing the first ten characters of the type name accepts "GdkWaylandDisplay" and rejects
    // "GdkX11Display", without needing any backend's header.
    return std::strncmp(G_OBJECT_TYPE_NAME(display), "GdkWayland", 10) == 0;
}

GdkMonitor* usable_monitor(GdkDisplay* display, GtkWidget* window) {
    if (!display)
        return nullptr;
    // A display may name no primary monitor; then the one holding the window is taken, and last
    // the first in the list.
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display))
        return primary;
    if (window) {
        if (GdkWindow* surface = gtk_widget_get_window(window)) {
            if (GdkMonitor* holding = gdk_display_get_monitor_at_window(display, surface))
                return holding;
        }
    }
    if (gdk_display_get_n_monitors(display) >= 1)
        return gdk_display_get_monitor(display, 0);
    return nullptr;
}

bool trace_enabled() {
    return std::getenv("VANTOREL_TRACE") != nullptr;
}

} // namespace app_window
