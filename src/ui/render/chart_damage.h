#pragma once

#include <deque>

// Which rows of a chart's graph can change when its history changes, so a refresh
// repaints only those.
namespace chart_damage {

// Rows top (inclusive) to bottom (exclusive); empty when top == bottom.
struct Rows {
    int top = 0;
    int bottom = 0;
    bool empty() const { return top >= bottom; }
    bool operator==(const Rows&) const = default;
};

// Line width of the graph and its miter limit (cairo's default): a join reaches at most
// line width / 2 * MITER_LIMIT from its sample.
constexpr double LINE_WIDTH = 1.2;
constexpr double MITER_LIMIT = 10.0;

// The rows of a chart h pixels high where the graphs of `before` and `after` can differ.
// Above both graphs lie only background, grid and clock text, below both only the fully
// covered area, whose shade depends on the row alone. Histories of different lengths
// move every sample sideways, and values that are not numbers bound nothing: all rows.
Rows changed_rows(const std::deque<double>& before, const std::deque<double>& after, int h,
                  double line_width = LINE_WIDTH);

} // namespace chart_damage
