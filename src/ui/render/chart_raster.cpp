#include "ui/render/chart_raster.h"

#include "ui/render/chart_look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace chart_raster {

namespace {

using chart_look::FILL_BOTTOM_ALPHA;
using chart_look::FILL_TOP_ALPHA;
using chart_look::LINE_ALPHA;

struct Point {
    double x;
    double y;
};

// Over in whole numbers, as pixman blends: alpha in 1/255ths, rounded.
inline int alpha_of(double alpha) {
    return static_cast<int>(alpha * 255 + 0.5);
}

inline uint32_t blend_pixel(uint32_t pixel, const int rgb[3], int a) {
    if (a <= 0)
        return pixel;
    // Red and blue side by side in one word: each field stays below 2^16, so the two
    // round exactly as each would alone, (t + (t >> 8)) >> 8 of t = under × (255 - a) +
    // over × a + 128.
    const uint32_t keep = 255 - static_cast<uint32_t>(a);
    const uint32_t add = static_cast<uint32_t>(a);
    const uint32_t over_rb = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[2]);
    uint32_t rb = (pixel & 0xFF00FFu) * keep + over_rb * add + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    uint32_t g = ((pixel >> 8) & 0xFFu) * keep + static_cast<uint32_t>(rgb[1]) * add + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | g << 8;
}

// Below this a coverage counts as none, above 1 - EPSILON as whole: sums of the exact
// areas differ from 0 and 1 only by rounding there.
constexpr double EPSILON = 1e-9;
// A round join is drawn as chords of its arc at most this far apart.
constexpr double JOIN_STEP = M_PI / 8;
const double TAN_JOIN_STEP = std::tan(JOIN_STEP);

// What becomes of a pixel: kept as it is under the graph, taken from the filled layer, or
// blended with the accent at `alpha`.
struct Shade {
    enum Kind { KEEP, WHOLE, BLEND } kind;
    int alpha;
};

// The exact area of polygons within each pixel, by the signed area each edge adds to the
// right of it within each row: summed along a row, the cells give the coverage.
class Coverage {
public:
    void begin(int w, int h) {
        m_w = w;
        m_h = h;
        m_stride = w + 2;
        if (m_cells.size() < static_cast<size_t>(m_stride) * h)
            m_cells.assign(static_cast<size_t>(m_stride) * h, 0.0);
        if (m_first.size() < static_cast<size_t>(h)) {
            m_first.assign(static_cast<size_t>(h), NONE);
            m_last.assign(static_cast<size_t>(h), -1);
        }
        m_top = h;
        m_bottom = 0;
    }
    // Cells left untouched stay zero for the next chart: only those an edge reached are
    // cleared.
    void end() {
        for (int r = m_top; r < m_bottom; ++r) {
            int& first = m_first[static_cast<size_t>(r)];
            int& last = m_last[static_cast<size_t>(r)];
            if (first <= last) {
                double* cells = m_cells.data() + static_cast<size_t>(r) * m_stride;
                std::fill(cells + first, cells + last + 1, 0.0);
            }
            first = NONE;
            last = -1;
        }
    }
    int top() const { return m_top; }
    const double* row(int r) const { return m_cells.data() + static_cast<size_t>(r) * m_stride; }
    // The cells of a row that any edge reached: left of the first the coverage is none,
    // from the last on it stays what it is there. NONE and -1 where none did.
    int first(int r) const { return m_first[static_cast<size_t>(r)]; }
    int last(int r) const { return m_last[static_cast<size_t>(r)]; }
    static constexpr int NONE = 1 << 30;

    void polygon(const Point* corners, int count) {
        for (int i = 0; i < count; ++i)
            edge(corners[i], corners[(i + 1) % count]);
    }

    void edge(const Point& p, const Point& q) {
        if (p.y == q.y)
            return;
        const double direction = q.y > p.y ? 1.0 : -1.0;
        const Point& a = q.y > p.y ? p : q;
        const Point& b = q.y > p.y ? q : p;
        const double ya = std::max(a.y, 0.0);
        const double yb = std::min(b.y, static_cast<double>(m_h));
        if (ya >= yb)
            return;
        // Upright edges (ends of level bands, the fill's sides) are common: no division.
        const double dxdy = b.x == a.x ? 0.0 : (b.x - a.x) / (b.y - a.y);
        const int first = static_cast<int>(ya);
        const int last = std::min(m_h - 1, static_cast<int>(std::ceil(yb)) - 1);
        m_top = std::min(m_top, first);
        m_bottom = std::max(m_bottom, last + 1);
        // Most edges lie within the chart and need no splitting at its sides; one that reaches
        // the right side may lie on it, where it changes no pixel.
        const bool inside = std::min(a.x, b.x) >= 0 && std::max(a.x, b.x) < m_w;
        double* cells = m_cells.data() + static_cast<size_t>(first) * m_stride;
        for (int r = first; r <= last; ++r, cells += m_stride) {
            const double y0 = std::max(ya, static_cast<double>(r));
            const double y1 = std::min(yb, static_cast<double>(r + 1));
            if (y1 <= y0)
                continue;
            const double x0 = a.x + (y0 - a.y) * dxdy;
            const double x1 = a.x + (y1 - a.y) * dxdy;
            Span reach{NONE, -1};
            if (inside)
                deposit_within(cells, x0, x1, (y1 - y0) * direction, reach);
            else
                deposit(cells, x0, x1, (y1 - y0) * direction, reach);
            int& row_first = m_first[static_cast<size_t>(r)];
            int& row_last = m_last[static_cast<size_t>(r)];
            row_first = std::min(row_first, reach.first);
            row_last = std::max(row_last, reach.last);
        }
    }

private:
    struct Span {
        int first;
        int last;
    };

    // A piece of an edge crossing a row between x0 and x1 with height d: what it adds to
    // the coverage of each cell to its right, as the difference from the cell before.
    void deposit(double* cells, double x0, double x1, double d, Span& reach) const {
        // Left of the chart a piece counts as lying on its left side, right of it as lying
        // beyond the last cell, where it changes no pixel; one that crosses a side is split
        // there.
        const double w = m_w;
        for (const double side : {0.0, w}) {
            if ((x0 < side) != (x1 < side) && x0 != side && x1 != side) {
                const double part = (side - x0) / (x1 - x0);
                deposit(cells, x0, side, d * part, reach);
                deposit(cells, side, x1, d * (1 - part), reach);
                return;
            }
        }
        if (x0 >= w && x1 >= w)
            return;
        deposit_within(cells, std::clamp(x0, 0.0, w), std::clamp(x1, 0.0, w), d, reach);
    }

    // As deposit(), for a piece within the chart's sides.
    static void deposit_within(double* cells, double x0, double x1, double d, Span& reach) {
        if (x1 < x0)
            std::swap(x0, x1);
        const int i0 = static_cast<int>(x0);
        const int i1 = static_cast<int>(x1);
        reach.first = std::min(reach.first, i0);
        reach.last = std::max(reach.last, i1 + 1);
        if (i0 == i1) {
            const double f = (x0 + x1) * 0.5 - i0;
            cells[i0] += d * (1 - f);
            cells[i0 + 1] += d * f;
            return;
        }
        // The area of the cell right of the edge: d / (x1 - x0) × ∫ clamp(c + 1 - x, 0, 1).
        const double span = x1 - x0;
        const double per = d / span;
        auto below = [&](double k) {
            if (k <= x0)
                return 0.0;
            if (k >= x1)
                return span * (k - (x0 + x1) * 0.5);
            return (k - x0) * (k - x0) * 0.5;
        };
        double previous = 0;
        double lower = below(i0);
        for (int c = i0; c <= i1; ++c) {
            const double upper = below(c + 1);
            const double covered = per * (upper - lower);
            cells[c] += covered - previous;
            previous = covered;
            lower = upper;
        }
        cells[i1 + 1] += d - previous;
    }

    int m_w = 0;
    int m_h = 0;
    int m_stride = 0;
    int m_top = 0;
    int m_bottom = 0;
    std::vector<double> m_cells;
    std::vector<int> m_first;
    std::vector<int> m_last;
};

// What rasterizing a chart needs besides its pixels, kept between charts: a refresh paints
// hundreds of them, each of which would otherwise allocate all of it anew.
struct Scratch {
    std::vector<Point> points;
    std::vector<Point> normals;
    Coverage fill;
    Coverage line;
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

bool paint_graph(cairo_surface_t* image, int x, int y, int w, int h,
                 const std::deque<double>& history, const Rgb& accent, double line_width,
                 double scale, cairo_surface_t* filled, cairo_surface_t* under) {
    if (w <= 0 || h <= 0)
        return false;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int image_w = cairo_image_surface_get_width(image);
    const int image_h = cairo_image_surface_get_height(image);
    if (!data || x < 0 || x + w > image_w)
        return false;
    // Rows above or below the image are not painted: a frame may hold only the rows of a
    // chart that changed.
    const int first_row = std::max(0, -y);
    const int end_row = std::min(h, image_h - y);
    const unsigned char* under_data = nullptr;
    int under_stride = 0;
    if (under) {
        if (cairo_image_surface_get_width(under) != w ||
            cairo_image_surface_get_height(under) != h ||
            cairo_image_surface_get_format(under) != cairo_image_surface_get_format(image))
            return false;
        cairo_surface_flush(under);
        under_data = cairo_image_surface_get_data(under);
        under_stride = cairo_image_surface_get_stride(under);
        if (!under_data)
            return false;
    }

    // The points as paint_chart places them, in device pixels.
    const double uw = w / scale;
    const double uh = h / scale;
    thread_local Scratch scratch;
    std::vector<Point>& points = scratch.points;
    // Sized once and written in place: appending a point at a time cost as much as
    // rasterizing a steady chart.
    points.resize(history.size());
    for (size_t i = 0; i < history.size(); ++i) {
        const double value = std::isfinite(history[i]) ? history[i] : 0.0;
        points[i] = {chart_look::sample_x(i, history.size(), uw) * scale,
                     chart_look::sample_y(value, uh) * scale};
    }
    const double half = line_width * scale / 2;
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

    Coverage& fill = scratch.fill;
    Coverage& line = scratch.line;
    fill.begin(w, h);
    line.begin(w, h);
    // The area below the graph down to the chart's foot.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        fill.edge(points[i], points[i + 1]);
    if (points.size() > 1) {
        fill.edge(points.back(), {points.back().x, static_cast<double>(h)});
        fill.edge({points.front().x, static_cast<double>(h)}, points.front());
    }
    // The line: a band `half` wide on either side of each segment, cut square at its ends,
    // each adding its coverage as the display server's trapezoids do, so the inner sides of
    // bends are covered twice; round joins fill the outer sides. Segments that go on in one
    // direction (a steady load) make one band.
    std::vector<Point>& normals = scratch.normals;
    normals.resize(points.empty() ? 0 : points.size() - 1);
    for (size_t i = 0; i < normals.size(); ++i) {
        const double dx = points[i + 1].x - points[i].x;
        const double dy = points[i + 1].y - points[i].y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double k = length > 0 ? half / length : 0.0;
        normals[i] = {-dy * k, dx * k};
    }
    auto same = [](const Point& u, const Point& v) { return u.x == v.x && u.y == v.y; };
    // The band before this one; none at the first point.
    Point before{0, 0};
    for (size_t i = 0, j = 0; i < normals.size(); i = j) {
        const Point n = normals[i];
        for (j = i + 1; j < normals.size() && same(normals[j], n);)
            ++j;
        const Point& a = points[i];
        const Point& b = points[j];
        const Point previous = before;
        before = n;
        if (n.x == 0 && n.y == 0)
            continue;
        // Every band runs left to right, so all go the same way round: that of a negative
        // shoelace area.
        const Point corners[4] = {{a.x + n.x, a.y + n.y},
                                  {b.x + n.x, b.y + n.y},
                                  {b.x - n.x, b.y - n.y},
                                  {a.x - n.x, a.y - n.y}};
        line.polygon(corners, 4);
        // The outer side of the bend at a, between the two bands' square ends.
        const double turn = previous.x * (b.x - a.x) + previous.y * (b.y - a.y);
        if ((previous.x == 0 && previous.y == 0) || turn == 0)
            continue;
        const double side = turn > 0 ? -1.0 : 1.0;
        const Point from{previous.x * side, previous.y * side};
        const Point to{n.x * side, n.y * side};
        const double cross = from.x * to.y - from.y * to.x;
        const double dot = from.x * to.x + from.y * to.y;
        Point wedge[11];
        int count = 0;
        wedge[count++] = a;
        wedge[count++] = {a.x + from.x, a.y + from.y};
        // Most bends turn less than one chord's angle: one chord, no angle to find.
        if (dot <= 0 || std::abs(cross) > TAN_JOIN_STEP * dot) {
            const double angle = std::atan2(cross, dot);
            const int chords =
                std::clamp(static_cast<int>(std::ceil(std::abs(angle) / JOIN_STEP)), 1, 8);
            // Turned chord by chord from one band's end to the other's.
            const double c = std::cos(angle / chords);
            const double s = std::sin(angle / chords);
            Point arm = from;
            for (int k = 1; k < chords; ++k) {
                arm = {arm.x * c - arm.y * s, arm.x * s + arm.y * c};
                wedge[count++] = {a.x + arm.x, a.y + arm.y};
            }
        }
        wedge[count++] = {a.x + to.x, a.y + to.y};
        // The same way round as the bands, so that where they meet their coverage adds.
        if (cross > 0)
            std::reverse(wedge + 1, wedge + count);
        line.polygon(wedge, count);
    }

    const int top = std::max(std::min(fill.top(), line.top()), 0);
    for (int r = first_row; r < end_row; ++r) {
        auto* pixel = reinterpret_cast<uint32_t*>(data + (y + r) * stride + x * 4);
        const uint32_t* from =
            under_data ? reinterpret_cast<const uint32_t*>(under_data + r * under_stride) : pixel;
        const int first = r < top ? w : std::min({fill.first(r), line.first(r), w});
        if (first > 0 && from != pixel)
            std::memcpy(pixel, from, static_cast<size_t>(first) * 4);
        if (first == w)
            continue;
        const double row_alpha = fill_alpha_at(r, h);
        const int whole_alpha = alpha_of(row_alpha);
        const auto* whole =
            whole_fill ? reinterpret_cast<const uint32_t*>(whole_fill + r * whole_stride) : nullptr;
        // The fill and the line over it in one blend: both are the accent, so over the pixel
        // they let through what neither covers.
        auto shade_of = [&](double f, double l) {
            double fc = std::min(std::abs(f), 1.0);
            double lc = std::min(std::abs(l), 1.0);
            if (fc > 1 - EPSILON)
                fc = 1;
            if (lc < EPSILON)
                lc = 0;
            if (lc == 0) {
                if (fc == 1 && whole)
                    return Shade{Shade::WHOLE, 0};
                if (fc < EPSILON)
                    return Shade{Shade::KEEP, 0};
            }
            return Shade{Shade::BLEND,
                         lc > 0 ? alpha_of(1 - (1 - row_alpha * fc) * (1 - LINE_ALPHA * lc))
                                : (fc == 1 ? whole_alpha : alpha_of(row_alpha * fc))};
        };
        auto put = [&](int c, const Shade& shade) {
            pixel[c] = shade.kind == Shade::KEEP    ? from[c]
                       : shade.kind == Shade::WHOLE ? whole[c]
                                                    : blend_pixel(from[c], accent_rgb, shade.alpha);
        };
        const double* fill_row = fill.row(r);
        const double* line_row = line.row(r);
        const int reached = std::min(std::max(fill.last(r), line.last(r)) + 1, w);
        double f = 0;
        double l = 0;
        for (int c = first; c < reached; ++c) {
            f += fill_row[c];
            l += line_row[c];
            put(c, shade_of(f, l));
        }
        // Beyond the last cell an edge reached, the coverage stays as it is there.
        const Shade rest = shade_of(f, l);
        const size_t rest_bytes = static_cast<size_t>(w - reached) * 4;
        if (rest.kind == Shade::WHOLE)
            std::memcpy(pixel + reached, whole + reached, rest_bytes);
        else if (rest.kind == Shade::KEEP && from != pixel)
            std::memcpy(pixel + reached, from + reached, rest_bytes);
        else if (rest.kind == Shade::BLEND)
            for (int c = reached; c < w; ++c)
                put(c, rest);
    }
    fill.end();
    line.end();
    if (first_row < end_row)
        cairo_surface_mark_dirty_rectangle(image, x, y + first_row, w, end_row - first_row);
    return true;
}

} // namespace chart_raster
