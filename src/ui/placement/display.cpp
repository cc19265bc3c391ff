/*
 * Answers where a window may go: which monitor counts, how much room it leaves once the window
 * manager's frame is taken off, and where a given size lands in that room. The first half asks the
 * toolkit, and its functions that return a bool report a missing display, monitor or property as
 * false. centre_in(), beside() and clamp_into() are plain arithmetic on rectangles in application
 * pixels, so they can be used with an area from either usable_area() or nearest_area().
 */
#include "ui/placement/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace display_info {

bool running_on_wayland() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    return std::strncmp(G_OBJECT_TYPE_NAME(display), "GdkWayland", 10) == 0;
}

// The primary monitor wins even when the window is on another one. A window that has no surface
// yet cannot be located and falls through to the first monitor.
GdkMonitor* usable_monitor(GdkDisplay* display, GtkWidget* window) {
    if (!display)
        return nullptr;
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

bool frame_extents(GtkWidget* window, GtkBorder& frame) {
    GdkWindow* surface = window ? gtk_widget_get_window(window) : nullptr;
    if (!surface || running_on_wayland())
        return false;
    GdkAtom type = nullptr;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    // The length asked for counts four items of 4 bytes, but they come back as longs: where a long
    // has 8 bytes, 32 bytes arrive.
    if (!gdk_property_get(surface, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type,
                          &format, &length, &data))
        return false;
    // The toolkit hands 32-bit items over as longs: left, right, top, bottom.
    const bool whole = format == 32 && length >= static_cast<gint>(4 * sizeof(long));
    long device[4] = {};
    if (whole)
        std::memcpy(device, data, sizeof device);
    g_free(data);
    if (!whole)
        return false;
    // The window manager counts device pixels; a part of an application pixel is a whole one.
    const long scale = std::max(gdk_window_get_scale_factor(surface), 1);
    // Rounded up so that the frame is not underestimated: at scale 2, 37 device pixels become 19.
    // Negative values count as 0.
    auto to_app = [scale](long pixels) {
        return static_cast<gint16>((std::max(pixels, 0L) + scale - 1) / scale);
    };
    // GtkBorder has its fields in the property's order: left, right, top, bottom.
    frame = {to_app(device[0]), to_app(device[1]), to_app(device[2]), to_app(device[3])};
    return true;
}

// The area is written to even when the result is false. A work area of 1920 x 1040 with a frame of
// 1 at the left, right and bottom and 30 at the top leaves 1918 x 1009, with its origin unchanged.
bool usable_area(GtkWidget* window, GdkRectangle& area) {
    GdkMonitor* monitor = usable_monitor(gdk_display_get_default(), window);
    if (!monitor)
        return false;
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0)
        gdk_monitor_get_geometry(monitor, &area);
    // A window's position is its frame's; the frame takes its room at the right and bottom.
    GtkBorder frame{};
    if (frame_extents(window, frame)) {
        area.width -= frame.left + frame.right;
        area.height -= frame.top + frame.bottom;
    }
    return area.width > 0 && area.height > 0;
}

namespace {

long overlap(const GdkRectangle& a, const GdkRectangle& b) {
    GdkRectangle common{};
    if (!gdk_rectangle_intersect(&a, &b, &common))
        return 0;
    return static_cast<long>(common.width) * common.height;
}

// The squared gap between two rectangles, 0 when they touch or overlap.
long gap(const GdkRectangle& a, const GdkRectangle& b) {
    // At most one of the two differences is positive, as a rectangle cannot lie on both sides of
    // another. Gaps of 30 across and 40 down give 2500; the root is not needed to compare.
    const long dx = std::max({0, a.x - (b.x + b.width), b.x - (a.x + a.width)});
    const long dy = std::max({0, a.y - (b.y + b.height), b.y - (a.y + a.height)});
    return dx * dx + dy * dy;
}

} // namespace

bool nearest_area(const GdkRectangle& window, GdkRectangle& area) {
    GdkDisplay* display = gdk_display_get_default();
    const int count = display ? gdk_display_get_n_monitors(display) : 0;
    bool found = false;
    long best_overlap = 0;
    long best_gap = 0;
    for (int i = 0; i < count; ++i) {
        GdkRectangle candidate{};
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &candidate);
        if (candidate.width <= 0 || candidate.height <= 0)
            continue;
        const long shared = overlap(window, candidate);
        const long apart = gap(window, candidate);
        // The gap decides only while no candidate so far overlaps the window; from then on a
        // larger overlap is needed to win. On a tie the earlier monitor stays.
        if (!found || shared > best_overlap || (best_overlap == 0 && apart < best_gap)) {
            found = true;
            best_overlap = shared;
            best_gap = apart;
            area = candidate;
        }
    }
    return found;
}

bool trace_enabled() {
    return std::getenv("VANTOREL_TRACE") != nullptr;
}

const char* trace_orientation_name(bool horizontal) {
    return horizontal ? "horiz" : "vert";
}

GdkRectangle frame_of(GtkWidget* window) {
    GdkRectangle frame{};
    gtk_window_get_position(GTK_WINDOW(window), &frame.x, &frame.y);
    gtk_window_get_size(GTK_WINDOW(window), &frame.width, &frame.height);
    return frame;
}

// A window larger than the area gets a position before the area's edge and sticks out on both
// sides; clamp_into() brings it back to the edge.
void centre_in(const GdkRectangle& area, int w, int h, int& x, int& y) {
    x = area.x + (area.width - w) / 2;
    y = area.y + (area.height - h) / 2;
}

// The preferred side is given up only when the window fails to fit there and fits on the other; if
// neither has room, or without an area, it stays. The result may then lie outside the area.
int beside(const GdkRectangle& frame, int w, int gap, bool rtl, const GdkRectangle* area) {
    const int right = frame.x + frame.width + gap;
    const int left = frame.x - gap - w;
    if (area) {
        const bool fits_right = right + w <= area->x + area->width;
        const bool fits_left = left >= area->x;
        if (rtl ? !fits_left && fits_right : !fits_right && fits_left)
            return rtl ? right : left;
    }
    return rtl ? left : right;
}

// The outer max comes last so that the left and top edges win: in an area from 0 to 800, a window
// 1000 wide at 50 is first pulled to -200 and then put at 0.
void clamp_into(const GdkRectangle& area, int w, int h, int& x, int& y) {
    x = std::max(area.x, std::min(x, area.x + area.width - w));
    y = std::max(area.y, std::min(y, area.y + area.height - h));
}

} // namespace display_info
