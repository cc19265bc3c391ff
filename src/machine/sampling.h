#pragma once

#include <chrono>

namespace sampling {

// How often the figures of a machine, this one or another, are taken; the window refreshes
// at the same pace, so each refresh shows a new sample.
inline constexpr std::chrono::milliseconds INTERVAL{1000};

} // namespace sampling
