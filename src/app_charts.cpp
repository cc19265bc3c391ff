#include "app.h"

#include "settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int SAMPLES = 60;

void select_bold_monospace(cairo_t* cr) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

// The size at which `text` fits into `avail`, starting from `base`.
double fitted_size(cairo_t* cr, const std::string& text, double base, double avail) {
    cairo_set_font_size(cr, base);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    if (ext.width <= avail || ext.width <= 0)
        return base;
    return base * avail / ext.width;
}

} // namespace

gboolean App::draw_chart(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* meta = static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(widget), "meta"));
    if (!meta)
        return FALSE;
    const App* app = static_cast<const App*>(data);
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    const Palette pal = app->palette();
    const Rgb accent = app->group_color(meta->color_index);
    const Cache& cache = app->m_cache;

    if (meta->cpu_index == -1) {
        double mhz = 0.0;
        if (!cache.frequencies.empty())
            mhz = *std::max_element(cache.frequencies.begin(), cache.frequencies.end());
        paint_chart(cr, w, h, cache.total_history, accent, pal, freq_texts(mhz), cache.total);
        return FALSE;
    }

    static const std::deque<double> no_history;
    const bool known = meta->cpu_index >= 0;
    const size_t index = known ? static_cast<size_t>(meta->cpu_index) : 0;
    const std::deque<double>& history =
        known && index < cache.cores.size() ? cache.cores[index].history : no_history;
    const double mhz = known && index < cache.frequencies.size() ? cache.frequencies[index] : 0.0;
    paint_chart(cr, w, h, history, accent, pal, freq_texts(mhz), -1.0);
    return FALSE;
}

gboolean App::draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const App* app = static_cast<const App*>(data);
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "color_index"));
    const Rgb colour = app->group_color(index);
    const double h = gtk_widget_get_allocated_height(widget);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_new_path(cr);
    cairo_arc(cr, 1.5, 1.5, 1.5, M_PI, -M_PI / 2);
    cairo_arc(cr, 1.5, h - 1.5, 1.5, M_PI / 2, M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
    return FALSE;
}

void App::paint_chart(cairo_t* cr, int w, int h, const std::deque<double>& history,
                      const Rgb& accent, const Palette& pal, const std::vector<std::string>& ghost,
                      double pct) {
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

    draw_ghost(cr, w, h, ghost, pal);

    if (!history.empty()) {
        const int offset = SAMPLES - static_cast<int>(history.size());
        auto x_of = [&](size_t i) { return (offset + static_cast<double>(i)) / 59.0 * w; };
        auto y_of = [&](double value) { return (1 - value) * h; };
        auto trace = [&] {
            cairo_move_to(cr, x_of(0), y_of(history.front()));
            for (size_t i = 1; i < history.size(); ++i)
                cairo_line_to(cr, x_of(i), y_of(history[i]));
        };

        trace();
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, x_of(0), h);
        cairo_close_path(cr);
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(gradient, 0, accent.r, accent.g, accent.b, 0.55);
        cairo_pattern_add_color_stop_rgba(gradient, 1, accent.r, accent.g, accent.b, 0.04);
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
        cairo_pattern_destroy(gradient);

        cairo_set_source_rgba(cr, accent.r, accent.g, accent.b, 0.85);
        cairo_set_line_width(cr, 1.2);
        trace();
        cairo_stroke(cr);
    }

    if (pct >= 0 && w > 40) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f%%", pct * 100.0);
        double r = 0;
        double g = 0;
        double b = 0;
        usage_color(pct, pal.dark, r, g, b);
        cairo_save(cr);
        cairo_set_source_rgba(cr, r, g, b, 0.9);
        select_bold_monospace(cr);
        cairo_set_font_size(cr, 12);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, text, &ext);
        cairo_move_to(cr, w - ext.width - ext.x_bearing - 4, 4 - ext.y_bearing);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    }
}

void App::draw_ghost(cairo_t* cr, int w, int h, const std::vector<std::string>& texts,
                     const Palette& pal) {
    const double avail = w - 6.0;
    if (texts.empty() || h <= 19 || avail < 12.0)
        return;
    cairo_save(cr);
    select_bold_monospace(cr);
    const double base = std::min(18.0, h * 0.42);
    bool drawn = false;
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        const double size = fitted_size(cr, text, base, avail);
        if (size >= 9.0) {
            draw_ghost_text(cr, w, h, text, std::min(base, size), pal);
            drawn = true;
            break;
        }
    }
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
    cairo_move_to(cr, (w - ext.width) / 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing);
    cairo_set_source_rgba(cr, pal.ink, pal.ink, pal.ink, pal.ghost_alpha);
    cairo_show_text(cr, text.c_str());
}

Rgb App::group_color(int index) const {
    Rgb colour{0, 0, 0};
    const Settings& settings = SettingsStore::instance().get();
    const bool group = index >= 0 && index <= 3;
    const std::string& text = group ? settings.groups[index] : settings.total;
    if (!hex_to_rgb(text, colour))
        hex_to_rgb(group ? ColorDefaults::GROUPS[index] : ColorDefaults::TOTAL, colour);
    return colour;
}
