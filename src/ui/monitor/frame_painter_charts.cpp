/*
 * Ties GTK drawing areas to the chart painter: each chart carries its CPU and colour index as
 * object data, and the draw handlers read them back to choose figures and colour. A layer attached
 * to each chart remembers what was last painted. The toolkit's draw signal and the painter's own
 * frames both paint through that layer, so stale_chart can compare it with the current snapshot
 * and name only the areas that differ.
 */
#include "ui/monitor/frame_painter.h"

#include "look/active_theme.h"
#include "ui/render/chart_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The painter knows no widgets; it is told which way the window reads.
chart_painter::Direction direction_of(GtkWidget* widget) {
    return gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL
               ? chart_painter::Direction::RIGHT_TO_LEFT
               : chart_painter::Direction::LEFT_TO_RIGHT;
}

} // namespace

FramePainter::FramePainter(const ActiveTheme& theme, const Snapshot& shown, GroupColour colour)
    : m_theme(theme), m_shown(shown), m_group_colour(std::move(colour)) {}

GtkWidget* FramePainter::new_chart(int cpu_index, int color_index) {
    GtkWidget* chart = gtk_drawing_area_new();
    auto* meta = new ChartMeta{cpu_index, color_index};
    // The chart owns its meta, and the destroy notify deletes it with the widget.
    g_object_set_data_full(G_OBJECT(chart), "meta", meta,
                           [](gpointer data) { delete static_cast<ChartMeta*>(data); });
    // The handler holds a bare pointer to this painter, so the painter must outlive the chart's
    // last draw.
    g_signal_connect(chart, "draw", G_CALLBACK(draw_chart), this);
    return chart;
}

void FramePainter::paint_colour_bar(GtkWidget* bar, int color_index) {
    // The index travels inside the pointer itself, with nothing to free. Group 0 is stored as
    // null, which removes the entry, and reading a missing entry gives 0 again.
    g_object_set_data(G_OBJECT(bar), "color_index", GINT_TO_POINTER(color_index));
    g_signal_connect(bar, "draw", G_CALLBACK(draw_color_bar), this);
}

void FramePainter::follow_card_look(GtkWidget* card) {
    // The pictures of its percentages show its look: a new one draws them afresh.
    g_signal_connect(card, "style-updated", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         ++static_cast<FramePainter*>(self)->m_style_generation;
                     }),
                     this);
}

// Made on first use and then owned by the chart, so even asking whether a chart is stale may
// create its layer.
chart_painter::ChartLayer& FramePainter::chart_layer(GtkWidget* chart) {
    constexpr const char* KEY = "chart_layer";
    auto* layer = static_cast<chart_painter::ChartLayer*>(g_object_get_data(G_OBJECT(chart), KEY));
    if (!layer) {
        layer = new chart_painter::ChartLayer;
        g_object_set_data_full(G_OBJECT(chart), KEY, layer, [](gpointer p) {
            delete static_cast<chart_painter::ChartLayer*>(p);
        });
    }
    return *layer;
}

gboolean FramePainter::draw_chart(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(widget), "meta"));
    if (!meta)
        return FALSE;
    const auto* self = static_cast<const FramePainter*>(data);
    chart_painter::draw_through_layer(
        chart_layer(widget), cr, gtk_widget_get_allocated_width(widget),
        gtk_widget_get_allocated_height(widget),
        chart_painter::chart_inputs(self->m_shown, meta->cpu_index),
        self->m_group_colour(meta->color_index), self->m_theme.palette(), direction_of(widget));
    // FALSE lets the remaining draw handlers run.
    return FALSE;
}

// A count of 0 means nothing to repaint, which is also the answer for a widget without meta. The
// two slots of `areas` suffice: a full repaint adds one area and returns, otherwise the history
// and the percentage add at most one each.
FramePainter::StaleChart FramePainter::stale_chart(GtkWidget* chart) const {
    StaleChart stale;
    stale.chart = chart;
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(chart), "meta"));
    if (!meta)
        return stale;
    const chart_painter::ChartLayer::Shown& shown = chart_layer(chart).shown;
    const int w = gtk_widget_get_allocated_width(chart);
    const int h = gtk_widget_get_allocated_height(chart);
    auto add = [&](int y, int height) {
        stale.areas[stale.count++] = GdkRectangle{0, y, w, height};
    };
    const chart_painter::ChartInputs in = chart_painter::chart_inputs(m_shown, meta->cpu_index);
    const Rgb accent = m_group_colour(meta->color_index);
    stale.never_painted = !shown.painted;
    // A difference in any of these touches the whole chart, and the row comparison below relies on
    // the height being unchanged.
    if (!shown.painted || shown.w != w || shown.h != h || shown.dark != m_theme.dark() ||
        shown.mhz != in.mhz || shown.accent.r != accent.r || shown.accent.g != accent.g ||
        shown.accent.b != accent.b || shown.direction != direction_of(chart)) {
        add(0, h);
        return stale;
    }
    // `bottom` is exclusive: a top of 10 and a bottom of 25 give an area at y 10, 15 high, across
    // the full width.
    const chart_damage::Rows rows = chart_damage::changed_rows(shown.history, *in.history, h);
    if (!rows.empty())
        add(rows.top, rows.bottom - rows.top);
    // Compares the look, not the raw figure, so a change that leaves the look alone costs no
    // repaint. The minimum keeps the area inside a chart shorter than the percentage's rows.
    if (chart_painter::percent_look(in.pct) != shown.percent)
        add(0, std::min(h, chart_painter::PERCENT_ROWS));
    return stale;
}

gboolean FramePainter::draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* self = static_cast<const FramePainter*>(data);
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "color_index"));
    chart_painter::paint_colour_bar(cr, gtk_widget_get_allocated_height(widget),
                                    self->m_group_colour(index));
    return FALSE;
}

bool FramePainter::paint_chart_into(GtkWidget* chart, cairo_t* like, cairo_surface_t* image, int x,
                                    int y) {
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(chart), "meta"));
    if (!meta)
        return false;
    // Takes the same inputs as draw_chart, so a chart looks alike whichever way it reaches the
    // screen.
    return chart_layer(chart).paint_into(like, image, x, y, gtk_widget_get_allocated_width(chart),
                                         gtk_widget_get_allocated_height(chart), m_theme.palette(),
                                         chart_painter::chart_inputs(m_shown, meta->cpu_index),
                                         m_group_colour(meta->color_index), direction_of(chart));
}
