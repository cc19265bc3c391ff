/*
 * Joins the records of two samplers into one value and answers questions from that copy alone.
 * take_snapshot() asks each sampler for its record in turn, so the two halves can come from
 * different moments.
 */
#include "machine/snapshot.h"

#include "machine/system_metrics.h"

#include <algorithm>

bool Snapshot::cpu_offline(int cpu) const {
    if (cores.empty())
        return false;
    return cpu < 0 || static_cast<size_t>(cpu) >= cores.size() ||
           cores[static_cast<size_t>(cpu)].offline;
}

int Snapshot::online_count() const {
    return static_cast<int>(
        std::count_if(cores.begin(), cores.end(), [](const CoreStats& c) { return !c.offline; }));
}

Snapshot take_snapshot(const CPUReader& reader, const SystemMetrics& metrics) {
    Snapshot s;
    static_cast<LoadFigures&>(s) = reader.figures();
    static_cast<MachineFigures&>(s) = metrics.figures();
    return s;
}

double throttle_fraction(const Snapshot& snapshot) {
    const std::vector<double>& freqs = snapshot.frequencies;
    const std::vector<double>& maxes = snapshot.max_frequencies;
    if (freqs.empty() || maxes.empty())
        return -1.0;
    if (snapshot.cores.empty())
        return 0.0;
    const size_t n = std::min({freqs.size(), maxes.size(), snapshot.cores.size()});
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        // The negated comparisons also turn away NaN. Two CPUs at usage 0.9 with clocks of 2000
        // and 4000 against maxima of 4000 add 0.5 and 0.0, so the result is 0.25.
        if (!(maxes[i] > 0) || !(freqs[i] > 0) || !(snapshot.cores[i].usage >= BUSY_THRESHOLD))
            continue;
        sum += std::clamp(1.0 - freqs[i] / maxes[i], 0.0, 1.0);
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}
