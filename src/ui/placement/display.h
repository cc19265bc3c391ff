#pragma once

#include <gtk/gtk.h>

// Display facts that the window placement needs.
namespace display_info {

// Under Wayland a client can neither read nor set its window's position.
bool running_on_wayland();

// The monitor used for centring and for the size limit, or null.
GdkMonitor* usable_monitor(GdkDisplay* display, GtkWidget* window);

// The frame the window manager put around `window`, in application pixels; false while
// it has put none that the window knows of (before the window is mapped, or on Wayland).
bool frame_extents(GtkWidget* window, GtkBorder& frame);

// The room the usable monitor has for `window`: its work area (or, where the toolkit
// knows none, its whole area) less the window's frame, so that a window of this size
// placed at a position in it fits with its frame; false without a monitor of a size above 0.
bool usable_area(GtkWidget* window, GdkRectangle& area);

// The work area (or, where the toolkit knows none, the whole area) of the monitor that
// holds most of `window`, else of the one nearest to it; false when there is no monitor.
bool nearest_area(const GdkRectangle& window, GdkRectangle& area);

// Placement trace on standard error, enabled by VANTOREL_TRACE (any value).
bool trace_enabled();

// "horiz" or "vert", as the trace names the layouts; the settings store longer names.
const char* trace_orientation_name(bool horizontal);

// A top-level window's position and size, as the toolkit knows them.
GdkRectangle frame_of(GtkWidget* window);

// The position that centres a window of w x h on the area.
void centre_in(const GdkRectangle& area, int w, int h, int& x, int& y);

// The left edge of a window of width w put `gap` away beside `frame`: on the side the text
// runs toward, or on the other where the area ends first.
int beside(const GdkRectangle& frame, int w, int gap, bool rtl, const GdkRectangle* area);

// Pulls a window of w x h at x, y inside the area; one larger than the area gets the
// area's left or top edge.
void clamp_into(const GdkRectangle& area, int w, int h, int& x, int& y);

} // namespace display_info
