/*
 * Checks the rows that changed_rows() reports for a change of history, first against worked
 * numbers and then against real pixels. The second test paints both histories, finds the rows that
 * differ and requires the reported range to enclose them. The reported range may therefore be
 * larger than the visible change, but not smaller.
 */
#include "ui/render/chart_damage.h"

#include "ui/render/chart_painter.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace chart_damage {
// GoogleTest finds this printer by the namespace of its argument, so it has to stand in the
// namespace of Rows to be used in failure messages.
void PrintTo(const Rows& rows, std::ostream* out) {
    *out << "rows " << rows.top << " to " << rows.bottom;
}
} // namespace chart_damage

namespace {

using chart_damage::changed_rows;
using chart_damage::Rows;

std::deque<double> flat(double value, size_t n = 60) {
    return std::deque<double>(n, value);
}

TEST(ChangedRows, CoverBothGraphsAndTheirJoinsOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::deque<double> spike = flat(0.0);
    spike[30] = 0.5;
    std::deque<double> wild = flat(0.0);
    wild[3] = nan;
    // A value v lies at y = h - v * h, and the range is widened by 7 rows, rounded outwards and
    // cut to the chart. For 0.75 and 0.25 at height 100, y is 25 and 75, which gives rows 18 to
    // 82. `bottom` is one past the last row, so {0, 0} is empty.
    struct Case {
        const char* name;
        std::deque<double> before;
        std::deque<double> after;
        int h;
        Rows rows;
    } cases[] = {
        {"same history", flat(0.3), flat(0.3), 60, {0, 0}},
        // y = 60 and 59.4: 7 rows of reach above, and none below the bottom.
        {"idle at the bottom", flat(0.0), flat(0.01), 60, {52, 60}},
        {"a spike reaches up to its peak", flat(0.0), spike, 60, {23, 60}},
        {"both move: the union", flat(0.75), flat(0.25), 100, {18, 82}},
        {"beyond the top is cut", flat(1.0), flat(0.99), 40, {0, 8}},
        {"a history that grows moves every sample", flat(0.1, 10), flat(0.1, 11), 60, {0, 60}},
        {"not a number bounds nothing", flat(0.0), wild, 60, {0, 60}},
        {"no height", flat(0.0), flat(0.5), 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changed_rows(c.before, c.after, c.h), c.rows);
        EXPECT_EQ(changed_rows(c.after, c.before, c.h), c.rows) << "either way round";
    }
}

// The rows in which two graphs painted at a line width differ, as the pixels show them.
Rows painted_difference(const std::deque<double>& before, const std::deque<double>& after, int w,
                        int h, double line_width) {
    auto paint = [&](const std::deque<double>& history) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        chart_painter::paint_graph(cr, w, h, history, Rgb{0.8, 0.2, 0.15}, line_width);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        // The pixels are copied out because the surface's memory goes away when it is destroyed
        // just below.
        std::vector<unsigned char> pixels(cairo_image_surface_get_data(image),
                                          cairo_image_surface_get_data(image) + stride * h);
        cairo_surface_destroy(image);
        return std::make_pair(pixels, stride);
    };
    const auto [a, stride] = paint(before);
    const auto [b, unused] = paint(after);
    // Starts inverted, so the first differing row sets both ends: row 12 alone gives {12, 13}. If
    // no row differs, top stays above bottom and an empty Rows is returned.
    Rows rows{h, 0};
    // Rows are found by the stride but compared over w * 4 bytes, which leaves out any padding at
    // their ends. One stride serves both images, as they share width and format.
    for (int y = 0; y < h; ++y)
        if (std::memcmp(&a[static_cast<size_t>(y * stride)], &b[static_cast<size_t>(y * stride)],
                        static_cast<size_t>(w) * 4) != 0) {
            rows.top = std::min(rows.top, y);
            rows.bottom = std::max(rows.bottom, y + 1);
        }
    return rows.top < rows.bottom ? rows : Rows{};
}

// The damage follows the line width the graph is painted with: a thicker line reaches
// further from its samples, and its joins further still.
TEST(ChangedRows, CoverWhatAGraphOfAnyLineWidthChanges) {
    std::deque<double> spike = flat(0.2);
    spike[30] = 0.7;
    // A peak this sharp joins in a miter far above its sample.
    std::deque<double> peak = flat(0.3);
    peak[20] = 0.41;
    std::deque<double> zigzag = flat(0.4);
    for (size_t i = 0; i < zigzag.size(); i += 2)
        zigzag[i] = 0.6;
    // A single spike, a small sharp peak, a corner at every inner sample and a level line that
    // shifts: joins of different sharpness, and none at all.
    const std::pair<std::deque<double>, std::deque<double>> changes[] = {
        {flat(0.2), spike}, {flat(0.3), peak}, {flat(0.5), zigzag}, {flat(0.1), flat(0.12)}};
    for (const double line_width : {chart_damage::LINE_WIDTH, 3.0, 6.0}) {
        for (const auto& [before, after] : changes) {
            SCOPED_TRACE(testing::Message() << "line width " << line_width);
            const Rows changed = painted_difference(before, after, 54, 80, line_width);
            // An empty difference would be {0, 0}, and comparing the damage with that would say
            // nothing about its reach.
            ASSERT_FALSE(changed.empty());
            const Rows damaged = changed_rows(before, after, 80, line_width);
            // A changed row outside the damage would keep its old pixels on a partial repaint,
            // while an extra row merely costs some painting.
            EXPECT_LE(damaged.top, changed.top);
            EXPECT_GE(damaged.bottom, changed.bottom);
        }
    }
}

} // namespace
