#pragma once

// Clusters share this many colours, each a user setting of its own: the topology deals them
// out, the settings keep one of each.
inline constexpr int COLOUR_GROUPS = 4;
