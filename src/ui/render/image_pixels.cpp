/*
 * Refuses a misfit before touching any pixel, then moves rows directly between the two buffers,
 * bracketed by cairo's flush and dirty mark.
 */
#include "ui/render/image_pixels.h"

#include <cstring>

bool copy_pixels(cairo_surface_t* from, cairo_surface_t* into, int x, int y) {
    const int w = cairo_image_surface_get_width(from);
    const int h = cairo_image_surface_get_height(from);
    // Nothing is clipped: 100 columns at x = 20 need a target at least 120 wide.
    if (x < 0 || y < 0 || x + w > cairo_image_surface_get_width(into) ||
        y + h > cairo_image_surface_get_height(into) ||
        cairo_image_surface_get_format(from) != cairo_image_surface_get_format(into))
        return false;
    cairo_surface_flush(into);
    unsigned char* to = cairo_image_surface_get_data(into);
    const unsigned char* source = cairo_image_surface_get_data(from);
    if (!to || !source)
        return false;
    const int to_stride = cairo_image_surface_get_stride(into);
    const int from_stride = cairo_image_surface_get_stride(from);
    // Row by row, since the strides may differ; a pixel takes four bytes.
    for (int row = 0; row < h; ++row)
        std::memcpy(to + (y + row) * to_stride + x * 4, source + row * from_stride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty_rectangle(into, x, y, w, h);
    return true;
}
