#include "app.h"

#include <algorithm>

namespace {

// The most columns the window offers.
constexpr int MAX_FITTED_COLUMNS = 16;

} // namespace

void App::default_horizontal_size(int& w, int& h) const {
    if (m_num_columns == 1) {
        // One grid row holds every card of every cluster, so the window fits that row.
        int cards = 0;
        for (const CpuCluster& cluster : m_clusters)
            cards += static_cast<int>(cluster.cpu_indices.size());
        w = cards > 0 ? TOTAL_W + cards_width_for(cards) : 470;
        h = cards > 0 ? SECTION_ROW_H + CELL_H + 2 * OUTER_MARGIN : 124;
        return;
    }
    const int cols = std::max(m_num_columns, 1);
    int rows = 0;
    int widest = 0;
    for (const CpuCluster& cluster : m_clusters) {
        const int count = static_cast<int>(cluster.cpu_indices.size());
        const int per_row = m_num_columns < 2 ? count : cols;
        if (per_row > 0)
            rows += (count + per_row - 1) / per_row;
        widest = std::max(widest, per_row);
    }
    if (rows == 0) {
        w = 470;
        h = 124;
        return;
    }
    w = TOTAL_W + cards_width_for(widest);
    h = static_cast<int>(m_clusters.size()) * SECTION_ROW_H + rows * CELL_H + 2 * OUTER_MARGIN;
}

int App::cards_width_for(int columns) {
    // The card columns with their gaps, and the outer margins: 58 per column and 8.
    return columns * COL_W + (columns - 1) * 4 + 2 * OUTER_MARGIN;
}

int App::default_horizontal_columns() const {
    return 1;
}

void App::window_size(const WindowGeometry& stored, int& w, int& h) const {
    int default_w = cards_width_for(m_num_columns);
    int default_h = 700;
    if (m_horizontal)
        default_horizontal_size(default_w, default_h);
    // A stored width survives a damaged stored height.
    w = stored.valid && stored.width > 0 ? stored.width : default_w;
    h = stored.valid && stored.height >= 101 && stored.height <= 2999 ? stored.height : default_h;
}

void App::real_window_size(int& w, int& h, const GdkRectangle* limit) const {
    int content_w = 0;
    int content_h = 0;
    GtkWidget* content = m_window ? gtk_bin_get_child(GTK_BIN(m_window)) : nullptr;
    if (content)
        gtk_widget_get_preferred_width(content, &content_w, nullptr);
    w = std::max({w, MIN_WINDOW_SIZE, content_w});
    // The toolkit makes the window at least as tall as its content is at the content's
    // minimum width, however wide the window itself is; narrower text wraps into more lines.
    if (content)
        gtk_widget_get_preferred_height_for_width(content, content_w, &content_h, nullptr);
    h = std::max({h, MIN_WINDOW_SIZE, content_h});
    if (limit) {
        w = std::min(w, limit->width);
        h = std::min(h, limit->height);
    }
}

void App::fit_columns_to_height(int limit) {
    if (m_horizontal || !m_core_grid)
        return;
    for (int n = std::max(m_num_columns, 1);; ++n) {
        if (n != m_num_columns) {
            m_num_columns = n;
            populate_core_grid(n);
            gtk_widget_show_all(m_core_grid);
        }
        int w = cards_width_for(n);
        int h = 0;
        real_window_size(w, h, nullptr);
        if (h <= limit || n >= MAX_FITTED_COLUMNS)
            return;
    }
}
