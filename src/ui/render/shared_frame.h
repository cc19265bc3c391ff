#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

// An image in memory shared with the X server, kept with an X11 window, that goes to the
// window in one request clipped to a region: neither the pixels nor the region's shape
// pass through the connection or through cairo's clipping, which cost more than the
// charts themselves at hundreds of CPUs. None where the server or the visual cannot
// share (another machine's display, a depth other than 24 bits).
namespace shared_frame {

// The window's image, at least w × h device pixels, ready to be drawn into: the server
// has read what the last put() gave it. Null where none can be shared.
cairo_surface_t* image_for(GdkWindow* window, int w, int h);

// The image's corner at the window's device pixel x, y, shown within `region` (in the
// window's coordinates, `scale` device pixels a unit).
void put(GdkWindow* window, const cairo_region_t* region, int x, int y, int scale);

} // namespace shared_frame
