#pragma once

#include "machine/cpu_reader.h"

#include <cstddef>

// How a chart's graph looks, which the cairo painter and the rasterizer both follow: the
// places of its samples, its fill running from one alpha at the top to another at the foot,
// and its line over it.
namespace chart_look {

// A full history spans the chart; a shorter one keeps to its right.
inline constexpr int SAMPLES = CPUReader::HISTORY_SIZE;

inline constexpr double FILL_TOP_ALPHA = 0.55;
inline constexpr double FILL_BOTTOM_ALPHA = 0.04;
inline constexpr double LINE_ALPHA = 0.85;

// Where sample `i` of a history of `count` lies across a chart `width` wide.
inline double sample_x(std::size_t i, std::size_t count, double width) {
    const int offset = SAMPLES - static_cast<int>(count);
    return (offset + static_cast<double>(i)) / (SAMPLES - 1) * width;
}

// Where a busy fraction lies down a chart `height` high.
inline double sample_y(double value, double height) {
    return (1 - value) * height;
}

} // namespace chart_look
