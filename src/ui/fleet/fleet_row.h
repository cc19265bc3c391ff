#pragma once

#include "machine/snapshot.h"

#include <deque>
#include <string>
#include <vector>

class I18n;

// What one host's row of the fleet window shows and says, made from the host's snapshot
// alone, so that it can be checked without a window.
namespace fleet_row {

// The CPUs' cells as a block about as wide as it is high: a big machine is a square of small
// cells, not a line too long for the row.
struct Shape {
    int columns = 0;
    int rows = 0;
    bool operator==(const Shape&) const = default;
};
Shape strip_shape(int cpus);

enum class State {
    ANSWERING,
    // Not answering now: the row is dimmed with the last figures.
    WAITING,
    // Can never be watched (unknown name, login refused).
    FAILED,
};

// The busiest CPUs a tool tip names.
inline constexpr int BUSIEST_SHOWN = 3;

struct Row {
    std::string host;
    State state = State::WAITING;
    double total = 0.0;
    // "45%", or the no-value dash before the first answer.
    std::string total_text;
    std::deque<double> history;
    // By CPU number, each a busy fraction; negative for an offline CPU.
    std::vector<double> cells;
    Shape shape;
    // Empty where the host does not serve them.
    std::string temperature_text;
    std::string memory_text;
    // That it reconnects, or why it can never be watched; empty while it answers.
    std::string status_text;
    // The busiest CPUs with their loads, one a line.
    std::string tooltip;
    // What a screen reader says of the row as one object.
    std::string accessible_name;
    std::string accessible_description;

    bool operator==(const Row&) const = default;
};

// `failure`: why the host can never be watched, empty while it can.
Row make(const std::string& host, const Snapshot& snapshot, const std::string& failure,
         const I18n& i18n);

} // namespace fleet_row
