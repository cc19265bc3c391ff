/*
 * Draws a history chart either directly with cairo or through images kept between paints. The
 * direct way stacks background, grid and clock text, then the graph, then the percentage.
 * ChartLayer splits that stack by how often its parts change: one image holds the static layer,
 * one the layer under the accent's fill, one the finished chart, and each is remade when its own
 * inputs change. The clock must be set before the layer is built, since its texts are drawn into
 * it; draw_through_layer() keeps that order and paints directly when the images cannot be used.
 */
#include "ui/render/chart_painter.h"

#include "ui/monitor/readout_format.h"
#include "ui/render/chart_look.h"
#include "ui/render/chart_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace chart_painter {

namespace {

void select_bold_monospace(cairo_t* cr) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

// The size at which `text` fits into `avail`, starting from `base`.
double fitted_size(cairo_t* cr, const std::string& text, double base, double avail) {
    cairo_set_font_size(cr, base);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // A text without width would divide by zero below, so it keeps the base size.
    if (ext.width <= avail || ext.width <= 0)
        return base;
    // Width grows roughly in step with font size: 120 wide at 18 with 60 available gives 9.
    return base * avail / ext.width;
}

void show_clock_text(cairo_t* cr, int w, int h, const std::string& text, double size,
                     const Palette& pal) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // cairo places text by its origin on the baseline, not by the corner of its ink; taking off
    // the bearings centres the ink itself.
    cairo_move_to(cr, (w - ext.width) / 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing);
    cairo_set_source_rgba(cr, pal.ink, pal.ink, pal.ink, pal.clock_text_alpha);
    cairo_show_text(cr, text.c_str());
}

// Only a whole-pixel offset copies a layer pixel for pixel.
bool whole_pixel_offset(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Scaling, rotation and shear are refused too; at an offset such as 3.5 the chart is painted
    // directly instead.
    return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0 && m.x0 == std::floor(m.x0) &&
           m.y0 == std::floor(m.y0);
}

} // namespace

// `options` must already exist and is overwritten. The merge lets an option set on the context
// replace the target's, while one left at its default keeps the target's.
void effective_font_options(cairo_t* cr, cairo_font_options_t* options) {
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(options, own);
    cairo_font_options_destroy(own);
}

void paint_layer(cairo_t* cr, int w, int h, const std::vector<std::string>& clock_texts,
                 const Palette& pal) {
    Rgb bg;
    hex_to_rgb(pal.chart_bg, bg);
    cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
    cairo_paint(cr);

    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgba(cr, pal.ink, pal.ink, pal.ink, pal.grid_alpha);
    for (double f : {0.25, 0.5, 0.75}) {
        cairo_move_to(cr, 0, (1 - f) * h);
        cairo_line_to(cr, w, (1 - f) * h);
        cairo_stroke(cr);
    }

    paint_clock_text(cr, w, h, clock_texts, pal);
}

void paint_graph(cairo_t* cr, int w, int h, const std::deque<double>& history, const Rgb& accent,
                 double line_width) {
    // Without samples there is no front() to start the path from.
    if (history.empty())
        return;
    auto x_of = [&](size_t i) { return chart_look::sample_x(i, history.size(), w); };
    auto y_of = [&](double value) { return chart_look::sample_y(value, h); };
    auto trace = [&] {
        cairo_move_to(cr, x_of(0), y_of(history.front()));
        for (size_t i = 1; i < history.size(); ++i)
            cairo_line_to(cr, x_of(i), y_of(history[i]));
    };

    trace();
    // The newest sample lies at x = w for any length of history, so this edge drops straight down;
    // the next one stops below the oldest sample, which on a short history is right of 0.
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, x_of(0), h);
    cairo_close_path(cr);
    // The gradient spans the chart and not the graph, so the shade of a covered row depends on the
    // row alone. changed_rows() relies on this when it leaves out the rows below both graphs.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(gradient, 0, accent.r, accent.g, accent.b,
                                      chart_look::FILL_TOP_ALPHA);
    cairo_pattern_add_color_stop_rgba(gradient, 1, accent.r, accent.g, accent.b,
                                      chart_look::FILL_BOTTOM_ALPHA);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only ours.
    cairo_pattern_destroy(gradient);

    cairo_set_source_rgba(cr, accent.r, accent.g, accent.b, chart_look::LINE_ALPHA);
    cairo_set_line_width(cr, line_width);
    // Must be the limit changed_rows() reckons with, or a sharp peak could reach beyond the rows
    // it reports.
    cairo_set_miter_limit(cr, chart_damage::MITER_LIMIT);
    // The fill consumed the path. Tracing again also leaves it open, so the stroke follows the
    // samples and not the sides and foot of the filled area.
    trace();
    cairo_stroke(cr);
}

void paint_percent(cairo_t* cr, int w, double pct, const Palette& pal, Direction direction) {
    // Written as a negation so that a percentage that is not a number is turned away along with
    // the negative ones.
    if (!(pct >= 0 && w > 40))
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", pct * 100.0);
    double r = 0;
    double g = 0;
    double b = 0;
    readout_format::usage_color(pct, pal, r, g, b);
    cairo_save(cr);
    // Any translucence would take back some of the contrast asked for.
    cairo_set_source_rgba(cr, r, g, b, pal.high_contrast ? 1.0 : 0.9);
    select_bold_monospace(cr);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    constexpr double MARGIN = 4;
    // Placed by the measured width, so the gap to the edge stays 4 however many digits there are:
    // at w 200 a text 30 wide starts at 166, or at 4 from right to left.
    const double left = direction == Direction::RIGHT_TO_LEFT ? MARGIN : w - ext.width - MARGIN;
    cairo_move_to(cr, left - ext.x_bearing, MARGIN - ext.y_bearing);
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

void paint_chart(cairo_t* cr, int w, int h, const std::deque<double>& history, const Rgb& accent,
                 const Palette& pal, const std::vector<std::string>& clock_texts, double pct,
                 Direction direction, double line_width) {
    paint_layer(cr, w, h, clock_texts, pal);
    paint_graph(cr, w, h, history, accent, line_width);
    paint_percent(cr, w, pct, pal, direction);
}

void paint_clock_text(cairo_t* cr, int w, int h, const std::vector<std::string>& texts,
                      const Palette& pal) {
    const double avail = w - 6.0;
    // The width limit comes to w below 18, since 3 pixels are kept free on each side.
    if (texts.empty() || h <= 19 || avail < 12.0)
        return;
    cairo_save(cr);
    select_bold_monospace(cr);
    // Grows with the height up to 18: h 30 gives 12.6, and from h 43 on it stays at 18.
    const double base = std::min(18.0, h * 0.42);
    bool drawn = false;
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        const double size = fitted_size(cr, text, base, avail);
        // The texts run from long to short, so the first one still readable at 9 says the most.
        if (size >= 9.0) {
            show_clock_text(cr, w, h, text, std::min(base, size), pal);
            drawn = true;
            break;
        }
    }
    // The shortest text may shrink further, down to 7, before nothing is drawn. Charts 20 or 21
    // high always end up here, as their base of 8.4 or 8.82 is already below 9.
    if (!drawn) {
        const double size = fitted_size(cr, texts.back(), base, avail);
        if (size >= 7.0)
            show_clock_text(cr, w, h, texts.back(), size, pal);
    }
    cairo_restore(cr);
}

void paint_colour_bar(cairo_t* cr, double h, const Rgb& colour) {
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    // cairo_arc() joins a current point to its start with a line, so a leftover path would become
    // part of the bar.
    cairo_new_path(cr);
    // From the left edge round to the top. The second arc is joined by a straight line down x =
    // 1.5, which makes a bar 1.5 wide with only its left corners rounded.
    cairo_arc(cr, 1.5, 1.5, 1.5, M_PI, -M_PI / 2);
    cairo_arc(cr, 1.5, h - 1.5, 1.5, M_PI / 2, M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A key for comparing, not a text to draw: the rounded percentage and the sum of the colour's
// channels. Totals of 0.421 and 0.424 both print 42%, so they give one key if their colours agree.
// The light look is used for any palette, so the key does not tell palettes apart.
std::string percent_look(double pct) {
    if (!(pct >= 0))
        return {};
    double r = 0;
    double g = 0;
    double b = 0;
    readout_format::usage_color(pct, false, r, g, b);
    char text[48];
    std::snprintf(text, sizeof text, "%.0f%% %.2f", pct * 100.0, r + g + b);
    return text;
}

ChartInputs chart_inputs(const Snapshot& snapshot, int cpu_index) {
    // Static, so that `history` points at a valid empty history after the return, also for an
    // index without a core.
    static const std::deque<double> no_history;
    ChartInputs in;
    in.history = &no_history;
    if (cpu_index == -1) {
        // An empty range has no maximum to read; the clock then stays at 0.
        if (!snapshot.frequencies.empty())
            in.mhz = *std::max_element(snapshot.frequencies.begin(), snapshot.frequencies.end());
        in.history = &snapshot.total_history;
        // Set only for the total: a single CPU keeps -1, for which paint_percent() draws nothing.
        in.pct = snapshot.total;
    } else if (cpu_index >= 0) {
        const auto index = static_cast<size_t>(cpu_index);
        if (index < snapshot.cores.size())
            in.history = &snapshot.cores[index].history;
        // An offline CPU may still show its policy's clock; it reports nothing here.
        if (index < snapshot.frequencies.size() && !snapshot.cpu_offline(cpu_index))
            in.mhz = snapshot.frequencies[index];
    }
    return in;
}

void draw_through_layer(ChartLayer& layer, cairo_t* cr, int w, int h, const ChartInputs& in,
                        const Rgb& accent, const Palette& pal, Direction direction) {
    // Has to come first: it may drop a layer with outdated texts, and both the build and the
    // direct painting below read the new ones.
    layer.set_clock(in.mhz);
    if (!layer.paint(cr, w, h, pal, in, accent, direction))
        paint_chart(cr, w, h, *in.history, accent, pal, layer.clock_texts(), in.pct, direction);
    // Recorded whichever way the chart was painted, as the window shows it in both cases.
    layer.note_shown(w, h, pal, in, accent, direction);
}

void ChartLayer::note_shown(int w, int h, const Palette& pal, const ChartInputs& in,
                            const Rgb& accent, Direction direction) {
    shown.painted = true;
    shown.w = w;
    shown.h = h;
    shown.dark = pal.dark;
    shown.accent = accent;
    shown.mhz = in.mhz;
    shown.percent = percent_look(in.pct);
    shown.direction = direction;
    // A copy, since `in` only points into a snapshot that may be gone by the next comparison.
    shown.history = *in.history;
}

ChartLayer::ChartLayer()
    : m_options(cairo_font_options_create()), m_scratch(cairo_font_options_create()) {}

ChartLayer::~ChartLayer() {
    drop();
    cairo_font_options_destroy(m_scratch);
    cairo_font_options_destroy(m_options);
}

// Can be called repeatedly, as each pointer is cleared. Without m_surface fits() fails, so the
// next paint builds everything again.
void ChartLayer::drop() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (m_chart)
        cairo_surface_destroy(m_chart);
    m_chart = nullptr;
    if (m_filled)
        cairo_surface_destroy(m_filled);
    m_filled = nullptr;
}

// Needs a built layer. The image stays owned by this object and is valid until drop(); null means
// it could not be created. It goes whenever the layer goes, so comparing the accent is enough to
// know it is current.
cairo_surface_t* ChartLayer::filled(const Rgb& accent) {
    if (m_filled && m_filled_accent.r == accent.r && m_filled_accent.g == accent.g &&
        m_filled_accent.b == accent.b)
        return m_filled;
    if (!m_filled) {
        m_filled = cairo_surface_create_similar_image(m_surface, CAIRO_FORMAT_RGB24,
                                                      cairo_image_surface_get_width(m_surface),
                                                      cairo_image_surface_get_height(m_surface));
        if (cairo_surface_status(m_filled) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_filled);
            m_filled = nullptr;
            return nullptr;
        }
    }
    chart_raster::fill_whole(m_surface, m_filled, accent);
    m_filled_accent = accent;
    return m_filled;
}

void ChartLayer::set_clock(double mhz) {
    // The flag makes the first call format even a clock of 0, which equals the initial m_mhz.
    if (m_have_mhz && mhz == m_mhz)
        return;
    m_have_mhz = true;
    m_mhz = mhz;
    std::vector<std::string> texts = readout_format::freq_texts(mhz);
    // A clock that moved without changing its texts keeps the images.
    if (texts != m_clock_texts) {
        m_clock_texts = std::move(texts);
        drop();
    }
}

ChartLayer::Target ChartLayer::target_of(cairo_t* cr) {
    cairo_surface_t* surface = cairo_get_target(cr);
    Target t;
    cairo_surface_get_device_scale(surface, &t.scale_x, &t.scale_y);
    t.antialias = cairo_get_antialias(cr);
    // Uses m_scratch, not m_options, which must keep describing the layer already built until
    // build() replaces it.
    effective_font_options(cr, m_scratch);
    t.font_options = cairo_font_options_hash(m_scratch);
    return t;
}

// The clock texts are not compared because set_clock() drops the layer when they change. Accent,
// history and percentage are left out because they lie over the layer.
bool ChartLayer::fits(int w, int h, const Target& target, const Palette& pal) const {
    return m_surface && m_w == w && m_h == h && m_target == target && m_chart_bg == pal.chart_bg &&
           m_ink == pal.ink && m_grid_alpha == pal.grid_alpha &&
           m_clock_text_alpha == pal.clock_text_alpha;
}

bool ChartLayer::paint(cairo_t* cr, int w, int h, const Palette& pal, const ChartInputs& in,
                       const Rgb& accent, Direction direction) {
    if (w <= 0 || h <= 0 || !whole_pixel_offset(cr))
        return false;
    const Target target = target_of(cr);
    if (!fits(w, h, target, pal) && !build(cr, w, h, target, pal))
        return false;
    // Holds the printed look of the total and not its raw value, so a change too small to see does
    // not render again.
    const Rendered wanted{*in.history, accent, percent_look(in.pct), pal.high_contrast, direction};
    if (!m_rendered_valid || !(m_rendered == wanted)) {
        render(in, accent, pal, direction);
        m_rendered = wanted;
        m_rendered_valid = true;
    }
    cairo_save(cr);
    // A direct paint fills all of the clip with the background, also beyond the chart.
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (x1 < 0 || y1 < 0 || x2 > w || y2 > h) {
        Rgb bg;
        hex_to_rgb(pal.chart_bg, bg);
        cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
        cairo_paint(cr);
    }
    // The image ends at the chart's edge and adds nothing past it, so the background painted there
    // stays.
    cairo_set_source_surface(cr, m_chart, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

bool ChartLayer::paint_into(cairo_t* like, cairo_surface_t* image, int x, int y, int w, int h,
                            const Palette& pal, const ChartInputs& in, const Rgb& accent,
                            Direction direction) {
    // `like` has to draw into `image`, because the percentage goes through it while the graph is
    // written to the pixels directly.
    if (w <= 0 || h <= 0 || !in.history ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)
        return false;
    set_clock(in.mhz);
    const Target target = target_of(like);
    double sx = 0;
    double sy = 0;
    cairo_surface_get_device_scale(image, &sx, &sy);
    // The layer's pixels are copied unscaled, so both must have the same device scale.
    if (sx != target.scale_x || sy != target.scale_y)
        return false;
    if (!fits(w, h, target, pal) && !build(like, w, h, target, pal))
        return false;
    const int device_w = cairo_image_surface_get_width(m_surface);
    const int device_h = cairo_image_surface_get_height(m_surface);
    if (!chart_raster::paint_graph(image, x, y, device_w, device_h, *in.history, accent,
                                   chart_damage::LINE_WIDTH, target.scale_x, filled(accent),
                                   m_surface))
        return false;
    if (in.pct >= 0) {
        // As render() draws it over the chart's own image, which ends where the chart does.
        cairo_save(like);
        cairo_identity_matrix(like);
        // x and y are device pixels but the context counts in scaled units: x 30 at scale 2
        // becomes 15.
        cairo_translate(like, x / sx, y / sy);
        cairo_rectangle(like, 0, 0, w, h);
        cairo_clip(like);
        cairo_set_antialias(like, m_target.antialias);
        cairo_set_font_options(like, m_options);
        paint_percent(like, m_w, in.pct, pal, direction);
        cairo_restore(like);
        cairo_surface_flush(image);
    }
    // Reached only on success. m_chart and m_rendered are untouched, so a later paint() still
    // compares with what m_chart really holds.
    note_shown(w, h, pal, in, accent, direction);
    return true;
}

// The layer copied, the graph rasterized over it, the total's percentage over both.
void ChartLayer::render(const ChartInputs& in, const Rgb& accent, const Palette& pal,
                        Direction direction) {
    chart_raster::paint_graph(m_chart, 0, 0, cairo_image_surface_get_width(m_chart),
                              cairo_image_surface_get_height(m_chart), *in.history, accent,
                              chart_damage::LINE_WIDTH, m_target.scale_x, filled(accent),
                              m_surface);
    // Comes after the rasterizer, whose copy of the layer would otherwise cover the text.
    cairo_t* ccr = cairo_create(m_chart);
    cairo_set_antialias(ccr, m_target.antialias);
    cairo_set_font_options(ccr, m_options);
    paint_percent(ccr, m_w, in.pct, pal, direction);
    cairo_destroy(ccr);
    cairo_surface_flush(m_chart);
}

// The layer and the chart are images, at the target's device scale, in which the graph is
// rasterized; text is drawn in them with the font options the target would draw it with.
bool ChartLayer::build(cairo_t* cr, int w, int h, const Target& target, const Palette& pal) {
    // Dropping first means a failed build leaves no layer behind, and the next paint tries again.
    drop();
    // Rounded up so a partly covered last pixel is included: 101 at scale 1.25 is 126.25, hence
    // 127.
    const int device_w = static_cast<int>(std::ceil(w * target.scale_x));
    const int device_h = static_cast<int>(std::ceil(h * target.scale_y));
    auto image = [&] {
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_RGB24, device_w, device_h);
        cairo_surface_set_device_scale(made, target.scale_x, target.scale_y);
        return made;
    };
    cairo_surface_t* layer = image();
    cairo_surface_t* chart = image();
    // Read from the real target, since an image brings font options of its own; render() and
    // paint_into() use them again for the percentage.
    effective_font_options(cr, m_options);
    cairo_t* lcr = cairo_create(layer);
    cairo_set_antialias(lcr, target.antialias);
    cairo_set_font_options(lcr, m_options);
    paint_layer(lcr, w, h, m_clock_texts, pal);
    // cairo errors stick, so one look at the context covers the layer's creation and all its
    // drawing. No context was opened on the chart, so its surface is asked itself.
    const bool ok = cairo_status(lcr) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_status(chart) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(lcr);
    if (!ok) {
        cairo_surface_destroy(layer);
        cairo_surface_destroy(chart);
        return false;
    }
    cairo_surface_flush(layer);
    m_surface = layer;
    m_chart = chart;
    // The new chart image is still blank, so it must be rendered even if the inputs equal the last
    // ones.
    m_rendered_valid = false;
    m_w = w;
    m_h = h;
    m_target = target;
    m_chart_bg = pal.chart_bg;
    m_ink = pal.ink;
    m_grid_alpha = pal.grid_alpha;
    m_clock_text_alpha = pal.clock_text_alpha;
    return true;
}

} // namespace chart_painter
