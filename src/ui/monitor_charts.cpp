/*
 * Paints the charts and colour bars from the window's snapshot, and tells which parts of a chart
 * no longer match it. draw_chart() notes in a layer kept on the widget what it has just painted;
 * stale_chart() sets that note against the present snapshot, theme and colours and returns the
 * areas that differ. Both take their values from inputs_of() and group_color(), so that a
 * difference means a change in the data and not in how it was read. draw_only_chart() stands
 * before a holder's ordinary drawing and replaces it where the clip allows a cheaper way.
 */
#include "ui/monitor_window.h"

#include "look/active_theme.h"
#include "store/settings.h"
#include "ui/chart_painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* LAYER_KEY = "chart_layer";

// Made at the first request and deleted by the widget's own data destructor, so the reference
// holds as long as the widget does. Painting and comparing get the same layer, whichever asks
// first.
chart_painter::ChartLayer& layer_of(GtkWidget* widget) {
    auto* layer =
        static_cast<chart_painter::ChartLayer*>(g_object_get_data(G_OBJECT(widget), LAYER_KEY));
    if (!layer) {
        layer = new chart_painter::ChartLayer;
        g_object_set_data_full(G_OBJECT(widget), LAYER_KEY, layer, [](gpointer p) {
            delete static_cast<chart_painter::ChartLayer*>(p);
        });
    }
    return *layer;
}

// What a chart shows, from the cache.
struct ChartInputs {
    // Points into the snapshot or at an empty list, so it must not be kept beyond the next change
    // of the snapshot.
    const std::deque<double>* history = nullptr;
    double mhz = 0.0;
    // Stays at -1 except for the chart of the total.
    double pct = -1.0;
};

// Index -1 is the total, shown with the fastest clock: 800, 3200 and 1500 MHz give 3200. An index
// of 0 or more is one CPU; a lower one than -1 keeps the defaults with an empty history, so
// callers can follow the pointer without a check.
ChartInputs inputs_of(const Snapshot& cache, const ChartMeta& meta) {
    static const std::deque<double> no_history;
    ChartInputs in;
    in.history = &no_history;
    if (meta.cpu_index == -1) {
        if (!cache.frequencies.empty())
            in.mhz = *std::max_element(cache.frequencies.begin(), cache.frequencies.end());
        in.history = &cache.total_history;
        in.pct = cache.total;
    } else if (meta.cpu_index >= 0) {
        // Cores and clocks are separate lists that may differ in length, so the index is checked
        // against both; a CPU missing from one still shows what the other has.
        const auto index = static_cast<size_t>(meta.cpu_index);
        if (index < cache.cores.size())
            in.history = &cache.cores[index].history;
        // An offline CPU may still show its policy's clock; it reports nothing here.
        if (index < cache.frequencies.size() && !cache.cpu_offline(meta.cpu_index))
            in.mhz = cache.frequencies[index];
    }
    return in;
}

} // namespace

gboolean MonitorWindow::draw_chart(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(widget), "meta"));
    if (!meta)
        return FALSE;
    const auto* self = static_cast<const MonitorWindow*>(data);
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    const Palette& pal = self->m_theme.palette();
    const Rgb accent = self->group_color(meta->color_index);
    const ChartInputs in = inputs_of(self->m_snapshot, *meta);

    chart_painter::ChartLayer& layer = layer_of(widget);
    // The clock goes in before paint() and clock_texts(), which both branches below rely on.
    layer.set_clock(in.mhz);
    // Where the layer has painted its part, the graph and the percentage go on top of it;
    // otherwise paint_chart() draws the whole chart in one call.
    if (layer.paint(cr, w, h, pal)) {
        chart_painter::paint_graph(cr, w, h, *in.history, accent);
        chart_painter::paint_percent(cr, w, in.pct, pal.dark);
    } else {
        chart_painter::paint_chart(cr, w, h, *in.history, accent, pal, layer.clock_texts(), in.pct);
    }
    // The note speaks of the whole chart even where the clip let just some rows through, so a
    // repaint has to cover all the areas that stale_chart() gave. It takes the values used above,
    // and a new input that changes the picture must be added both here and to the comparison
    // there.
    chart_painter::ChartLayer::Shown& shown = layer.shown;
    shown.painted = true;
    shown.w = w;
    shown.h = h;
    shown.dark = pal.dark;
    shown.accent = accent;
    shown.mhz = in.mhz;
    shown.percent = chart_painter::percent_look(in.pct);
    shown.history = *in.history;
    return FALSE;
}

// A count of 0 means that nothing has to be repainted, also for a widget without "meta". Otherwise
// there is either one area for the whole chart, or up to two: the changed rows of the graph and
// the rows of the percentage, which may overlap.
MonitorWindow::StaleChart MonitorWindow::stale_chart(GtkWidget* chart) const {
    StaleChart stale;
    stale.chart = chart;
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(chart), "meta"));
    if (!meta)
        return stale;
    const chart_painter::ChartLayer::Shown& shown = layer_of(chart).shown;
    const int w = gtk_widget_get_allocated_width(chart);
    const int h = gtk_widget_get_allocated_height(chart);
    // Nothing checks the array's bounds here: no path below adds more than two areas, and a
    // further kind of area needs room in StaleChart.
    auto add = [&](int y, int height) {
        stale.areas[stale.count++] = GdkRectangle{0, y, w, height};
    };
    const ChartInputs in = inputs_of(m_snapshot, *meta);
    const Rgb accent = group_color(meta->color_index);
    stale.first = !shown.painted;
    // These changes may touch pixels anywhere in the chart, so all of it goes stale and the finer
    // comparisons are skipped. The clock is compared exactly: even a fraction of a MHz repaints
    // the chart.
    if (!shown.painted || shown.w != w || shown.h != h || shown.dark != m_theme.dark() ||
        shown.mhz != in.mhz || shown.accent.r != accent.r || shown.accent.g != accent.g ||
        shown.accent.b != accent.b) {
        add(0, h);
        return stale;
    }
    // The bottom row is exclusive: rows from 40 to 55 make an area at y 40 that is 15 high.
    const chart_damage::Rows rows = chart_damage::changed_rows(shown.history, *in.history, h);
    if (!rows.empty())
        add(rows.top, rows.bottom - rows.top);
    // The look is compared rather than the number, so a load that moves without changing its look
    // costs no repaint. The height is capped for a chart shorter than the percentage's rows.
    if (chart_painter::percent_look(in.pct) != shown.percent)
        add(0, std::min(h, chart_painter::PERCENT_ROWS));
    return stale;
}

namespace {

// Shared edges count as inside, so a rectangle contains itself.
bool contains(const GdkRectangle& outer, const GdkRectangle& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Whether `clip` lies where the holder's look is its background colour alone: inside its
// border, clear of the rounded corners, and with nothing else painted there (an image, a
// translucent colour, a focus ring).
bool clip_on_plain_background(GtkWidget* holder, const GdkRectangle& clip, GdkRGBA& colour) {
    if (gtk_widget_has_visible_focus(holder))
        return false;
    GtkStyleContext* style = gtk_widget_get_style_context(holder);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GdkRGBA* background = nullptr;
    cairo_pattern_t* image = nullptr;
    int radius = 0;
    gtk_style_context_get(style, state, "background-color", &background, "background-image", &image,
                          "border-radius", &radius, nullptr);
    // The colour is handed out before the checks are done, so it means something to the caller
    // only when the result is true.
    const bool opaque = background && background->alpha >= 1.0;
    if (background)
        colour = *background;
    // The style context hands over its own copies of both values, so they are released before the
    // first return that follows. The image pointer serves below as a mere flag and is not followed
    // again.
    gdk_rgba_free(background);
    if (image)
        cairo_pattern_destroy(image);
    if (!opaque || image)
        return false;

    // The box inside the border; the margin lies within the allocation.
    GtkBorder margin;
    GtkBorder border;
    gtk_style_context_get_margin(style, state, &margin);
    gtk_style_context_get_border(style, state, &border);
    const int left = margin.left + border.left;
    const int top = margin.top + border.top;
    const int right = gtk_widget_get_allocated_width(holder) - margin.right - border.right;
    const int bottom = gtk_widget_get_allocated_height(holder) - margin.bottom - border.bottom;
    const int x0 = clip.x;
    const int y0 = clip.y;
    const int x1 = clip.x + clip.width;
    const int y1 = clip.y + clip.height;
    // The right and bottom edges are exclusive, so a clip that ends exactly at the border still
    // passes.
    if (x0 < left || y0 < top || x1 > right || y1 > bottom)
        return false;

    // Within a corner's square the border's inner arc bounds the flat colour; a pixel
    // short of it by one more than the arc's flattening keeps clear of the arc's pixels.
    const int thinnest = std::min({border.left, border.right, border.top, border.bottom});
    // The thinnest border leaves the largest inner radius, hence the strictest test for all four
    // corners. With a radius of 12 and borders of 1 the inner radius is 11, and a point may lie up
    // to 10 from the arc's centre.
    const double inner = std::max(0, radius - thinnest);
    auto clear_of = [&](double cx, double cy, double px, double py) {
        return std::hypot(px - cx, py - cy) <= inner - 1.0;
    };
    const double l = left + inner;
    const double t = top + inner;
    const double r = right - inner;
    const double b = bottom - inner;
    // The clip's own corner is its point farthest out toward the rounding, so testing that one is
    // enough. With left and top at 1 and an inner radius of 11 the centre is 12, 12: a clip
    // starting at 5, 5 is 9.9 away and passes, one at 4, 4 is 11.3 away and does not. Without
    // rounding the corner's square is empty and the test is skipped.
    if (x0 < l && y0 < t && !clear_of(l, t, x0, y0))
        return false;
    if (x1 > r && y0 < t && !clear_of(r, t, x1, y0))
        return false;
    if (x0 < l && y1 > b && !clear_of(l, b, x0, y1))
        return false;
    if (x1 > r && y1 > b && !clear_of(r, b, x1, y1))
        return false;
    return true;
}

} // namespace

// TRUE says that all the clip needs has been drawn and keeps the holder's ordinary drawing from
// running; FALSE leaves the work to it, so nothing may be painted before a return of FALSE.
gboolean MonitorWindow::draw_only_chart(GtkWidget* holder, cairo_t* cr, gpointer chart) {
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip))
        return FALSE;
    GtkAllocation outer;
    GtkAllocation inner;
    gtk_widget_get_allocation(holder, &outer);
    gtk_widget_get_allocation(GTK_WIDGET(chart), &inner);
    // The chart paints every pixel of its area opaquely, so when nothing else is to be
    // drawn the holder's background and border beneath it would only be painted over.
    // A focused holder draws its focus ring over the chart too.
    const GdkRectangle chart_area{inner.x - outer.x, inner.y - outer.y, inner.width, inner.height};
    if (contains(chart_area, clip) && !gtk_widget_has_visible_focus(holder)) {
        gtk_container_propagate_draw(GTK_CONTAINER(holder), GTK_WIDGET(chart), cr);
        return TRUE;
    }
    // A percentage or a readout that changed: where the background is a flat colour, its
    // rounded outline and border would be traced for nothing.
    GdkRGBA colour;
    if (!clip_on_plain_background(holder, clip, colour))
        return FALSE;
    // The paint is bounded by the clip, which was just found to lie on the flat colour. It comes
    // before the children, as it would cover them otherwise.
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
    // A C callback cannot capture, so the holder and the context travel through the data pointer;
    // the walk ends before this local goes away.
    struct Drawing {
        GtkContainer* holder;
        cairo_t* cr;
    } drawing{GTK_CONTAINER(holder), cr};
    gtk_container_forall(
        GTK_CONTAINER(holder),
        [](GtkWidget* child, gpointer data) {
            auto* d = static_cast<Drawing*>(data);
            gtk_container_propagate_draw(d->holder, child, d->cr);
        },
        &drawing);
    return TRUE;
}

gboolean MonitorWindow::draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* self = static_cast<const MonitorWindow*>(data);
    // A widget without "color_index" reads as 0 and gets the first group's colour.
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "color_index"));
    chart_painter::paint_colour_bar(cr, gtk_widget_get_allocated_height(widget),
                                    self->group_color(index));
    return FALSE;
}

// An index outside 0 to COLOUR_GROUPS - 1 stands for the total. Text that hex_to_rgb() refuses
// gives way to the default of the same group or of the total, so a bad setting still leaves a
// usable colour.
Rgb MonitorWindow::group_color(int index) const {
    Rgb colour{0, 0, 0};
    const Settings& settings = SettingsStore::instance().get();
    const bool group = index >= 0 && index < COLOUR_GROUPS;
    const std::string& text = group ? settings.groups[index] : settings.total;
    if (!hex_to_rgb(text, colour))
        hex_to_rgb(group ? ColorDefaults::GROUPS[index] : ColorDefaults::TOTAL, colour);
    return colour;
}
