#include "ui/monitor_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

// Under X11 a frame begun outside the toolkit's own reaches the screen when it ends;
// other display servers take a frame only at the toolkit's next one.
bool frames_show_at_once(GdkWindow* surface) {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_WINDOW(surface);
#else
    (void)surface;
    return false;
#endif
}

struct Placed {
    const MonitorWindow::StaleChart* stale;
    int x;
    int y;
};

void queue_with_the_toolkit(const MonitorWindow::StaleChart& stale) {
    if (stale.beneath) {
        gtk_widget_queue_draw(stale.chart);
        return;
    }
    for (int i = 0; i < stale.count; ++i) {
        const GdkRectangle& a = stale.areas[i];
        gtk_widget_queue_draw_area(stale.chart, a.x, a.y, a.width, a.height);
    }
}

} // namespace

// The toolkit would repaint these areas by walking the whole window, every card and
// panel it holds, for charts that cover their areas opaquely and overlap nothing: the
// walk cost more than the charts. The frame below draws just the charts, each as the walk
// would, onto the same kind of surface, so the pixels are the ones the walk would give.
void MonitorWindow::repaint_charts(const std::vector<StaleChart>& stale) {
    GdkWindow* surface = m_window ? gtk_widget_get_window(m_window) : nullptr;
    // A new text direction lays the whole window out again, the charts too; until then
    // only the toolkit's own frame may draw them.
    const bool laid_out = m_window && m_laid_out_direction == gtk_widget_get_direction(m_window);
    const bool on_display = laid_out && surface && frames_show_at_once(surface) &&
                            gtk_widget_get_mapped(m_window) && gdk_window_is_viewable(surface);
    std::vector<Placed> placed;
    placed.reserve(stale.size());
    std::vector<cairo_rectangle_int_t> areas;
    areas.reserve(stale.size() * 2);
    for (const StaleChart& s : stale) {
        if (s.count == 0 || !s.chart)
            continue;
        int x = 0;
        int y = 0;
        // A focused card's ring lies over its chart and its percentage, and a new chart waits
        // for the layout that places it: those are left to the toolkit.
        GtkWidget* holder = s.beneath ? s.beneath : gtk_widget_get_parent(s.chart);
        GtkWidget* drawn = s.beneath ? s.beneath : s.chart;
        if (!on_display || s.first || !gtk_widget_is_drawable(s.chart) ||
            (holder && gtk_widget_has_visible_focus(holder)) ||
            !gtk_widget_translate_coordinates(drawn, m_window, 0, 0, &x, &y)) {
            queue_with_the_toolkit(s);
            continue;
        }
        placed.push_back({&s, x, y});
        for (int i = 0; i < s.count; ++i) {
            GdkRectangle a = s.areas[i];
            a.x += x;
            a.y += y;
            areas.push_back(a);
        }
    }
    // Built in one step: joining a rectangle at a time costs quadratic time in the number
    // of CPUs.
    cairo_region_t* region =
        cairo_region_create_rectangles(areas.data(), static_cast<int>(areas.size()));
    if (!placed.empty() && !cairo_region_is_empty(region)) {
        GdkDrawingContext* frame = gdk_window_begin_draw_frame(surface, region);
        cairo_t* cr = frame ? gdk_drawing_context_get_cairo_context(frame) : nullptr;
        for (const Placed& p : placed) {
            if (!cr) {
                queue_with_the_toolkit(*p.stale);
                continue;
            }
            cairo_save(cr);
            // The frame copies only its region to the window; each chart clipped to its own
            // areas alone spares cairo intersecting them with the whole region every time.
            cairo_reset_clip(cr);
            cairo_translate(cr, p.x, p.y);
            for (int i = 0; i < p.stale->count; ++i) {
                const GdkRectangle& a = p.stale->areas[i];
                cairo_rectangle(cr, a.x, a.y, a.width, a.height);
            }
            cairo_clip(cr);
            gtk_widget_draw(p.stale->beneath ? p.stale->beneath : p.stale->chart, cr);
            cairo_restore(cr);
        }
        if (frame)
            gdk_window_end_draw_frame(surface, frame);
    }
    cairo_region_destroy(region);
}
