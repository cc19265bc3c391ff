/*
 * Bounds the rows a new history can alter by taking the highest and lowest sample of both graphs
 * together and widening that band by the line's reach.
 */
#include "ui/render/chart_damage.h"

#include "ui/render/chart_look.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart_damage {

Rows changed_rows(const std::deque<double>& before, const std::deque<double>& after, int h,
                  double line_width) {
    // Two empty histories are equal and leave here, so the loop below meets at least one value.
    if (h <= 0 || before == after)
        return {};
    const Rows all{0, h};
    if (before.size() != after.size())
        return all;
    double highest = std::numeric_limits<double>::infinity();
    double lowest = -std::numeric_limits<double>::infinity();
    for (const std::deque<double>* history : {&before, &after})
        for (double value : *history) {
            if (!std::isfinite(value))
                return all;
            const double y = chart_look::sample_y(value, h);
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
    // One more row each way for the antialiased edge.
    const double reach = line_width / 2 * MITER_LIMIT + 1;
    // At h 100 and line width 1.2 the reach is 7, so samples from 0.2 to 0.5 give rows 43 to 87.
    const double top = std::floor(highest - reach);
    const double bottom = std::ceil(lowest + reach);
    return {static_cast<int>(std::clamp(top, 0.0, static_cast<double>(h))),
            static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(h)))};
}

} // namespace chart_damage
