#pragma once

#include "machine/cpu_reader.h"
#include "machine/machine_figures.h"

#include <deque>
#include <string>
#include <vector>

class SystemMetrics;

// One refresh's view of the machine: everything the window shows, copied from the samplers
// in one place so that no widget reads a sampler of its own. Each part is one pass's.
struct Snapshot : LoadFigures, MachineFigures {
    // The machine does not answer: the figures are its last ones, kept while it is awaited.
    bool waiting = false;

    // The sampler has values and none for this CPU: it is offline and reports nothing.
    // Before the first sample no CPU counts as offline.
    bool cpu_offline(int cpu) const;
    // The CPUs whose lines the last sample held.
    int online_count() const;
};

Snapshot take_snapshot(const CPUReader& reader, const SystemMetrics& metrics);

// Busy fraction from which a CPU counts in the throttle figure.
inline constexpr double BUSY_THRESHOLD = 0.5;

// How far the busy CPUs run below their maximum clock, 0.0 to 1.0; -1.0 without clocks.
double throttle_fraction(const Snapshot& snapshot);
