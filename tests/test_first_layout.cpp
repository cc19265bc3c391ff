/*
 * Checks first_layout::choose, which picks the column count, window size and chart size for a list
 * of CPU cluster sizes, a set of measured dimensions and the room on the screen. One test walks a
 * table of machines, text sizes and screens, compares each answer with the exact expected one,
 * checks general limits on it and prints a readable table as it goes. The other covers the edges:
 * a single small cluster in a very low room, and no clusters at all. The expected pixel numbers
 * hold for the two sets of measures below, so changing those means working the table out again.
 */
#include "ui/monitor/first_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// What the vertical window measures besides its charts with the suite's fonts, at the
// desktop's usual text size and at 1.5 times it.
constexpr first_layout::Measures AT_1{132, 20, 21, 8, 39, 124, 1.0};
// Not a plain multiple of AT_1: 132 grows to 179, where 1.5 times would be 198. The values can't
// be derived from the row above.
constexpr first_layout::Measures AT_1_5{179, 24, 26, 8, 54, 172, 1.5};

// One machine on one screen. In the table at scale 1.0, a row of cards takes its chart height plus
// 23, and the rest of a one-cluster window 152. Four CPUs in one column need 152 + 4 * 153 = 764
// and just fit a height of 768; a second cluster adds 22, and the resulting 786 forces two
// columns.
struct Case {
    int cpus;
    int clusters;
    double scale;
    int room_w;
    int room_h;
    // In the order columns, window width, window height, chart width, chart height. For 256 CPUs
    // in one cluster at 1.0 on 1920x1080, 16 columns give 16 rows; square charts of 46 would need
    // 152 + 16 * 69 = 1256, so they are cut to 35, and 152 + 16 * 58 = 1080.
    first_layout::Choice expected;
};

// Square charts wherever the room allows them, with the fewest columns that do; past that,
// the columns whose charts come nearest, within the room's width.
const Case CASES[] = {
    {1, 1, 1.0, 1920, 1080, {1, 150, 305, 130, 130}},
    {1, 1, 1.5, 1920, 1080, {1, 172, 383, 152, 152}},
    {1, 1, 1.0, 1366, 768, {1, 150, 305, 130, 130}},
    {1, 1, 1.5, 1366, 768, {1, 172, 383, 152, 152}},
    {2, 1, 1.0, 1920, 1080, {1, 150, 458, 130, 130}},
    {2, 1, 1.5, 1920, 1080, {1, 172, 563, 152, 152}},
    {2, 1, 1.0, 1366, 768, {1, 150, 458, 130, 130}},
    {2, 1, 1.5, 1366, 768, {1, 172, 563, 152, 152}},
    {2, 2, 1.0, 1920, 1080, {1, 150, 480, 130, 130}},
    {2, 2, 1.5, 1920, 1080, {1, 172, 589, 152, 152}},
    {2, 2, 1.0, 1366, 768, {1, 150, 480, 130, 130}},
    {2, 2, 1.5, 1366, 768, {1, 172, 589, 152, 152}},
    {4, 1, 1.0, 1920, 1080, {1, 150, 764, 130, 130}},
    {4, 1, 1.5, 1920, 1080, {1, 172, 923, 152, 152}},
    {4, 1, 1.0, 1366, 768, {1, 150, 764, 130, 130}},
    {4, 1, 1.5, 1366, 768, {2, 185, 413, 77, 77}},
    {4, 2, 1.0, 1920, 1080, {1, 150, 786, 130, 130}},
    {4, 2, 1.5, 1920, 1080, {1, 172, 949, 152, 152}},
    {4, 2, 1.0, 1366, 768, {2, 150, 340, 60, 60}},
    {4, 2, 1.5, 1366, 768, {2, 185, 439, 77, 77}},
    {8, 1, 1.0, 1920, 1080, {2, 150, 484, 60, 60}},
    {8, 1, 1.5, 1920, 1080, {2, 185, 623, 77, 77}},
    {8, 1, 1.0, 1366, 768, {2, 150, 484, 60, 60}},
    {8, 1, 1.5, 1366, 768, {2, 185, 623, 77, 77}},
    {8, 2, 1.0, 1920, 1080, {2, 150, 506, 60, 60}},
    {8, 2, 1.5, 1920, 1080, {2, 185, 649, 77, 77}},
    {8, 2, 1.0, 1366, 768, {2, 150, 506, 60, 60}},
    {8, 2, 1.5, 1366, 768, {2, 185, 649, 77, 77}},
    {15, 1, 1.0, 1920, 1080, {2, 150, 816, 60, 60}},
    {15, 1, 1.5, 1920, 1080, {2, 185, 1043, 77, 77}},
    {15, 1, 1.0, 1366, 768, {3, 180, 497, 46, 46}},
    {15, 1, 1.5, 1366, 768, {3, 270, 723, 76, 76}},
    {15, 2, 1.0, 1920, 1080, {2, 150, 838, 60, 60}},
    {15, 2, 1.5, 1920, 1080, {2, 185, 1069, 77, 77}},
    {15, 2, 1.0, 1366, 768, {3, 180, 588, 46, 46}},
    {15, 2, 1.5, 1366, 768, {4, 356, 645, 76, 76}},
    {16, 1, 1.0, 1920, 1080, {2, 150, 816, 60, 60}},
    {16, 1, 1.5, 1920, 1080, {2, 185, 1043, 77, 77}},
    {16, 1, 1.0, 1366, 768, {3, 180, 566, 46, 46}},
    {16, 1, 1.5, 1366, 768, {4, 356, 619, 76, 76}},
    {16, 2, 1.0, 1920, 1080, {2, 150, 838, 60, 60}},
    {16, 2, 1.5, 1920, 1080, {2, 185, 1069, 77, 77}},
    {16, 2, 1.0, 1366, 768, {3, 180, 588, 46, 46}},
    {16, 2, 1.5, 1366, 768, {4, 356, 645, 76, 76}},
    {32, 1, 1.0, 1920, 1080, {3, 180, 911, 46, 46}},
    {32, 1, 1.5, 1920, 1080, {4, 356, 1035, 76, 76}},
    {32, 1, 1.0, 1366, 768, {4, 237, 704, 46, 46}},
    {32, 1, 1.5, 1366, 768, {7, 612, 723, 76, 76}},
    {32, 2, 1.0, 1920, 1080, {3, 180, 1002, 46, 46}},
    {32, 2, 1.5, 1920, 1080, {4, 356, 1061, 76, 76}},
    {32, 2, 1.0, 1366, 768, {4, 237, 726, 46, 46}},
    {32, 2, 1.5, 1366, 768, {8, 698, 645, 76, 76}},
    {64, 1, 1.0, 1920, 1080, {5, 294, 1049, 46, 46}},
    {64, 1, 1.5, 1920, 1080, {8, 698, 1035, 76, 76}},
    {64, 1, 1.0, 1366, 768, {8, 465, 704, 46, 46}},
    {64, 1, 1.5, 1366, 768, {13, 1125, 718, 75, 75}},
    {64, 2, 1.0, 1920, 1080, {6, 351, 1002, 46, 46}},
    {64, 2, 1.5, 1920, 1080, {8, 698, 1061, 76, 76}},
    {64, 2, 1.0, 1366, 768, {8, 465, 726, 46, 46}},
    {64, 2, 1.5, 1366, 768, {11, 954, 768, 75, 61}},
    {128, 1, 1.0, 1920, 1080, {10, 579, 1049, 46, 46}},
    {128, 1, 1.5, 1920, 1080, {16, 1382, 1027, 75, 75}},
    {128, 1, 1.0, 1366, 768, {16, 921, 704, 46, 46}},
    {128, 1, 1.5, 1366, 768, {15, 1296, 768, 75, 34}},
    {128, 2, 1.0, 1920, 1080, {11, 636, 1002, 46, 46}},
    {128, 2, 1.5, 1920, 1080, {16, 1382, 1053, 75, 75}},
    {128, 2, 1.0, 1366, 768, {16, 921, 726, 46, 46}},
    {128, 2, 1.5, 1366, 768, {13, 1125, 768, 75, 25}},
    {256, 1, 1.0, 1920, 1080, {16, 921, 1080, 46, 35}},
    {256, 1, 1.5, 1920, 1080, {16, 1382, 1080, 75, 26}},
    {256, 1, 1.0, 1366, 768, {16, 921, 768, 46, 15}},
    {256, 1, 1.5, 1366, 768, {15, 1296, 768, 75, 3}},
    {256, 2, 1.0, 1920, 1080, {16, 921, 1080, 46, 33}},
    {256, 2, 1.5, 1920, 1080, {16, 1382, 1080, 75, 25}},
    {256, 2, 1.0, 1366, 768, {16, 921, 768, 46, 14}},
    {256, 2, 1.5, 1366, 768, {15, 1296, 768, 75, 1}},
};

// Runs the whole table and prints a line for each case, so a changed layout can be read as a table
// beside the failed comparisons.
TEST(FirstLayout, ColumnsAndSizeForEveryMachineTextSizeAndScreen) {
    std::printf("cpus clusters scale screen     columns window    card     chart\n");
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.cpus << " CPUs in " << c.clusters << " at " << c.scale
                                        << " on " << c.room_w << "x" << c.room_h);
        // Two clusters share the CPUs, with the odd one going to the second: 15 becomes 7 and 8.
        // In three columns each then takes three rows, six in all, where a single cluster of 15
        // needs five.
        const std::vector<int> sizes = c.clusters == 1
                                           ? std::vector<int>{c.cpus}
                                           : std::vector<int>{c.cpus / 2, c.cpus - c.cpus / 2};
        // The exact comparison of doubles works because the scales are the literals 1.0 and 1.5
        // and are never calculated.
        const first_layout::Measures& measures = c.scale == 1.0 ? AT_1 : AT_1_5;
        const first_layout::Choice got = first_layout::choose(sizes, measures, c.room_w, c.room_h);
        std::printf("%4d %8d %5.1f %4dx%-4d %7d %4dx%-4d %3dx%-4d %3dx%d\n", c.cpus, c.clusters,
                    c.scale, c.room_w, c.room_h, got.columns, got.width, got.height,
                    got.chart_w + measures.card_frame_w, got.chart_h + measures.card_h, got.chart_w,
                    got.chart_h);
        EXPECT_EQ(got, c.expected);
        // Follows from the equality above for a correct table. It is checked separately so that a
        // wrongly entered expected value can't hide a window larger than the screen.
        EXPECT_LE(got.width, c.room_w);
        EXPECT_LE(got.height, c.room_h);
        EXPECT_GE(got.columns, 1);
        // The upper limit holds even where the room is wider: 256 CPUs at 1.0 on 1920 pixels stay
        // at 16 columns and a width of 921.
        EXPECT_LE(got.columns, 16);
        // Charts shorter than wide fill the room's height.
        if (got.chart_h < got.chart_w) {
            // Cutting the charts is justified only by a lack of height, so no pixels may be left
            // over.
            EXPECT_EQ(got.height, c.room_h);
        }
    }
}

// A column more than the largest cluster has cards would only widen the window; without
// clusters the window is the panels alone.
TEST(FirstLayout, NoMoreColumnsThanTheLargestClusterFillsAndNoneWithoutClusters) {
    // The height of 200 is too low for square charts: one row with charts of 46 needs 152 + 69 =
    // 221. Extra columns can't help, because three cards already fit in one row, so the choice
    // must stop at three.
    const first_layout::Choice three = first_layout::choose({3}, AT_1, 1920, 200);
    EXPECT_EQ(three.columns, 3);
    const first_layout::Choice none = first_layout::choose({}, AT_1, 1920, 1080);
    // The count stays at one for an empty list, so code that divides by it or lays out a grid with
    // it never gets zero.
    EXPECT_EQ(none.columns, 1);
    EXPECT_EQ(none.height, AT_1.panel_h);
}

} // namespace
