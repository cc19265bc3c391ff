#include "ui/monitor/frame_painter.h"

#include "ui/render/chart_painter.h"
#include "ui/render/shared_frame.h"

#include <cmath>

#ifdef GDK_WINDOWING_X11
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#endif

namespace {

#ifdef GDK_WINDOWING_X11
constexpr const char* DRAWABLE_KEY = "vantorel_drawable";

// The window's own X drawable, kept with it. A frame of ours is one image put where its
// region says: the toolkit's frame would first make a buffer the size of the region's
// extents and copy that to the window afterwards, which cost the display server and the
// program more than the image itself. It is let go before the X window goes, as what
// cairo made on the window (a picture to composite with) goes with the window, and
// freeing it afterwards would be an error the toolkit ends the program for.
cairo_surface_t* window_drawable(GtkWidget* window, GdkWindow* surface) {
    const int scale = gdk_window_get_scale_factor(surface);
    const int w = gdk_window_get_width(surface) * scale;
    const int h = gdk_window_get_height(surface) * scale;
    auto* kept = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(surface), DRAWABLE_KEY));
    if (!kept) {
        GdkVisual* visual = gdk_window_get_visual(surface);
        if (!GDK_IS_X11_VISUAL(visual))
            return nullptr;
        kept = cairo_xlib_surface_create(GDK_WINDOW_XDISPLAY(surface), GDK_WINDOW_XID(surface),
                                         gdk_x11_visual_get_xvisual(visual), w, h);
        if (cairo_surface_status(kept) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(kept);
            return nullptr;
        }
        g_object_set_data_full(G_OBJECT(surface), DRAWABLE_KEY, kept, [](gpointer p) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(p));
        });
        if (!g_object_get_data(G_OBJECT(window), DRAWABLE_KEY)) {
            g_object_set_data(G_OBJECT(window), DRAWABLE_KEY, window);
            g_signal_connect(window, "unrealize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                                 if (GdkWindow* gone = gtk_widget_get_window(widget))
                                     g_object_set_data(G_OBJECT(gone), DRAWABLE_KEY, nullptr);
                             }),
                             nullptr);
        }
    }
    cairo_xlib_surface_set_size(kept, w, h);
    cairo_surface_set_device_scale(kept, scale, scale);
    return kept;
}
#endif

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

// An image at least as large as the region's extents at the window's scale, into which
// the frame's charts are drawn before they go to the display server at once; kept with
// the window, as a fresh one each second would be a fresh allocation to fault in.
cairo_surface_t* frame_image(GtkWidget* window, cairo_t* cr, const cairo_region_t* region) {
    constexpr const char* KEY = "frame_image";
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    const int w = static_cast<int>(std::ceil(extents.width * sx));
    const int h = static_cast<int>(std::ceil(extents.height * sy));
    auto* kept = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(window), KEY));
    double kept_sx = 0;
    double kept_sy = 0;
    if (kept)
        cairo_surface_get_device_scale(kept, &kept_sx, &kept_sy);
    if (kept && cairo_image_surface_get_width(kept) >= w &&
        cairo_image_surface_get_height(kept) >= h && kept_sx == sx && kept_sy == sy)
        return kept;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_set_device_scale(image, sx, sy);
    g_object_set_data_full(G_OBJECT(window), KEY, image, [](gpointer p) {
        cairo_surface_destroy(static_cast<cairo_surface_t*>(p));
    });
    return image;
}

void clip_to_areas(cairo_t* cr, const FramePainter::StaleChart& stale) {
    for (int i = 0; i < stale.count; ++i) {
        const GdkRectangle& a = stale.areas[i];
        cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    }
    cairo_clip(cr);
}

// The areas of placed charts in the window's coordinates, as one region: built in one step,
// as joining a rectangle at a time costs quadratic time in the number of CPUs.
cairo_region_t* region_of(const std::vector<FramePainter::PlacedChart>& placed) {
    std::vector<cairo_rectangle_int_t> areas;
    areas.reserve(placed.size() * 2);
    for (const FramePainter::PlacedChart& p : placed)
        for (int i = 0; i < p.stale.count; ++i) {
            GdkRectangle a = p.stale.areas[i];
            a.x += p.x;
            a.y += p.y;
            areas.push_back(a);
        }
    return cairo_region_create_rectangles(areas.data(), static_cast<int>(areas.size()));
}

void queue_with_the_toolkit(const FramePainter::StaleChart& stale) {
    if (stale.backdrop) {
        gtk_widget_queue_draw(stale.chart);
        return;
    }
    for (int i = 0; i < stale.count; ++i) {
        const GdkRectangle& a = stale.areas[i];
        gtk_widget_queue_draw_area(stale.chart, a.x, a.y, a.width, a.height);
    }
}

} // namespace

// The charts and the cards beneath changed percentages are drawn into one image that goes
// to the display server in one upload: a chart's layer copied and its graph rasterized
// there, a percentage copied from its picture, each drawn as the toolkit would only where
// that cannot be.
void FramePainter::draw_in_frame(GtkWidget* window, cairo_t* cr,
                                 const std::vector<PlacedChart>& placed,
                                 const cairo_region_t* region) {
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    cairo_surface_t* image = frame_image(window, cr, region);
    if (!image) {
        for (const PlacedChart& p : placed)
            queue_with_the_toolkit(p.stale);
        return;
    }
    fill_frame(cr, image, placed, extents);
    // The frame's context is clipped to its region already.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, extents.x, extents.y);
    cairo_paint(cr);
    cairo_restore(cr);
}

void FramePainter::fill_frame(cairo_t* cr, cairo_surface_t* image,
                              const std::vector<PlacedChart>& placed,
                              const cairo_rectangle_int_t& extents) {
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_scale(image, &sx, &sy);
    cairo_t* icr = cairo_create(image);
    // Texts as the window's surface would draw them.
    cairo_font_options_t* options = cairo_font_options_create();
    chart_painter::effective_font_options(cr, options);
    cairo_set_font_options(icr, options);
    cairo_font_options_destroy(options);
    follow_percent_look(placed);
    const FrameTextOptions look(icr);
    for (const PlacedChart& p : placed) {
        const int x = p.x - extents.x;
        const int y = p.y - extents.y;
        const StaleChart& s = p.stale;
        if (s.backdrop
                ? stamp_percent_into(s, look, image, static_cast<int>((x + s.areas[0].x) * sx),
                                     static_cast<int>((y + s.areas[0].y) * sy))
                : paint_chart_into(s.chart, icr, image, static_cast<int>(x * sx),
                                   static_cast<int>(y * sy)))
            continue;
        cairo_save(icr);
        cairo_translate(icr, x, y);
        clip_to_areas(icr, s);
        gtk_widget_draw(s.backdrop ? s.backdrop : s.chart, icr);
        cairo_restore(icr);
    }
    cairo_destroy(icr);
    cairo_surface_flush(image);
}

// The toolkit would repaint these areas by walking the whole window, every card and
// panel it holds, for charts that cover their areas opaquely and overlap nothing: the
// walk cost more than the charts. The frame below draws just the charts and the cards
// beneath changed percentages, each as the walk would, into one image that goes to the
// display server in one upload.
void FramePainter::repaint(GtkWidget* window, const std::vector<StaleChart>& stale, bool laid_out) {
    GdkWindow* surface = window ? gtk_widget_get_window(window) : nullptr;
    // A new text direction lays the whole window out again, the charts too; until then
    // only the toolkit's own frame may draw them.
    laid_out = laid_out && window;
    const bool shown =
        laid_out && surface && gtk_widget_get_mapped(window) && gdk_window_is_viewable(surface);
    const bool on_display = shown && frames_show_at_once(surface);
    // What an earlier refresh left for a frame that has not come yet is asked for again
    // below, or drawn by the toolkit.
    m_toolkit_frame.clear();
    std::vector<PlacedChart> placed;
    placed.reserve(stale.size());
    for (const StaleChart& s : stale) {
        if (s.count == 0 || !s.chart)
            continue;
        int x = 0;
        int y = 0;
        // A focused card's ring lies over its chart and its percentage, and a new chart waits
        // for the layout that places it: those are left to the toolkit.
        GtkWidget* holder = s.backdrop ? s.backdrop : gtk_widget_get_parent(s.chart);
        GtkWidget* drawn = s.backdrop ? s.backdrop : s.chart;
        if (!shown || s.never_painted || !gtk_widget_is_drawable(s.chart) ||
            (holder && gtk_widget_has_visible_focus(holder)) ||
            !gtk_widget_translate_coordinates(drawn, window, 0, 0, &x, &y)) {
            queue_with_the_toolkit(s);
            continue;
        }
        if (!on_display) {
            m_toolkit_frame.push_back({s, x, y});
            for (int i = 0; i < s.count; ++i) {
                const GdkRectangle& a = s.areas[i];
                gtk_widget_queue_draw_area(window, x + a.x, y + a.y, a.width, a.height);
            }
            continue;
        }
        placed.push_back({s, x, y});
    }
    cairo_region_t* region = region_of(placed);
#ifdef GDK_WINDOWING_X11
    cairo_surface_t* drawable = placed.empty() || cairo_region_is_empty(region)
                                    ? nullptr
                                    : window_drawable(window, surface);
    if (drawable) {
        cairo_t* cr = cairo_create(drawable);
        const int scale = gdk_window_get_scale_factor(surface);
        cairo_surface_t* shared = shared_frame::image_for(
            surface, gdk_window_get_width(surface) * scale, gdk_window_get_height(surface) * scale);
        if (shared) {
            cairo_rectangle_int_t extents;
            cairo_region_get_extents(region, &extents);
            cairo_surface_set_device_scale(shared, scale, scale);
            fill_frame(cr, shared, placed, extents);
            shared_frame::put(surface, region, extents.x * scale, extents.y * scale, scale);
        } else {
            gdk_cairo_region(cr, region);
            cairo_clip(cr);
            draw_in_frame(window, cr, placed, region);
        }
        cairo_destroy(cr);
        cairo_surface_flush(drawable);
        placed.clear();
    }
#endif
    if (!placed.empty() && !cairo_region_is_empty(region)) {
        GdkDrawingContext* frame = gdk_window_begin_draw_frame(surface, region);
        cairo_t* cr = frame ? gdk_drawing_context_get_cairo_context(frame) : nullptr;
        if (cr)
            draw_in_frame(window, cr, placed, region);
        else
            for (const PlacedChart& p : placed)
                queue_with_the_toolkit(p.stale);
        if (frame)
            gdk_window_end_draw_frame(surface, frame);
    }
    cairo_region_destroy(region);
}

void FramePainter::watch_window(GtkWidget* window) {
    g_signal_connect(window, "draw", G_CALLBACK(draw_window), this);
}

gboolean FramePainter::draw_window(GtkWidget*, cairo_t* cr, gpointer painter) {
    return static_cast<FramePainter*>(painter)->draw_toolkit_frame(cr);
}

// The toolkit's frame holds just the stale charts and percentages when nothing else asked
// for one: they are drawn as the painter's own frame draws them, without walking every card
// and panel for areas that hold nothing else. Any other area in it, and the toolkit draws
// all of it as usual.
bool FramePainter::draw_toolkit_frame(cairo_t* cr) {
    if (m_toolkit_frame.empty())
        return false;
    const std::vector<PlacedChart> frame = std::move(m_toolkit_frame);
    m_toolkit_frame.clear();
    cairo_region_t* ours = region_of(frame);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool only_ours = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles > 0;
    for (int i = 0; only_ours && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const cairo_rectangle_int_t whole{
            static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
            static_cast<int>(std::ceil(r.x + r.width)) - static_cast<int>(std::floor(r.x)),
            static_cast<int>(std::ceil(r.y + r.height)) - static_cast<int>(std::floor(r.y))};
        only_ours = cairo_region_contains_rectangle(ours, &whole) == CAIRO_REGION_OVERLAP_IN;
    }
    cairo_rectangle_list_destroy(clip);
    cairo_region_destroy(ours);
    if (!only_ours)
        return false;
    follow_percent_look(frame);
    const FrameTextOptions look(cr);
    for (const PlacedChart& item : frame) {
        const StaleChart& s = item.stale;
        cairo_save(cr);
        cairo_translate(cr, item.x, item.y);
        clip_to_areas(cr, s);
        cairo_surface_t* picture = s.backdrop ? percent_stamp(s, look) : nullptr;
        if (picture) {
            cairo_set_source_surface(cr, picture, s.areas[0].x, s.areas[0].y);
            cairo_paint(cr);
        } else if (s.backdrop) {
            gtk_widget_draw(s.backdrop, cr);
        } else {
            draw_chart(s.chart, cr, this);
        }
        cairo_restore(cr);
    }
    return true;
}
