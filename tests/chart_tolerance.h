#pragma once

// The measure by which a chart counts as the same picture: every channel of every chart
// pixel within CHART_TOLERANCE of the reference's. Rasterizers differ a little at the
// graph's edges; a graph moved by a pixel, or a value off by a little, differs by far more.

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline constexpr int CHART_TOLERANCE = 8;

// How far two pictures of 0xRRGGBB pixels are apart.
struct PixelDifference {
    int over = 0;    // pixels with a channel beyond the tolerance
    int largest = 0; // the largest difference of any channel
    int differ = 0;  // pixels that differ at all

    void add(uint32_t a, uint32_t b) {
        if (a == b)
            return;
        ++differ;
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF)));
        largest = std::max(largest, most);
        over += most > CHART_TOLERANCE;
    }
    std::string text() const {
        return std::to_string(over) + " pixels beyond " + std::to_string(CHART_TOLERANCE) +
               "/255, largest difference " + std::to_string(largest) + ", " +
               std::to_string(differ) + " differ at all";
    }
};

// Two pictures of the same size, `width` pixels a row, alike: within the tolerance inside
// `charts`, identical everywhere else.
inline ::testing::AssertionResult alike_with_charts(const std::vector<uint32_t>& now,
                                                    const std::vector<uint32_t>& reference,
                                                    int width,
                                                    const std::vector<GdkRectangle>& charts) {
    if (now.size() != reference.size() || now.empty() || width <= 0)
        return ::testing::AssertionFailure() << "pictures of different sizes";
    PixelDifference in_charts;
    PixelDifference elsewhere;
    const int height = static_cast<int>(now.size()) / width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in_chart = std::any_of(charts.begin(), charts.end(), [&](const auto& c) {
                return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
            });
            const size_t i = static_cast<size_t>(y) * width + x;
            (in_chart ? in_charts : elsewhere).add(now[i], reference[i]);
        }
    if (in_charts.over == 0 && elsewhere.differ == 0)
        return ::testing::AssertionSuccess() << "charts: " << in_charts.text();
    return ::testing::AssertionFailure() << "charts: " << in_charts.text()
                                         << "; elsewhere: " << elsewhere.differ << " pixels differ";
}
