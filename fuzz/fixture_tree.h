#pragma once

#include "scratch_dir.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Writes a fuzz input as a fixture root of /proc and /sys files, one entry per line:
//   path<TAB>content   a file; in the content "\n" stands for a line feed, "\t" for a tab
//                      and "\\" for a backslash
//   path -> target     a symbolic link to the entry target below the root, as sysfs links
//                      its class entries to device directories
//   path/              a directory
//   path               an empty file
// Paths are relative to the root. An entry with an empty, "." or ".." component is
// dropped, so nothing lands outside the root, and so are entries past MAX_ENTRIES.
namespace fixture_tree {

constexpr int MAX_ENTRIES = 256;

inline bool is_safe_path(std::string_view path) {
    if (path.empty() || path.size() > 200)
        return false;
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

inline std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline void write_entry(const ScratchDir& root, std::string_view line) {
    std::error_code ec;
    if (const size_t tab = line.find('\t'); tab != std::string_view::npos) {
        const std::string_view path = line.substr(0, tab);
        if (is_safe_path(path))
            root.write(path, unescape(line.substr(tab + 1)));
        return;
    }
    if (const size_t arrow = line.find(" -> "); arrow != std::string_view::npos) {
        const std::string_view path = line.substr(0, arrow);
        const std::string_view target = line.substr(arrow + 4);
        if (!is_safe_path(path) || !is_safe_path(target))
            return;
        const std::filesystem::path link = root.path(path);
        std::filesystem::create_directories(link.parent_path(), ec);
        std::filesystem::create_symlink(root.path(target), link, ec);
        return;
    }
    if (line.ends_with('/')) {
        line.remove_suffix(1);
        if (is_safe_path(line))
            std::filesystem::create_directories(root.path(line), ec);
        return;
    }
    if (is_safe_path(line))
        root.write(line, "");
}

// Clears the root and writes the input's entries into it.
inline void write(const ScratchDir& root, std::string_view input) {
    root.clear();
    for (int entries = 0; !input.empty() && entries < MAX_ENTRIES; ++entries) {
        const size_t end = input.find('\n');
        write_entry(root, input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
}

} // namespace fixture_tree
