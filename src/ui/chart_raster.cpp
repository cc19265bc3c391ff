#include "ui/chart_raster.h"

#include "machine/cpu_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace chart_raster {

namespace {

// The fill's alpha runs from the top to the bottom of the chart, as its gradient does.
constexpr double FILL_TOP_ALPHA = 0.55;
constexpr double FILL_BOTTOM_ALPHA = 0.04;
constexpr double LINE_ALPHA = 0.85;

struct Point {
    double x;
    double y;
};

// How much of rows r .. r + 1 the interval lo .. hi covers, added to `cover` per row.
void add_span(std::vector<double>& cover, double lo, double hi, double weight) {
    const int h = static_cast<int>(cover.size());
    lo = std::max(lo, 0.0);
    hi = std::min(hi, static_cast<double>(h));
    if (hi <= lo)
        return;
    const int first = static_cast<int>(lo);
    const int last = std::min(h - 1, static_cast<int>(std::ceil(hi)) - 1);
    for (int r = first; r <= last; ++r)
        cover[r] += weight * (std::min(hi, r + 1.0) - std::max(lo, static_cast<double>(r)));
}

// Where the vertical line at x = t crosses the band `half` wide on either side of the
// segment a–b, cut square at a and at b.
bool band_at(const Point& a, const Point& b, double half, double t, double& lo, double& hi) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0)
        return false;
    const double along = (t - a.x) * dx;
    lo = -std::numeric_limits<double>::infinity();
    hi = std::numeric_limits<double>::infinity();
    // Within the ends: 0 <= (t - a.x) dx + (y - a.y) dy <= length².
    if (dy != 0) {
        double y1 = a.y - along / dy;
        double y2 = a.y + (length * length - along) / dy;
        if (y1 > y2)
            std::swap(y1, y2);
        lo = y1;
        hi = y2;
    } else if (along < 0 || along > length * length) {
        return false;
    }
    // Within `half` of the line: |(y - a.y) dx - (t - a.x) dy| <= half × length.
    if (dx != 0) {
        const double centre = a.y + (t - a.x) * dy / dx;
        const double reach = half * length / std::abs(dx);
        lo = std::max(lo, centre - reach);
        hi = std::min(hi, centre + reach);
    } else if (std::abs(t - a.x) > half) {
        return false;
    }
    return lo < hi;
}

uint8_t blend(uint8_t under, double over, double alpha) {
    return static_cast<uint8_t>(std::lround(under + (over - under) * alpha));
}

void blend_pixel(uint32_t& pixel, const double rgb[3], double alpha) {
    if (alpha <= 0)
        return;
    const uint8_t r = blend(static_cast<uint8_t>(pixel >> 16), rgb[0], alpha);
    const uint8_t g = blend(static_cast<uint8_t>(pixel >> 8), rgb[1], alpha);
    const uint8_t b = blend(static_cast<uint8_t>(pixel), rgb[2], alpha);
    pixel = 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

} // namespace

void paint_graph(cairo_surface_t* image, int x, int y, int w, int h,
                 const std::deque<double>& history, const Rgb& accent, double line_width,
                 double scale) {
    if (history.empty() || w <= 0 || h <= 0)
        return;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int image_w = cairo_image_surface_get_width(image);
    const int image_h = cairo_image_surface_get_height(image);
    if (!data || x < 0 || y < 0 || x + w > image_w || y + h > image_h)
        return;

    // The points as paint_chart places them, in device pixels.
    constexpr int SAMPLES = CPUReader::HISTORY_SIZE;
    const int offset = SAMPLES - static_cast<int>(history.size());
    const double uw = w / scale;
    const double uh = h / scale;
    std::vector<Point> points;
    points.reserve(history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        const double value = std::isfinite(history[i]) ? history[i] : 0.0;
        points.push_back({(offset + static_cast<double>(i)) / (SAMPLES - 1) * uw * scale,
                          (1 - value) * uh * scale});
    }
    const double half = line_width * scale / 2;
    const double accent_rgb[3] = {accent.r * 255.0, accent.g * 255.0, accent.b * 255.0};
    const double left = points.front().x;
    const double right = points.back().x;

    std::vector<double> fill(h);
    std::vector<double> line(h);
    const double weight = 1.0 / SUB_COLUMNS;
    // The first segment whose right end lies at or beyond a sub-column's position.
    size_t segment = 0;
    for (int col = 0; col < w; ++col) {
        if (col + 1 <= left - half || col >= right + half)
            continue;
        std::fill(fill.begin(), fill.end(), 0.0);
        std::fill(line.begin(), line.end(), 0.0);
        int top = h;
        for (int k = 0; k < SUB_COLUMNS; ++k) {
            const double t = col + (k + 0.5) * weight;
            while (segment + 2 < points.size() && points[segment + 1].x < t)
                ++segment;
            while (segment > 0 && points[segment].x > t)
                --segment;
            const Point& a = points[segment];
            const Point& b = points.size() > 1 ? points[segment + 1] : points[segment];
            const double dx = b.x - a.x;
            const double slope = dx > 0 ? (b.y - a.y) / dx : 0.0;
            const double at = a.y + slope * (t - a.x);
            // The square cut of the line's ends may reach beyond the filled area.
            if (t >= left && t <= right) {
                add_span(fill, at, h, weight);
                top = std::min(top, static_cast<int>(std::clamp(std::floor(at), 0.0, 1.0 * h)));
            }
            // The line across this sub-column: every segment's band near it, cut square at
            // its ends, each adding its coverage as the display server's trapezoids do, so
            // the inner sides of bends are covered twice; round joins fill the outer sides.
            double lo = std::numeric_limits<double>::infinity();
            double hi = -lo;
            size_t first = segment;
            while (first > 0 && points[first].x > t - half)
                --first;
            size_t last = first;
            for (size_t j = first; j + 1 < points.size() && points[j].x <= t + half; ++j) {
                last = j;
                double from = 0;
                double to = 0;
                if (band_at(points[j], points[j + 1], half, t, from, to)) {
                    add_span(line, from, to, weight);
                    lo = std::min(lo, from);
                    hi = std::max(hi, to);
                }
            }
            for (size_t j = first + 1; j <= last && j + 1 < points.size(); ++j) {
                const double d = t - points[j].x;
                if (std::abs(d) >= half)
                    continue;
                const double reach = std::sqrt(half * half - d * d);
                const double from = points[j].y - reach;
                const double to = points[j].y + reach;
                if (!(lo < hi)) {
                    add_span(line, from, to, weight);
                    lo = from;
                    hi = to;
                    continue;
                }
                add_span(line, from, std::min(to, lo), weight);
                add_span(line, std::max(from, hi), to, weight);
            }
            if (lo < hi)
                top = std::min(top, static_cast<int>(std::max(0.0, std::floor(lo))));
        }
        for (int r = std::min(top, h); r < h; ++r) {
            uint32_t& pixel = *reinterpret_cast<uint32_t*>(data + (y + r) * stride + (x + col) * 4);
            const double fill_alpha =
                FILL_TOP_ALPHA + (FILL_BOTTOM_ALPHA - FILL_TOP_ALPHA) * (r + 0.5) / h;
            blend_pixel(pixel, accent_rgb, fill_alpha * std::min(fill[r], 1.0));
            blend_pixel(pixel, accent_rgb, LINE_ALPHA * std::min(line[r], 1.0));
        }
    }
    cairo_surface_mark_dirty_rectangle(image, x, y, w, h);
}

} // namespace chart_raster
