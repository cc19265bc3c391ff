#include "ui/placement/placement.h"

#include "look/text_scale.h"
#include "ui/monitor/layout_sizes.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

using namespace layout;
using text_scale::scaled;

// The window's size without clusters to show.
constexpr Size EMPTY_HORIZONTAL{470, 124};
constexpr int DEFAULT_HEIGHT = 700;

// The sizes at 96 dpi; the window takes them at the desktop's text size.
int unscaled_cards_width(int columns) {
    return columns * COL_W + (columns - 1) * COLUMN_GAP + 2 * OUTER_MARGIN;
}

Size unscaled_horizontal_size(const std::vector<CpuCluster>& clusters, int columns) {
    if (columns == 1) {
        // One grid row holds every card of every cluster, so the window fits that row.
        int cards = 0;
        for (const CpuCluster& cluster : clusters)
            cards += static_cast<int>(cluster.cpu_indices.size());
        if (cards == 0)
            return EMPTY_HORIZONTAL;
        return {TOTAL_W + unscaled_cards_width(cards), SECTION_ROW_H + CELL_H + 2 * OUTER_MARGIN};
    }
    const int cols = std::max(columns, 1);
    int rows = 0;
    int widest = 0;
    for (const CpuCluster& cluster : clusters) {
        const int count = static_cast<int>(cluster.cpu_indices.size());
        const int per_row = columns < 2 ? count : cols;
        if (per_row > 0)
            rows += (count + per_row - 1) / per_row;
        widest = std::max(widest, per_row);
    }
    if (rows == 0)
        return EMPTY_HORIZONTAL;
    return {TOTAL_W + unscaled_cards_width(widest),
            static_cast<int>(clusters.size()) * SECTION_ROW_H + rows * CELL_H + 2 * OUTER_MARGIN};
}

} // namespace

int cards_width_for(int columns) {
    return scaled(unscaled_cards_width(columns));
}

int cards_width_for(int columns, double text_scale) {
    return static_cast<int>(std::lround(unscaled_cards_width(columns) * text_scale));
}

Size default_horizontal_size(const std::vector<CpuCluster>& clusters, int columns) {
    const Size size = unscaled_horizontal_size(clusters, columns);
    return {scaled(size.width), scaled(size.height)};
}

Size window_size(const WindowGeometry& stored, bool horizontal, int columns,
                 const std::vector<CpuCluster>& clusters) {
    const Size fallback = horizontal ? default_horizontal_size(clusters, columns)
                                     : Size{cards_width_for(columns), DEFAULT_HEIGHT};
    // A stored width survives a damaged stored height.
    Size size;
    size.width = stored.valid && stored.width > 0 ? stored.width : fallback.width;
    size.height = stored.valid && stored.height >= WindowGeometry::MIN_HEIGHT &&
                          stored.height <= WindowGeometry::MAX_HEIGHT
                      ? stored.height
                      : fallback.height;
    return size;
}

void real_window_size(GtkWidget* window, int& w, int& h, const GdkRectangle* limit) {
    int content_w = 0;
    int content_h = 0;
    GtkWidget* content = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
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

} // namespace placement
