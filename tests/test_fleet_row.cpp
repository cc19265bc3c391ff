/*
 * Checks how a host's snapshot becomes a row of the fleet window, without opening a window.
 * fleet_row::strip_shape turns a CPU count into columns and rows, FleetWindow::cell_rect places
 * each cell of that shape in pixels, and fleet_row::make builds the row's texts, state and cells.
 * Both helper functions below build snapshots by hand, so no pmcd is needed.
 */
#include "look/i18n.h"
#include "ui/fleet/fleet_row.h"
#include "ui/fleet/fleet_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fleet_row::Shape;
using fleet_row::State;

// A big machine is a square block of cells, a small one a short line.
TEST(FleetRow, CellsFormABlockAsWideAsItIsHigh) {
    // A shape is columns, then rows. The columns are the square root rounded up, the rows as many
    // as the cells then need: 5 CPUs take 3 columns and 2 rows, 65 take 9 and 8, since 9 times 8
    // is the first to hold them. No CPUs give an empty shape.
    const struct {
        int cpus;
        Shape shape;
    } cases[] = {{0, {0, 0}},  {1, {1, 1}},  {2, {2, 1}},  {4, {2, 2}},     {5, {3, 2}},
                 {15, {4, 4}}, {64, {8, 8}}, {65, {9, 8}}, {256, {16, 16}}, {257, {17, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpus);
        EXPECT_EQ(fleet_row::strip_shape(c.cpus), c.shape);
    }
}

// Within its row, a 256-CPU block is 16 rows of 16 cells apart from each other; a small
// machine's cells are as large as they may be.
TEST(FleetRow, CellsFitTheRow) {
    const int x = FleetWindow::strip_x(560);
    const int width = FleetWindow::strip_width(560);
    const fleet_row::Shape big = fleet_row::strip_shape(256);
    const GdkRectangle first = FleetWindow::cell_rect(big, 0, x, width);
    const GdkRectangle next = FleetWindow::cell_rect(big, 1, x, width);
    // Cells run left to right, then down, so with 16 columns cell 16 starts the second row and
    // cell 255 ends the last one.
    const GdkRectangle below = FleetWindow::cell_rect(big, 16, x, width);
    const GdkRectangle last = FleetWindow::cell_rect(big, 255, x, width);
    EXPECT_EQ(first.x, x);
    EXPECT_GT(first.width, 0);
    EXPECT_EQ(next.y, first.y);
    // Subtracting 1 gives the cell's last pixel: neighbours may touch but must not overlap.
    EXPECT_GT(next.x, first.x + first.width - 1);
    EXPECT_EQ(below.x, first.x);
    EXPECT_GT(below.y, first.y + first.height - 1);
    EXPECT_EQ(last.x, FleetWindow::cell_rect(big, 15, x, width).x);
    EXPECT_GE(first.y, 0);
    EXPECT_LE(last.y + last.height, FleetWindow::ROW_HEIGHT);
    EXPECT_LE(last.x + last.width, x + width);
    const GdkRectangle small = FleetWindow::cell_rect(fleet_row::strip_shape(2), 1, x, width);
    // A pitch is a cell and the one-pixel gap after it, so cell 1 starts a whole pitch from the
    // strip's left edge.
    EXPECT_EQ(small.width, FleetWindow::MAX_CELL_PITCH - 1);
    EXPECT_EQ(small.x, x + FleetWindow::MAX_CELL_PITCH);
}

// A negative load stands for an offline CPU, whose usage is then 0. The total and its history are
// fixed and do not follow from the loads, hence the 45% in the cases below.
Snapshot machine(std::vector<double> loads, bool waiting = false) {
    Snapshot s;
    for (double load : loads) {
        CoreStats core;
        core.usage = load < 0 ? 0.0 : load;
        core.offline = load < 0;
        s.cores.push_back(core);
    }
    s.total = 0.45;
    s.total_history = {0.2, 0.45};
    s.waiting = waiting;
    return s;
}

// A snapshot with no cores or history, as before any sample has come.
Snapshot unanswered() {
    Snapshot s;
    s.waiting = true;
    return s;
}

// What a row shows and says, from its host's snapshot and failure alone.
TEST(FleetRow, RowsTellTheirHostsState) {
    // The expected texts are English, and the I18n instance is shared by the whole process.
    I18n::instance().set_language("en");
    // The offline third CPU stays a cell of -1.0 but is left out of the tooltip, which lists the
    // busiest first and counts cores from 1: 97%, 85%, 50%. The 10% of core 1 is not listed.
    Snapshot served = machine({0.1, 0.97, -1.0, 0.5, 0.85});
    served.temperature = 61.4;
    served.mem_used_gb = 3.24;
    served.mem_total_gb = 8.0;
    const struct Case {
        const char* name;
        Snapshot snapshot;
        std::string failure;
        State state;
        std::string total_text;
        std::vector<double> cells;
        std::string temperature;
        std::string memory;
        std::string status;
        std::string tooltip;
        std::string description;
    } cases[] = {
        {"answering",
         served,
         "",
         State::ANSWERING,
         "45%",
         {0.1, 0.97, -1.0, 0.5, 0.85},
         "61 °C",
         "RAM 3.2/8.0 GB",
         "",
         "Core 2: 97%\nCore 5: 85%\nCore 4: 50%",
         "Load: 45%"},
        {"stock pmcd, gone quiet",
         machine({0.3, 0.3}, true),
         "",
         State::WAITING,
         "45%",
         {0.3, 0.3},
         "",
         "",
         "Reconnecting to build1…",
         "Core 1: 30%\nCore 2: 30%",
         "Load: 45%, Reconnecting to build1…"},
        {"before its first answer",
         unanswered(),
         "",
         State::WAITING,
         "–",
         {},
         "",
         "",
         "Reconnecting to build1…",
         "",
         "Load: –, Reconnecting to build1…"},
        {"never to be watched",
         Snapshot{},
         "Unknown host",
         State::FAILED,
         "–",
         {},
         "",
         "",
         "Cannot watch build1: Unknown host",
         "",
         "Load: –, Cannot watch build1: Unknown host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fleet_row::Row row =
            fleet_row::make("build1", c.snapshot, c.failure, I18n::instance());
        EXPECT_EQ(row.host, "build1");
        EXPECT_EQ(row.accessible_name, "build1");
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.total_text, c.total_text);
        EXPECT_EQ(row.cells, c.cells);
        // Offline CPUs count towards the shape: the five cells of the first case need 3 columns
        // and 2 rows.
        EXPECT_EQ(row.shape, fleet_row::strip_shape(static_cast<int>(c.cells.size())));
        EXPECT_EQ(row.history, c.snapshot.total_history);
        EXPECT_EQ(row.temperature_text, c.temperature);
        EXPECT_EQ(row.memory_text, c.memory);
        EXPECT_EQ(row.status_text, c.status);
        EXPECT_EQ(row.tooltip, c.tooltip);
        EXPECT_EQ(row.accessible_description, c.description);
    }
}

} // namespace
