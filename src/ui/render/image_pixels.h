#pragma once

#include <cairo.h>

// Copies every pixel of `from` into `into`, image surfaces of one format, with its corner at
// device pixel x, y of `into`; false where it does not fit there. Kept layers and pictures
// go into a frame this way, without cairo's compositing.
bool copy_pixels(cairo_surface_t* from, cairo_surface_t* into, int x, int y);
