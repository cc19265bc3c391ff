/*
 * Turns one host's snapshot into a Row of numbers and finished texts for display, without touching
 * a widget or keeping state. make() fills the row and calls the helpers for the memory text, the
 * grid's shape and the tooltip. Offline CPUs are marked -1 in the cells, which the tooltip's
 * ranking relies on to leave them out.
 */
#include "ui/fleet/fleet_row.h"

#include "look/i18n.h"
#include "ui/accessible.h"
#include "ui/monitor/readout_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace fleet_row {

namespace {

std::string memory_text(const Snapshot& s, const I18n& i18n) {
    // Written as a negation so that a total that is not a number is refused as well as zero; the
    // text is then empty.
    if (!(s.mem_total_gb > 0) || s.mem_used_gb < 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %.1f/%.1f GB", i18n.tr("RAM"), s.mem_used_gb,
                  s.mem_total_gb);
    return text;
}

// Offline cells are negative and sort last, so the loop can stop at the first one: loads 0.2, -1
// and 0.9 rank as Core 3, Core 1, Core 2, and it stops before Core 2 at the latest.
std::string busiest(const std::vector<double>& cells, const I18n& i18n) {
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties go to the lower number, as the cards are read.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return cells[static_cast<size_t>(a)] > cells[static_cast<size_t>(b)];
    });
    std::string text;
    int shown = 0;
    for (int cpu : order) {
        const double load = cells[static_cast<size_t>(cpu)];
        if (shown == BUSIEST_SHOWN || load < 0)
            break;
        if (!text.empty())
            text += '\n';
        text += i18n.trf("Core %d", cpu + 1) + ": " + accessible::load_text(load, false);
        ++shown;
    }
    return text;
}

} // namespace

Shape strip_shape(int cpus) {
    if (cpus <= 0)
        return {};
    // Nearly square, with the rows rounded up: 5 CPUs give 3 columns and (5 + 2) / 3 = 2 rows.
    // Zero is refused above, as it would divide by zero.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cpus))));
    return {columns, (cpus + columns - 1) / columns};
}

Row make(const std::string& host, const Snapshot& snapshot, const std::string& failure,
         const I18n& i18n) {
    Row row;
    row.host = host;
    // A failure outranks waiting, so its message is the one shown.
    row.state = !failure.empty()   ? State::FAILED
                : snapshot.waiting ? State::WAITING
                                   : State::ANSWERING;
    const bool known = !snapshot.cores.empty();
    row.total = snapshot.total;
    // Without cores there is no reading yet, and the placeholder stands instead of a load.
    row.total_text = known ? accessible::load_text(snapshot.total, false) : accessible::NO_VALUE;
    row.history = snapshot.total_history;
    row.cells.reserve(snapshot.cores.size());
    for (size_t cpu = 0; cpu < snapshot.cores.size(); ++cpu)
        row.cells.push_back(
            snapshot.cpu_offline(static_cast<int>(cpu)) ? -1.0 : snapshot.cores[cpu].usage);
    row.shape = strip_shape(static_cast<int>(row.cells.size()));
    if (snapshot.temperature >= 0)
        row.temperature_text = readout_format::celsius_text(snapshot.temperature);
    row.memory_text = memory_text(snapshot, i18n);
    if (row.state == State::FAILED)
        row.status_text = i18n.trf("Cannot watch %s: %s", host.c_str(), failure.c_str());
    else if (row.state == State::WAITING)
        row.status_text = i18n.trf("Reconnecting to %s…", host.c_str());
    row.tooltip = busiest(row.cells, i18n);
    row.accessible_name = host;
    row.accessible_description = i18n.trf("Load: %s", row.total_text.c_str());
    // A host that answers has no status text, so its description is the load alone.
    if (!row.status_text.empty())
        row.accessible_description += ", " + row.status_text;
    return row;
}

} // namespace fleet_row
