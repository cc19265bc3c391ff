#include "ui/monitor/chart_holder.h"

#include <algorithm>
#include <cmath>

namespace {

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

gboolean draw_only_chart(GtkWidget* holder, cairo_t* cr, gpointer chart) {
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
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_paint(cr);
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
