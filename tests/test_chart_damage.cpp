#include "ui/chart_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <ostream>

namespace chart_damage {
void PrintTo(const Rows& rows, std::ostream* out) {
    *out << "rows " << rows.top << " to " << rows.bottom;
}
} // namespace chart_damage

namespace {

using chart_damage::changed_rows;
using chart_damage::Rows;

std::deque<double> flat(double value, size_t n = 60) {
    return std::deque<double>(n, value);
}

TEST(ChangedRows, CoverBothGraphsAndTheirJoinsOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::deque<double> spike = flat(0.0);
    spike[30] = 0.5;
    std::deque<double> wild = flat(0.0);
    wild[3] = nan;
    struct Case {
        const char* name;
        std::deque<double> before;
        std::deque<double> after;
        int h;
        Rows rows;
    } cases[] = {
        {"same history", flat(0.3), flat(0.3), 60, {0, 0}},
        // y = 60 and 59.4: 7 rows of reach above, and none below the bottom.
        {"idle at the bottom", flat(0.0), flat(0.01), 60, {52, 60}},
        {"a spike reaches up to its peak", flat(0.0), spike, 60, {23, 60}},
        {"both move: the union", flat(0.75), flat(0.25), 100, {18, 82}},
        {"beyond the top is cut", flat(1.0), flat(0.99), 40, {0, 8}},
        {"a history that grows moves every sample", flat(0.1, 10), flat(0.1, 11), 60, {0, 60}},
        {"not a number bounds nothing", flat(0.0), wild, 60, {0, 60}},
        {"no height", flat(0.0), flat(0.5), 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changed_rows(c.before, c.after, c.h), c.rows);
        EXPECT_EQ(changed_rows(c.after, c.before, c.h), c.rows) << "either way round";
    }
}

} // namespace
