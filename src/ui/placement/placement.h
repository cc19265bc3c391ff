#pragma once

#include "machine/cpu_topology.h"
#include "store/geometry_store.h"

#include <gtk/gtk.h>

#include <vector>

// The monitor window's sizes, from its clusters, its column count, the stored geometry and
// the monitor it opens on.
namespace placement {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Window width that n card columns need in the vertical layout, at the text scale in
// effect or at `text_scale`.
int cards_width_for(int columns);
int cards_width_for(int columns, double text_scale);
// The horizontal layout's size for its content when nothing is stored.
Size default_horizontal_size(const std::vector<CpuCluster>& clusters, int columns);
// The size the window takes for a layout's stored geometry: the stored size where it is
// sane, else the layout's default.
Size window_size(const WindowGeometry& stored, bool horizontal, int columns,
                 const std::vector<CpuCluster>& clusters);
// The size `window` really takes for a requested one: no less than its minimum and than
// its content needs, and within the limit (the monitor) if one is given.
void real_window_size(GtkWidget* window, int& w, int& h, const GdkRectangle* limit);

} // namespace placement
