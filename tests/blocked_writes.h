#pragma once

#include <filesystem>
#include <string>

// Ways to make writing a store's temporary file fail, even for root.
struct BlockedWrite {
    const char* name;
    void (*block)(const std::string& temporary_path);
};

inline constexpr BlockedWrite BLOCKED_WRITES[] = {
    {"temporary file cannot be opened",
     [](const std::string& path) { std::filesystem::create_directory(path); }},
    {"disk full",
     [](const std::string& path) { std::filesystem::create_symlink("/dev/full", path); }},
};
