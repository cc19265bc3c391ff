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

// How much of rows r .. r + 1 the interval lo .. hi covers: the rows at its ends in part,
// added to `cover`, and the rows between them whole, as a run that starts in `runs` at its
// first row and ends at its last, so that a long span costs no more than a short one.
void add_span(double* cover, double* runs, int h, double lo, double hi, double weight) {
    lo = std::max(lo, 0.0);
    hi = std::min(hi, static_cast<double>(h));
    if (hi <= lo)
        return;
    const int first = static_cast<int>(lo);
    // The row below the one hi lies in, or the one it ends on: ceil(hi) - 1 without the
    // library call, which costs more than the rest.
    int end = static_cast<int>(hi);
    if (end == hi)
        --end;
    const int last = std::min(h - 1, end);
    if (first >= last) {
        cover[first] += weight * (hi - lo);
        return;
    }
    cover[first] += weight * (first + 1 - lo);
    cover[last] += weight * (hi - last);
    runs[first + 1] += weight;
    runs[last] -= weight;
}

// A segment of the line, with what crossing its band needs.
struct Segment {
    Point a;
    double dx = 0;
    double dy = 0;
    double square = 0; // length²
    double reach = 0;  // half the band's height at any x within it
    double slope = 0;  // dy / dx
    double run = 0;    // dx / dy
    bool upright = false;
};

Segment segment_of(const Point& a, const Point& b, double half) {
    Segment s;
    s.a = a;
    s.dx = b.x - a.x;
    s.dy = b.y - a.y;
    s.square = s.dx * s.dx + s.dy * s.dy;
    s.upright = s.dx == 0;
    s.reach = s.upright ? 0 : half * std::sqrt(s.square) / std::abs(s.dx);
    s.slope = s.upright ? 0 : s.dy / s.dx;
    s.run = s.dy != 0 ? s.dx / s.dy : 0;
    return s;
}

// Where the vertical line at x = t crosses the band `half` wide on either side of the
// segment, cut square at its ends.
bool band_at(const Segment& s, double half, double t, double& lo, double& hi) {
    if (s.square <= 0)
        return false;
    const double along = (t - s.a.x) * s.dx;
    lo = -std::numeric_limits<double>::infinity();
    hi = std::numeric_limits<double>::infinity();
    // Within the ends: 0 <= (t - a.x) dx + (y - a.y) dy <= length².
    if (s.dy != 0) {
        // (t - a.x) dx / dy, and length² / dy = dx / dy × dx + dy.
        const double shift = (t - s.a.x) * s.run;
        double y1 = s.a.y - shift;
        double y2 = s.a.y + (s.run * s.dx + s.dy) - shift;
        if (y1 > y2)
            std::swap(y1, y2);
        lo = y1;
        hi = y2;
    } else if (along < 0 || along > s.square) {
        return false;
    }
    // Within `half` of the line.
    if (!s.upright) {
        const double centre = s.a.y + (t - s.a.x) * s.slope;
        lo = std::max(lo, centre - s.reach);
        hi = std::min(hi, centre + s.reach);
    } else if (std::abs(t - s.a.x) > half) {
        return false;
    }
    return lo < hi;
}

// Over in whole numbers, as pixman blends: alpha in 1/255ths, rounded.
inline int alpha_of(double alpha) {
    return static_cast<int>(alpha * 255 + 0.5);
}

inline uint32_t blend_pixel(uint32_t pixel, const int rgb[3], int a) {
    if (a <= 0)
        return pixel;
    auto mix = [a](int under, int over) {
        const int t = under * (255 - a) + over * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    const int r = mix(static_cast<int>(pixel >> 16) & 0xFF, rgb[0]);
    const int g = mix(static_cast<int>(pixel >> 8) & 0xFF, rgb[1]);
    const int b = mix(static_cast<int>(pixel) & 0xFF, rgb[2]);
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// What rasterizing a chart needs besides its pixels, kept between charts: a refresh paints
// hundreds of them, each of which would otherwise allocate all of it anew.
struct Scratch {
    std::vector<Point> points;
    std::vector<Segment> segments;
    std::vector<double> fill;
    std::vector<double> full;
    std::vector<double> line;
    std::vector<double> runs;
    std::vector<double> fill_alpha;
};

inline double fill_alpha_at(int row, int h) {
    return FILL_TOP_ALPHA + (FILL_BOTTOM_ALPHA - FILL_TOP_ALPHA) * (row + 0.5) / h;
}

void accent_channels(const Rgb& accent, int rgb[3]) {
    rgb[0] = static_cast<int>(std::lround(accent.r * 255.0));
    rgb[1] = static_cast<int>(std::lround(accent.g * 255.0));
    rgb[2] = static_cast<int>(std::lround(accent.b * 255.0));
}

} // namespace

void fill_whole(cairo_surface_t* under, cairo_surface_t* filled, const Rgb& accent) {
    const int w = cairo_image_surface_get_width(under);
    const int h = cairo_image_surface_get_height(under);
    if (cairo_image_surface_get_width(filled) != w || cairo_image_surface_get_height(filled) != h)
        return;
    cairo_surface_flush(under);
    cairo_surface_flush(filled);
    const unsigned char* from = cairo_image_surface_get_data(under);
    unsigned char* to = cairo_image_surface_get_data(filled);
    if (!from || !to)
        return;
    int accent_rgb[3];
    accent_channels(accent, accent_rgb);
    const int from_stride = cairo_image_surface_get_stride(under);
    const int to_stride = cairo_image_surface_get_stride(filled);
    for (int r = 0; r < h; ++r) {
        const int a = alpha_of(fill_alpha_at(r, h));
        const auto* in = reinterpret_cast<const uint32_t*>(from + r * from_stride);
        auto* out = reinterpret_cast<uint32_t*>(to + r * to_stride);
        for (int c = 0; c < w; ++c)
            out[c] = blend_pixel(in[c], accent_rgb, a);
    }
    cairo_surface_mark_dirty(filled);
}

void paint_graph(cairo_surface_t* image, int x, int y, int w, int h,
                 const std::deque<double>& history, const Rgb& accent, double line_width,
                 double scale, cairo_surface_t* filled) {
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
    thread_local Scratch scratch;
    std::vector<Point>& points = scratch.points;
    points.clear();
    for (size_t i = 0; i < history.size(); ++i) {
        const double value = std::isfinite(history[i]) ? history[i] : 0.0;
        points.push_back({(offset + static_cast<double>(i)) / (SAMPLES - 1) * uw * scale,
                          (1 - value) * uh * scale});
    }
    const double half = line_width * scale / 2;
    std::vector<Segment>& segments = scratch.segments;
    segments.clear();
    for (size_t i = 0; i + 1 < points.size(); ++i)
        segments.push_back(segment_of(points[i], points[i + 1], half));
    int accent_rgb[3];
    accent_channels(accent, accent_rgb);
    const unsigned char* whole_fill = nullptr;
    int whole_stride = 0;
    if (filled && cairo_image_surface_get_width(filled) == w &&
        cairo_image_surface_get_height(filled) == h) {
        cairo_surface_flush(filled);
        whole_fill = cairo_image_surface_get_data(filled);
        whole_stride = cairo_image_surface_get_stride(filled);
    }
    const double left = points.front().x;
    const double right = points.back().x;

    scratch.fill.assign(h, 0.0);
    scratch.full.assign(h + 1, 0.0);
    scratch.line.assign(h, 0.0);
    scratch.runs.assign(h + 1, 0.0);
    scratch.fill_alpha.resize(h);
    double* fill = scratch.fill.data();
    double* full = scratch.full.data();
    double* line = scratch.line.data();
    double* runs = scratch.runs.data();
    double* fill_alpha = scratch.fill_alpha.data();
    for (int r = 0; r < h; ++r)
        fill_alpha[r] = fill_alpha_at(r, h);
    // The first segment whose right end lies at or beyond a sub-column's position.
    size_t segment = 0;
    for (int col = 0; col < w; ++col) {
        if (col + 1 <= left - half || col >= right + half)
            continue;
        std::fill(fill, fill + h, 0.0);
        std::fill(full, full + h + 1, 0.0);
        std::fill(line, line + h, 0.0);
        std::fill(runs, runs + h + 1, 0.0);
        int top = h;
        // Below this row neither the line nor the fill's edge reaches within this column.
        int bottom = 0;
        // Where the line is flat near a column, a few sub-columns sample it as well.
        bool steep = false;
        bool level = true;
        auto weigh = [&](const Segment& s) {
            steep = steep || std::abs(s.dy) > FLAT_SLOPE * std::abs(s.dx);
            level = level && s.dy == 0;
        };
        for (size_t j = segment; j < segments.size() && points[j].x < col + 1 + 2 * half; ++j)
            if (points[j + 1].x > col - 2 * half)
                weigh(segments[j]);
        for (size_t j = segment; j-- > 0 && points[j + 1].x > col - 2 * half;)
            weigh(segments[j]);
        const bool inside = col - 2 * half > left && col + 1 + 2 * half < right;
        const int subs = steep             ? SUB_COLUMNS
                         : level && inside ? LEVEL_SUB_COLUMNS
                                           : FLAT_SUB_COLUMNS;
        const double weight = 1.0 / subs;
        for (int k = 0; k < subs; ++k) {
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
                // The rows below the one the line crosses are covered whole: they are
                // counted from where they start, the row it crosses in part.
                const double from = std::clamp(at, 0.0, static_cast<double>(h));
                const int row = static_cast<int>(from);
                if (row < h) {
                    fill[row] += weight * (row + 1 - from);
                    full[row + 1] += weight;
                }
                top = std::min(top, row);
                bottom = std::max(bottom, row + 1);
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
                if (band_at(segments[j], half, t, from, to)) {
                    add_span(line, runs, h, from, to, weight);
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
                bottom = std::max(bottom, static_cast<int>(std::min(to, double(h))) + 1);
                if (!(lo < hi)) {
                    add_span(line, runs, h, from, to, weight);
                    lo = from;
                    hi = to;
                    continue;
                }
                add_span(line, runs, h, from, std::min(to, lo), weight);
                add_span(line, runs, h, std::max(from, hi), to, weight);
            }
            if (lo < hi) {
                top = std::min(top, lo > 0 ? static_cast<int>(lo) : 0);
                bottom = std::max(bottom, static_cast<int>(std::min(hi, double(h))) + 1);
            }
        }
        double whole = 0;
        double run = 0;
        const int from = std::min(top, h);
        // A join's cap may start a run above the rows drawn.
        for (int r = 0; r < from; ++r)
            run += runs[r];
        unsigned char* row = data + (y + from) * stride + (x + col) * 4;
        // Past the line and the fill's edge every row is filled whole, or none is.
        const int edge = whole_fill ? std::clamp(bottom + 1, from, h) : h;
        int r = from;
        for (; r < h; ++r, row += stride) {
            if (r == edge && whole >= 1.0) {
                const unsigned char* filled_row = whole_fill + r * whole_stride + col * 4;
                for (; r < h; ++r, row += stride, filled_row += whole_stride)
                    *reinterpret_cast<uint32_t*>(row) =
                        *reinterpret_cast<const uint32_t*>(filled_row);
                break;
            }
            whole += full[r];
            run += runs[r];
            uint32_t& pixel = *reinterpret_cast<uint32_t*>(row);
            const double covered = line[r] + run;
            // Sums of whole sub-column weights are exact: a whole cover is exactly 1.
            if (whole_fill && covered <= 0 && fill[r] + whole >= 1.0) {
                pixel = *reinterpret_cast<const uint32_t*>(whole_fill + r * whole_stride + col * 4);
                continue;
            }
            uint32_t blended = blend_pixel(
                pixel, accent_rgb, alpha_of(fill_alpha[r] * std::min(fill[r] + whole, 1.0)));
            if (covered > 0)
                blended =
                    blend_pixel(blended, accent_rgb, alpha_of(LINE_ALPHA * std::min(covered, 1.0)));
            pixel = blended;
        }
    }
    cairo_surface_mark_dirty_rectangle(image, x, y, w, h);
}

} // namespace chart_raster
