#pragma once

#include <vector>

// The vertical layout's column count and window size at a first start, when nothing is
// stored: the fewest columns whose cards get charts at least as tall as they are wide within
// the screen, else the columns that come nearest to that.
namespace first_layout {

// What the content needs besides the charts, as the window measures it at the text size in
// effect.
struct Measures {
    // The header, the total panel and the card area's margins.
    int panel_h = 0;
    // One section header.
    int section_h = 0;
    // One card with a chart of no height.
    int card_h = 0;
    // A card's width less its chart's, and the narrowest a card can be.
    int card_frame_w = 0;
    int card_min_w = 0;
    // The narrowest the content can be.
    int min_window_w = 0;
    double text_scale = 1.0;
};

struct Choice {
    int columns = 1;
    int width = 0;
    int height = 0;
    // What each card's chart gets in a window of that size.
    int chart_w = 0;
    int chart_h = 0;
    bool operator==(const Choice&) const = default;
};

// For clusters of these sizes, in a room of `room_w` x `room_h` for the window.
Choice choose(const std::vector<int>& cluster_sizes, const Measures& measures, int room_w,
              int room_h);

} // namespace first_layout
