#include "app.h"

#include <algorithm>

void App::default_horizontal_size(int& w, int& h) const {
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
    // Total panel, the card columns with their gaps, and the outer margins.
    w = 230 + widest * 54 + (widest - 1) * 4 + 12;
    h = static_cast<int>(m_clusters.size()) * 20 + rows * 92 + 12;
}
