#pragma once

#include "store/geometry_store.h"

// Sizes of the monitor window's layout, in pixels at 96 dpi, and its column limits; the card
// and panel sizes grow with the desktop's text size (text_scale::scaled).
namespace layout {

inline constexpr int COL_W = 54;
// Between two card columns, as the grid and the rows of cards draw it.
inline constexpr int COLUMN_GAP = 3;
// Between a card's number and its percentage, so that "2" and "100%" never read as "2100%".
inline constexpr int TITLE_GAP = 4;
// Between two rows of the vertical layout's grid.
inline constexpr int ROW_GAP = 2;
inline constexpr int OUTER_MARGIN = 6;
inline constexpr int TOTAL_W = 230;
inline constexpr int TOTAL_CHART_H = 60;
inline constexpr int CELL_H = 92;
inline constexpr int SECTION_ROW_H = 20;
// The window is never smaller than this either way.
inline constexpr int MIN_WINDOW_SIZE = 150;
inline constexpr int MIN_COLUMNS = WindowGeometry::MIN_COLUMNS;
inline constexpr int MAX_COLUMNS = WindowGeometry::MAX_COLUMNS;
// The horizontal layout's column count when nothing is stored for it.
inline constexpr int DEFAULT_HORIZONTAL_COLUMNS = 1;

} // namespace layout
