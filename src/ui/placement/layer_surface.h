#pragma once

#include <gtk/gtk.h>

#include <functional>

// The monitor window as a layer surface: in the top layer, anchored to its output's top and
// left edges, its margins the place on that output; its settings as one above it.
namespace layer_surface {

// Makes `window`, not yet realized, a layer surface that takes no keyboard until it is
// pressed and gives it back when the pointer leaves, and that follows the pointer while
// its background is dragged; `moved` runs after each drag.
void make(GtkWidget* window, std::function<void()> moved);
// Makes `dialog`, not yet realized, a surface of the overlay layer, above the monitor's,
// that the keyboard can reach: no ordinary window can be put above the top layer.
void make_dialog(GtkWidget* dialog);
// The surface's top-left corner to x, y on the screen: on the output that holds that
// point (else the nearest one), kept inside it.
void move(GtkWidget* window, int x, int y);
// The surface's top-left corner on the screen; false before it has an output.
bool position(GtkWidget* window, int& x, int& y);

} // namespace layer_surface
