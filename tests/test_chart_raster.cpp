// The rasterizer's shortcuts must come out as blending every pixel would: pixels the fill
// covers whole and the line not at all are taken from a layer filled beforehand, the rest
// of a row beyond the graph's last edge is filled at once, and the layer may be read from
// where it is kept instead of being copied under the graph first.

#include "ui/render/chart_raster.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace {

// A layer with something in every pixel: a gradient and a grid.
cairo_surface_t* layer(int w, int h) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t grid = (x % 9 == 0 || y % 7 == 0) ? 0x303030 : 0;
            const uint32_t v = 0xFF000000u | (uint32_t(200 - y % 50) << 16) |
                               (uint32_t(30 + x % 200) << 8) | (0xC0 ^ grid);
            std::memcpy(data + y * stride + x * 4, &v, 4);
        }
    cairo_surface_mark_dirty(image);
    return image;
}

// The colour of every pixel, without the byte RGB24 leaves unused.
std::vector<uint32_t> pixels(cairo_surface_t* image) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, data + y * stride + x * 4, 4);
            out[static_cast<size_t>(y) * w + x] = v & 0xFFFFFFu;
        }
    return out;
}

TEST(ChartRaster, ShortcutsGiveTheBlendedPixels) {
    std::deque<double> busy;
    std::deque<double> wave;
    for (int i = 0; i < 60; ++i) {
        busy.push_back(((i * 37) % 100) / 100.0);
        wave.push_back(0.5 + 0.45 * std::sin(i / 5.0));
    }
    const std::deque<double> histories[] = {
        busy,
        wave,
        std::deque<double>(60, 0.0),
        std::deque<double>(60, 1.0),
        std::deque<double>(60, 0.3),
        {0.2, 0.9, 0.1},
        {0.5, std::numeric_limits<double>::quiet_NaN(), 1.5, -0.5, 0.4},
    };
    struct Size {
        int w;
        int h;
        double scale;
    };
    const Rgb accent{0.1, 0.55, 0.85};
    for (const Size size : {Size{54, 28, 1}, Size{46, 92, 1}, Size{220, 80, 1}, Size{108, 56, 2}}) {
        for (size_t i = 0; i < std::size(histories); ++i) {
            SCOPED_TRACE(testing::Message()
                         << size.w << "x" << size.h << " at " << size.scale << ", history " << i);
            cairo_surface_t* under = layer(size.w, size.h);
            cairo_surface_t* filled =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.w, size.h);
            chart_raster::fill_whole(under, filled, accent);
            // Both at an offset inside a larger image, as a frame holds them.
            cairo_surface_t* blended =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.w + 7, size.h + 3);
            cairo_surface_t* copied =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.w + 7, size.h + 3);
            cairo_surface_t* from_layer =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.w + 7, size.h + 3);
            // Around the chart, and under it where the graph is painted from the layer, the
            // frame holds something else: it must stay around the chart and not show under it.
            for (cairo_surface_t* target : {blended, copied, from_layer}) {
                cairo_t* cr = cairo_create(target);
                cairo_set_source_rgb(cr, 1, 0, 1);
                cairo_paint(cr);
                if (target != from_layer) {
                    cairo_set_source_surface(cr, under, 5, 2);
                    cairo_rectangle(cr, 5, 2, size.w, size.h);
                    cairo_fill(cr);
                }
                cairo_destroy(cr);
            }
            chart_raster::paint_graph(blended, 5, 2, size.w, size.h, histories[i], accent, 1.2,
                                      size.scale);
            chart_raster::paint_graph(copied, 5, 2, size.w, size.h, histories[i], accent, 1.2,
                                      size.scale, filled);
            ASSERT_TRUE(chart_raster::paint_graph(from_layer, 5, 2, size.w, size.h, histories[i],
                                                  accent, 1.2, size.scale, filled, under));
            EXPECT_EQ(pixels(blended), pixels(copied));
            EXPECT_EQ(pixels(blended), pixels(from_layer));
            for (cairo_surface_t* s : {under, filled, blended, copied, from_layer})
                cairo_surface_destroy(s);
        }
    }
}

// A frame may hold only the rows of a chart that changed: the chart placed partly above and
// below it shows there the rows it shows when whole.
TEST(ChartRaster, RowsOutsideTheFrameAreLeftOut) {
    std::deque<double> busy;
    for (int i = 0; i < 60; ++i)
        busy.push_back(((i * 37) % 100) / 100.0);
    const int w = 54;
    const int h = 40;
    const Rgb accent{0.8, 0.3, 0.1};
    cairo_surface_t* under = layer(w, h);
    cairo_surface_t* filled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    chart_raster::fill_whole(under, filled, accent);
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    ASSERT_TRUE(
        chart_raster::paint_graph(whole, 0, 0, w, h, busy, accent, 1.2, 1.0, filled, under));
    // Rows 6 to 29 of the chart, in a frame 24 rows high.
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, 24);
    ASSERT_TRUE(
        chart_raster::paint_graph(frame, 0, -6, w, h, busy, accent, 1.2, 1.0, filled, under));
    const std::vector<uint32_t> all = pixels(whole);
    const std::vector<uint32_t> part = pixels(frame);
    EXPECT_EQ(part, std::vector<uint32_t>(all.begin() + 6 * w, all.begin() + 30 * w));
    for (cairo_surface_t* s : {under, filled, whole, frame})
        cairo_surface_destroy(s);
}

} // namespace
