/*
 * Keeps a label whose own text stays at the widest percentage, so its size request does not follow
 * the value, and paints the current value over it in a draw handler. The value, its colour and the
 * cache sit in a State attached to the widget, which set() changes and draw() reads.
 */
#include "ui/monitor/percent_readout.h"

#include "ui/render/text_cache.h"

#include <cmath>

namespace percent_readout {

namespace {

// Wide enough for "100%" in the percentage's monospace font.
constexpr int WIDTH_CHARS = 4;
constexpr const char* WIDEST = "100%";
constexpr const char* STATE_KEY = "percent_readout";

struct State {
    TextCache* cache = nullptr;
    std::string text;
    std::string colour;
    bool drawn = false;
};

// Only for widgets made by create(): on any other the data is null and would be dereferenced.
State& state_of(GtkWidget* readout) {
    return *static_cast<State*>(g_object_get_data(G_OBJECT(readout), STATE_KEY));
}

// Where the label puts its layout: aligned by its xalign, mirrored right to left, centred
// in its height, on whole pixels.
gboolean draw(GtkWidget* readout, cairo_t* cr, gpointer) {
    State& state = state_of(readout);
    state.drawn = true;
    PangoLayout* layout = state.cache->layout(readout, state.text, state.colour);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    float xalign = gtk_label_get_xalign(GTK_LABEL(readout));
    if (gtk_widget_get_direction(readout) != GTK_TEXT_DIR_LTR)
        xalign = 1.0f - xalign;
    const float yalign = gtk_label_get_yalign(GTK_LABEL(readout));
    const int w = gtk_widget_get_allocated_width(readout);
    const int h = gtk_widget_get_allocated_height(readout);
    // With a width of 40, a text 28 wide and a logical x of 0, an xalign of 1.0 gives x = 12;
    // right to left it becomes 0.0 and x = 0.
    const double x = std::floor(xalign * (w - logical.width) - logical.x);
    const double y = std::floor((h - logical.height) * yalign);
    gtk_render_layout(gtk_widget_get_style_context(readout), cr, x, y, layout);
    // TRUE ends the signal here, so the label does not paint its widest text as well.
    return TRUE;
}

} // namespace

GtkWidget* create(TextCache& cache, const char* text) {
    GtkWidget* readout = gtk_label_new(WIDEST);
    gtk_label_set_width_chars(GTK_LABEL(readout), WIDTH_CHARS);
    gtk_label_set_xalign(GTK_LABEL(readout), 1.0f);
    auto* state = new State{&cache, text, "", false};
    // The widget owns the state: the destroy function deletes it when the widget is finalized or
    // the key is set again.
    g_object_set_data_full(G_OBJECT(readout), STATE_KEY, state,
                           [](gpointer p) { delete static_cast<State*>(p); });
    // Before the label's own drawing, which it replaces.
    g_signal_connect(readout, "draw", G_CALLBACK(draw), nullptr);
    return readout;
}

bool set(GtkWidget* readout, const char* text, const char* colour) {
    State& state = state_of(readout);
    const char* shade = colour ? colour : "";
    // An unchanged value costs no redraw. Nothing is queued here on a change either; the return
    // value tells the caller.
    if (state.text == text && state.colour == shade)
        return false;
    state.text = text;
    state.colour = shade;
    return true;
}

std::string text(GtkWidget* readout) {
    return state_of(readout).text;
}

std::string colour(GtkWidget* readout) {
    return state_of(readout).colour;
}

bool drawn(GtkWidget* readout) {
    return state_of(readout).drawn;
}

} // namespace percent_readout
