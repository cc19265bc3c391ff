#pragma once

#include <filesystem>

// The number of descriptors the process holds open, to show that none leak.
inline int open_descriptor_count() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
