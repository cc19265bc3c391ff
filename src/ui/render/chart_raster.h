#pragma once

#include "look/theme.h"

#include <cairo.h>

#include <deque>

// The graph of a chart rasterized by the program itself straight into an image's pixels:
// the area below the line filled in the accent at the gradient's alpha, and the line over
// it, each antialiased by the exact area of every pixel it covers. Joins are round (drawn
// as short chords) where cairo's stroke draws mitres, so at sharp peaks the two differ.
namespace chart_raster {

// Paints the graph of `history` over what the w × h pixels at x, y of `image` (an RGB24
// or opaque ARGB32 image surface) hold, or over `under` (a w × h image of that format) into
// them, so that they need not be copied there first; `scale` device pixels make one unit.
// `filled`, if given, is what those pixels hold with the fill over all of them
// (fill_whole()), from which the pixels the fill covers whole and the line not at all are
// taken as they are. Rows that lie above or below the image are left out. False, and
// nothing painted, where the area's columns or `under` do not fit.
bool paint_graph(cairo_surface_t* image, int x, int y, int w, int h,
                 const std::deque<double>& history, const Rgb& accent, double line_width,
                 double scale = 1.0, cairo_surface_t* filled = nullptr,
                 cairo_surface_t* under = nullptr);

// `under` (an image surface) with the graph's fill in `accent` over every pixel, into
// `filled`, an image of the same size and format.
void fill_whole(cairo_surface_t* under, cairo_surface_t* filled, const Rgb& accent);

} // namespace chart_raster
