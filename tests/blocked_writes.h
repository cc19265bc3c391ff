#pragma once

#include <filesystem>
#include <string>

// Ways to make a store keep its old file when it saves, even for root. Each is given the path
// of the store's file followed by ".tmp"; the file must exist.
struct BlockedWrite {
    const char* name;
    void (*block)(const std::string& temporary_path);
};

inline std::string blocked_file(const std::string& temporary_path) {
    return temporary_path.substr(0, temporary_path.size() - std::string(".tmp").size());
}

inline constexpr BlockedWrite BLOCKED_WRITES[] = {
    // The user's word that it must not change, which the stores keep whoever runs them.
    {"read-only file",
     [](const std::string& path) {
         std::filesystem::permissions(blocked_file(path), std::filesystem::perms(0444));
     }},
    {"read-only file in a linked folder",
     [](const std::string& path) {
         const std::filesystem::path file = blocked_file(path);
         const std::filesystem::path folder = file.string() + ".folder";
         std::filesystem::create_directory(folder);
         std::filesystem::rename(file, folder / file.filename());
         std::filesystem::create_symlink(folder / file.filename(), file);
         std::filesystem::permissions(folder / file.filename(), std::filesystem::perms(0444));
     }},
};
