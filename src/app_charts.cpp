/*
 * Paints the usage charts and the coloured bars, and works out which rows of a chart a refresh has
 * to repaint. A draw copies a static layer of background, grid and clock text, then puts the graph
 * and the percentage on top; when the layer cannot be had, the same steps run straight on the
 * target. The layer hangs on the widget together with a record of what the last draw showed. The
 * refresh side compares the current cache with that record, so a draw must update the record from
 * the very inputs it painted. A draw handler for the holder around a chart skips the holder's own
 * background where it would be hidden or is one flat colour.
 */
#include "app.h"

#include "store/settings.h"
#include "ui/chart_damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Sixty samples have 59 gaps between them, which is the 59.0 that paint_graph divides by; the two
// numbers must change together.
constexpr int SAMPLES = 60;

void select_bold_monospace(cairo_t* cr) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

// The size at which `text` fits into `avail`, starting from `base`.
double fitted_size(cairo_t* cr, const std::string& text, double base, double avail) {
    cairo_set_font_size(cr, base);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Text width grows about linearly with the font size, so one measurement is enough: base 18,
    // width 120 and 94 available give 14.1. A text without width keeps the base size, which also
    // avoids dividing by zero.
    if (ext.width <= avail || ext.width <= 0)
        return base;
    return base * avail / ext.width;
}

// Background, grid and clock text: everything under the graph.
void paint_layer(cairo_t* cr, int w, int h, const std::vector<std::string>& ghost,
                 const Palette& pal) {
    Rgb bg;
    hex_to_rgb(pal.chart_bg, bg);
    cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
    cairo_paint(cr);

    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgba(cr, pal.ink, pal.ink, pal.ink, pal.grid_alpha);
    // Fractions count from the bottom while cairo's y grows downwards, hence 1 - f: a chart 80
    // high gets lines at 60, 40 and 20.
    for (double f : {0.25, 0.5, 0.75}) {
        cairo_move_to(cr, 0, (1 - f) * h);
        cairo_line_to(cr, w, (1 - f) * h);
        cairo_stroke(cr);
    }

    App::draw_ghost(cr, w, h, ghost, pal);
}

// Values are fractions of full usage, 1 at the top edge and 0 at the bottom. With a single sample
// the outline has no area and the line no length, so nothing shows until the second one arrives.
void paint_graph(cairo_t* cr, int w, int h, const std::deque<double>& history, const Rgb& accent) {
    if (history.empty())
        return;
    // Aligns the newest sample with the right edge while the history fills: 20 samples give offset
    // 40, so the first lies at 40/59 of the width and the last at 59/59. More than 60 would make
    // the offset negative and push the oldest past the left edge.
    const int offset = SAMPLES - static_cast<int>(history.size());
    auto x_of = [&](size_t i) { return (offset + static_cast<double>(i)) / 59.0 * w; };
    auto y_of = [&](double value) { return (1 - value) * h; };
    auto trace = [&] {
        cairo_move_to(cr, x_of(0), y_of(history.front()));
        for (size_t i = 1; i < history.size(); ++i)
            cairo_line_to(cr, x_of(i), y_of(history[i]));
    };

    // The path is traced twice because cairo_fill consumes it, and because the fill needs the
    // outline closed along the bottom while the stroke must follow the curve alone.
    trace();
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, x_of(0), h);
    cairo_close_path(cr);
    // The gradient spans the chart's height, not the curve's, so a given row has the same tint
    // whatever the values are.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(gradient, 0, accent.r, accent.g, accent.b, 0.55);
    cairo_pattern_add_color_stop_rgba(gradient, 1, accent.r, accent.g, accent.b, 0.04);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The context holds its own reference to the pattern since cairo_set_source, so this gives
    // back the one from its creation.
    cairo_pattern_destroy(gradient);

    cairo_set_source_rgba(cr, accent.r, accent.g, accent.b, 0.85);
    cairo_set_line_width(cr, 1.2);
    trace();
    cairo_stroke(cr);
}

void paint_percent(cairo_t* cr, int w, double pct, bool dark) {
    // Written as a negation so that NaN is turned away along with the -1 that means no percentage.
    // Charts 40 wide or narrower go without the overlay.
    if (!(pct >= 0 && w > 40))
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", pct * 100.0);
    double r = 0;
    double g = 0;
    double b = 0;
    App::usage_color(pct, dark, r, g, b);
    cairo_save(cr);
    cairo_set_source_rgba(cr, r, g, b, 0.9);
    select_bold_monospace(cr);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    // Extents are relative to the text origin, so subtracting the bearings places the inked box
    // itself 4 from the right and 4 from the top. A y bearing of -9, for instance, puts the
    // baseline at 13.
    cairo_move_to(cr, w - ext.width - ext.x_bearing - 4, 4 - ext.y_bearing);
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

// The kind of surface and drawing state a layer was rendered for: a layer copied onto
// anything else could differ in its antialiasing or its glyphs.
struct Target {
    cairo_surface_type_t type = CAIRO_SURFACE_TYPE_IMAGE;
    cairo_content_t content = CAIRO_CONTENT_COLOR_ALPHA;
    double scale_x = 0.0;
    double scale_y = 0.0;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    // Hashes stand for the font options of the context and of the surface, since cairo combines
    // both when it renders glyphs.
    unsigned long font_options = 0;
    unsigned long surface_font_options = 0;
    bool operator==(const Target&) const = default;
};

// The caller lends `scratch`, which is overwritten twice here; only the hashes are kept.
Target target_of(cairo_t* cr, cairo_font_options_t* scratch) {
    cairo_surface_t* surface = cairo_get_target(cr);
    Target t;
    t.type = cairo_surface_get_type(surface);
    t.content = cairo_surface_get_content(surface);
    cairo_surface_get_device_scale(surface, &t.scale_x, &t.scale_y);
    t.antialias = cairo_get_antialias(cr);
    cairo_get_font_options(cr, scratch);
    t.font_options = cairo_font_options_hash(scratch);
    cairo_surface_get_font_options(surface, scratch);
    t.surface_font_options = cairo_font_options_hash(scratch);
    return t;
}

// Only a whole-pixel offset copies a layer pixel for pixel.
bool whole_pixel_offset(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // An offset of 12 passes, 12.5 does not; any scaling, rotation or fraction sends the caller to
    // direct painting.
    return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0 && m.x0 == std::floor(m.x0) &&
           m.y0 == std::floor(m.y0);
}

// A chart's static layer and what it was painted from, so the once-a-second repaint only
// copies it and adds the graph. Any change of input paints it anew.
struct ChartLayer {
    // Owned; null means there is no layer, and then the inputs recorded below count for nothing.
    cairo_surface_t* surface = nullptr;
    int w = 0;
    int h = 0;
    Target target;
    std::string chart_bg;
    double ink = 0.0;
    double grid_alpha = 0.0;
    double ghost_alpha = 0.0;
    // Not compared in fits(): set_clock is where it changes, and that drops the surface at once.
    std::vector<std::string> ghost;
    // The clock texts follow from the clock alone; remembered to skip the formatting.
    bool have_mhz = false;
    double mhz = 0.0;
    // Kept for the object's lifetime, so a draw need not allocate font options just to compare
    // them.
    cairo_font_options_t* scratch = cairo_font_options_create();
    // What the whole chart showed after its last paint, so a refresh repaints only what
    // changed since.
    bool shown = false;
    int shown_w = 0;
    int shown_h = 0;
    bool shown_dark = false;
    Rgb shown_accent;
    double shown_mhz = 0.0;
    std::string shown_percent;
    std::deque<double> shown_history;

    ChartLayer() = default;
    // A copy would release the same surface and font options twice.
    ChartLayer(const ChartLayer&) = delete;
    ChartLayer& operator=(const ChartLayer&) = delete;
    ~ChartLayer() {
        drop();
        cairo_font_options_destroy(scratch);
    }

    // Clearing the pointer makes a second call harmless and makes fits() fail until a new layer is
    // built.
    void drop() {
        if (surface)
            cairo_surface_destroy(surface);
        surface = nullptr;
    }

    void set_clock(double new_mhz) {
        // The flag is needed because a first clock of 0 would equal the initial `mhz` and the
        // texts would never be made.
        if (have_mhz && new_mhz == mhz)
            return;
        have_mhz = true;
        mhz = new_mhz;
        std::vector<std::string> texts = App::freq_texts(new_mhz);
        // Different clocks can format to the same texts; the layer then survives and only the
        // number is updated.
        if (texts != ghost) {
            ghost = std::move(texts);
            drop();
        }
    }

    // Exact comparison of the doubles is right here, as build() copied them unchanged from a
    // palette.
    bool fits(int new_w, int new_h, const Target& new_target, const Palette& pal) const {
        return surface && w == new_w && h == new_h && target == new_target &&
               chart_bg == pal.chart_bg && ink == pal.ink && grid_alpha == pal.grid_alpha &&
               ghost_alpha == pal.ghost_alpha;
    }

    // Paints the layer into `cr`; false when it cannot be had and the caller paints directly.
    bool paint(cairo_t* cr, int new_w, int new_h, const Palette& pal) {
        if (new_w <= 0 || new_h <= 0 || !whole_pixel_offset(cr))
            return false;
        const Target new_target = target_of(cr, scratch);
        // A widget has one layer, so a draw onto a different kind of target replaces it rather
        // than adding a second.
        if (!fits(new_w, new_h, new_target, pal) && !build(cr, new_w, new_h, new_target, pal))
            return false;
        cairo_save(cr);
        // A direct paint fills all of the clip with the background, also beyond the chart.
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // With a chart 200 wide and a clip reaching to 210, the last ten columns get the
        // background here, because the copied layer ends at 200.
        if (x1 < 0 || y1 < 0 || x2 > new_w || y2 > new_h) {
            Rgb bg;
            hex_to_rgb(pal.chart_bg, bg);
            cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
            cairo_paint(cr);
        }
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return true;
    }

    bool build(cairo_t* cr, int new_w, int new_h, const Target& new_target, const Palette& pal) {
        // The old layer goes first, so a failed build leaves none and the caller paints directly
        // instead of copying an outdated one.
        drop();
        cairo_surface_t* made =
            cairo_surface_create_similar(cairo_get_target(cr), new_target.content, new_w, new_h);
        // Cairo reports failure through an error surface rather than null, hence the status check;
        // that surface is released like any other.
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(made);
            return false;
        }
        cairo_t* lcr = cairo_create(made);
        // A new context starts with default settings. Without the target's antialiasing and font
        // options the copied grid and text could differ from a direct paint.
        cairo_set_antialias(lcr, new_target.antialias);
        cairo_get_font_options(cr, scratch);
        cairo_set_font_options(lcr, scratch);
        paint_layer(lcr, new_w, new_h, ghost, pal);
        // Errors stick to a cairo context, so one check after all the drawing covers every step,
        // but it has to come before the context is destroyed.
        const bool ok = cairo_status(lcr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(lcr);
        if (!ok) {
            cairo_surface_destroy(made);
            return false;
        }
        // The surface and its inputs are recorded only after a complete paint, so fits() cannot
        // match a half-painted layer.
        surface = made;
        w = new_w;
        h = new_h;
        target = new_target;
        chart_bg = pal.chart_bg;
        ink = pal.ink;
        grid_alpha = pal.grid_alpha;
        ghost_alpha = pal.ghost_alpha;
        return true;
    }
};

constexpr const char* LAYER_KEY = "chart_layer";

// Creates the layer on first use, whether a draw or a stale check comes first. The widget owns it
// and the destroy callback deletes it, so the reference must not outlive the widget.
ChartLayer& layer_of(GtkWidget* widget) {
    auto* layer = static_cast<ChartLayer*>(g_object_get_data(G_OBJECT(widget), LAYER_KEY));
    if (!layer) {
        layer = new ChartLayer;
        g_object_set_data_full(G_OBJECT(widget), LAYER_KEY, layer,
                               [](gpointer p) { delete static_cast<ChartLayer*>(p); });
    }
    return *layer;
}

// What a chart shows, from the cache.
struct ChartInputs {
    // Borrowed from the cache or from a static empty history, so it is good only as long as the
    // cache stays put.
    const std::deque<double>* history = nullptr;
    double mhz = 0.0;
    double pct = -1.0;
};

// Index -1 is the total chart and gets the highest clock, so 800 and 3200 give 3200. Indices from
// 0 are single CPUs and leave `pct` at -1, so they carry no percentage. Anything lower keeps the
// empty history, and `history` is never null on return.
ChartInputs inputs_of(const App::Cache& cache, const ChartMeta& meta) {
    static const std::deque<double> no_history;
    ChartInputs in;
    in.history = &no_history;
    if (meta.cpu_index == -1) {
        if (!cache.frequencies.empty())
            in.mhz = *std::max_element(cache.frequencies.begin(), cache.frequencies.end());
        in.history = &cache.total_history;
        in.pct = cache.total;
    } else if (meta.cpu_index >= 0) {
        // The cores and the clocks are bounds-checked separately because the lists may differ in
        // length; a CPU found in just one still shows that part.
        const auto index = static_cast<size_t>(meta.cpu_index);
        if (index < cache.cores.size())
            in.history = &cache.cores[index].history;
        // An offline CPU may still show its policy's clock; it reports nothing here.
        if (index < cache.frequencies.size() && !cache.cpu_offline(meta.cpu_index))
            in.mhz = cache.frequencies[index];
    }
    return in;
}

// The overlay's text and band: two totals that print alike in the same colour look alike.
std::string percent_look(double pct) {
    if (!(pct >= 0))
        return {};
    double r = 0;
    double g = 0;
    double b = 0;
    App::usage_color(pct, false, r, g, b);
    char text[48];
    // 0.421 and 0.424 both print as 42%, so moving between them repaints nothing unless the colour
    // changes. The colour is taken with the dark flag fixed to false, as stale_chart compares the
    // theme's darkness separately.
    std::snprintf(text, sizeof text, "%.0f%% %.2f", pct * 100.0, r + g + b);
    return text;
}

// The overlay lies within this many rows from the top: 4 of margin and a size-12 text.
constexpr int PERCENT_ROWS = 24;
} // namespace

gboolean App::draw_chart(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(widget), "meta"));
    if (!meta)
        return FALSE;
    const App* app = static_cast<const App*>(data);
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    const Palette& pal = app->palette();
    const Rgb accent = app->group_color(meta->color_index);
    const ChartInputs in = inputs_of(app->m_cache, *meta);

    ChartLayer& layer = layer_of(widget);
    // Must precede the paint: it settles the clock texts and drops a layer made with other ones.
    // The direct path below reads the same texts from the layer.
    layer.set_clock(in.mhz);
    if (layer.paint(cr, w, h, pal)) {
        paint_graph(cr, w, h, *in.history, accent);
        paint_percent(cr, w, in.pct, pal.dark);
    } else {
        paint_chart(cr, w, h, *in.history, accent, pal, layer.ghost, in.pct);
    }
    // Recorded after either path, so the next stale_chart measures against what is on screen. The
    // history is copied, since a pointer into the cache would change along with it and hide every
    // difference.
    layer.shown = true;
    layer.shown_w = w;
    layer.shown_h = h;
    layer.shown_dark = pal.dark;
    layer.shown_accent = accent;
    layer.shown_mhz = in.mhz;
    layer.shown_percent = percent_look(in.pct);
    layer.shown_history = *in.history;
    return FALSE;
}

// Compares the cache with the record of the last draw and returns the areas to repaint, in the
// chart's own coordinates. There are at most two, and none when the chart has no metadata or
// nothing visible changed.
App::StaleChart App::stale_chart(GtkWidget* chart) const {
    StaleChart stale;
    stale.chart = chart;
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(chart), "meta"));
    if (!meta)
        return stale;
    ChartLayer& layer = layer_of(chart);
    const int w = gtk_widget_get_allocated_width(chart);
    const int h = gtk_widget_get_allocated_height(chart);
    auto add = [&](int y, int height) {
        stale.areas[stale.count++] = GdkRectangle{0, y, w, height};
    };
    const ChartInputs in = inputs_of(m_cache, *meta);
    const Rgb accent = group_color(meta->color_index);
    stale.first = !layer.shown;
    // These affect the whole chart, so one full-height area replaces the finer checks. A clock
    // change belongs here because its text lies in the static layer under the graph.
    if (!layer.shown || layer.shown_w != w || layer.shown_h != h ||
        layer.shown_dark != palette().dark || layer.shown_mhz != in.mhz ||
        layer.shown_accent.r != accent.r || layer.shown_accent.g != accent.g ||
        layer.shown_accent.b != accent.b) {
        add(0, h);
        return stale;
    }
    // `bottom` is exclusive, so the difference is the height of the band.
    const chart_damage::Rows rows = chart_damage::changed_rows(layer.shown_history, *in.history, h);
    if (!rows.empty())
        add(rows.top, rows.bottom - rows.top);
    // Checked apart from the graph, as either can change alone; the two areas may overlap. The
    // minimum keeps the band inside a chart lower than 24 rows.
    if (percent_look(in.pct) != layer.shown_percent)
        add(0, std::min(h, PERCENT_ROWS));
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
    const bool opaque = background && background->alpha >= 1.0;
    if (background)
        colour = *background;
    // The style getter handed out a copy of the colour and a reference to the image, so both are
    // released before any return that follows.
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
    if (x0 < left || y0 < top || x1 > right || y1 > bottom)
        return false;

    // Within a corner's square the border's inner arc bounds the flat colour; a pixel
    // short of it by one more than the arc's flattening keeps clear of the arc's pixels.
    const int thinnest = std::min({border.left, border.right, border.top, border.bottom});
    const double inner = std::max(0, radius - thinnest);
    auto clear_of = [&](double cx, double cy, double px, double py) {
        return std::hypot(px - cx, py - cy) <= inner - 1.0;
    };
    const double l = left + inner;
    const double t = top + inner;
    const double r = right - inner;
    const double b = bottom - inner;
    // The clip's own corner is its point nearest the rounding, so testing that one is enough. With
    // no margin, border 1 and radius 8, the arc's centre is (8, 8) and the limit 6: a clip
    // starting at (4, 4) is 5.7 away and passes, one at (3, 3) is 7.1 away and fails. With square
    // corners the earlier bounds check has already decided.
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

// Returning TRUE ends the draw signal, so the holder's normal drawing is skipped and this handler
// must have drawn all that shows in the clip. FALSE leaves everything to the normal drawing.
gboolean App::draw_only_chart(GtkWidget* holder, cairo_t* cr, gpointer chart) {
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
    // The background comes before the children because it fills the entire clip and would cover
    // them.
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
    // The callback takes a single pointer, so holder and context travel together. The struct can
    // live on the stack because gtk_container_forall finishes before it returns.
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

gboolean App::draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const App* app = static_cast<const App*>(data);
    // A widget without this data yields 0, which is the first group's colour.
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "color_index"));
    const Rgb colour = app->group_color(index);
    const double h = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_new_path(cr);
    // Two quarter circles round the left corners, and the straight lines joining them make a bar
    // 1.5 wide with a square right side. Cairo raises the end angle of the first arc by a full
    // turn, so it runs from the left edge up to the top.
    cairo_arc(cr, 1.5, 1.5, 1.5, M_PI, -M_PI / 2);
    cairo_arc(cr, 1.5, h - 1.5, 1.5, M_PI / 2, M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
    return FALSE;
}

// Each step covers the one before, so the order is fixed: the layer first, as it fills the
// background, and the percentage last to stay readable over the graph.
void App::paint_chart(cairo_t* cr, int w, int h, const std::deque<double>& history,
                      const Rgb& accent, const Palette& pal, const std::vector<std::string>& ghost,
                      double pct) {
    paint_layer(cr, w, h, ghost, pal);
    paint_graph(cr, w, h, history, accent);
    paint_percent(cr, w, pct, pal.dark);
}

// Takes the texts in order of preference and draws the first that fits at size 9 or more. If none
// does, the last one is tried down to size 7, and below that nothing is drawn.
void App::draw_ghost(cairo_t* cr, int w, int h, const std::vector<std::string>& texts,
                     const Palette& pal) {
    const double avail = w - 6.0;
    if (texts.empty() || h <= 19 || avail < 12.0)
        return;
    cairo_save(cr);
    select_bold_monospace(cr);
    // The height limits the size as well: 30 gives 12.6, and from 43 upwards the cap of 18
    // applies.
    const double base = std::min(18.0, h * 0.42);
    bool drawn = false;
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        // With base 18 and 94 available, a text 240 wide would need size 7.05, so the next one
        // gets its turn.
        const double size = fitted_size(cr, text, base, avail);
        if (size >= 9.0) {
            draw_ghost_text(cr, w, h, text, std::min(base, size), pal);
            drawn = true;
            break;
        }
    }
    // At heights 20 and 21 the base itself is below 9, so the loop finds nothing and the last text
    // is drawn from here.
    if (!drawn) {
        const double size = fitted_size(cr, texts.back(), base, avail);
        if (size >= 7.0)
            draw_ghost_text(cr, w, h, texts.back(), size, pal);
    }
    cairo_restore(cr);
}

void App::draw_ghost_text(cairo_t* cr, int w, int h, const std::string& text, double size,
                          const Palette& pal) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Centres the inked box rather than the advance width; the bearings convert its corner into
    // the text origin.
    cairo_move_to(cr, (w - ext.width) / 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing);
    cairo_set_source_rgba(cr, pal.ink, pal.ink, pal.ink, pal.ghost_alpha);
    cairo_show_text(cr, text.c_str());
}

// Indices 0 to 3 select a group's colour and every other index the total's, so an out-of-range
// index never reaches the arrays.
Rgb App::group_color(int index) const {
    Rgb colour{0, 0, 0};
    const Settings& settings = SettingsStore::instance().get();
    const bool group = index >= 0 && index <= 3;
    const std::string& text = group ? settings.groups[index] : settings.total;
    // A stored colour that cannot be parsed falls back to the built-in one for the same group or
    // total.
    if (!hex_to_rgb(text, colour))
        hex_to_rgb(group ? ColorDefaults::GROUPS[index] : ColorDefaults::TOTAL, colour);
    return colour;
}
