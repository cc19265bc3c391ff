#include "ui/monitor/first_layout.h"

#include "ui/monitor/layout_sizes.h"
#include "ui/placement/placement.h"

#include <algorithm>

namespace first_layout {

namespace {

struct Grid {
    int width = 0;
    int chart_w = 0;
    // Without the charts' height, and how many rows of cards share what is left.
    int fixed_h = 0;
    int rows = 0;
};

Grid grid_for(const std::vector<int>& sizes, const Measures& m, int columns) {
    using namespace layout;
    Grid g;
    const int gaps = (columns - 1) * COLUMN_GAP + 2 * OUTER_MARGIN;
    g.width = std::max({placement::cards_width_for(columns, m.text_scale), m.min_window_w,
                        columns * m.card_min_w + gaps, MIN_WINDOW_SIZE});
    // The grid's columns share what the margins leave; a pixel that does not divide goes to
    // some of them, whose charts are the widest.
    const int card_w = (g.width - gaps + columns - 1) / columns;
    g.chart_w = card_w - m.card_frame_w;
    const int sections = static_cast<int>(sizes.size());
    for (int size : sizes)
        g.rows += (size + columns - 1) / columns;
    g.fixed_h = m.panel_h + sections * m.section_h + g.rows * m.card_h +
                std::max(sections + g.rows - 1, 0) * ROW_GAP;
    return g;
}

} // namespace

Choice choose(const std::vector<int>& cluster_sizes, const Measures& measures, int room_w,
              int room_h) {
    int largest = 1;
    for (int size : cluster_sizes)
        largest = std::max(largest, size);
    // More columns than the largest cluster has cards would only widen the window.
    const int most = std::min(largest, layout::MAX_COLUMNS);
    Choice best;
    bool found = false;
    for (int columns = 1; columns <= most; ++columns) {
        const Grid g = grid_for(cluster_sizes, measures, columns);
        if (columns > 1 && g.width > room_w)
            break;
        if (g.rows == 0 || g.chart_w <= 0)
            return {columns, g.width, std::min(g.fixed_h, room_h), g.chart_w, 0};
        const int square_h = g.fixed_h + g.rows * g.chart_w;
        if (square_h <= room_h)
            return {columns, g.width, square_h, g.chart_w, g.chart_w};
        // Taller than wide is out of reach: the nearest to it, and on a tie the narrower.
        const int chart_h = std::max((room_h - g.fixed_h) / g.rows, 0);
        const Choice here{columns, g.width, room_h, g.chart_w, chart_h};
        if (!found || static_cast<long>(chart_h) * best.chart_w >
                          static_cast<long>(best.chart_h) * g.chart_w) {
            best = here;
            found = true;
        }
    }
    return best;
}

} // namespace first_layout
