#pragma once

#include <gtk/gtk.h>

// The "draw" handler of a box that holds a chart (a card, the total panel): only the chart
// when only it shows, and only the flat background and the children when nothing else
// lies in the clip; otherwise the toolkit draws the box as usual.
gboolean draw_only_chart(GtkWidget* holder, cairo_t* cr, gpointer chart);
