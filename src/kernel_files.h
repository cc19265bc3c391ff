#pragma once

#include <optional>
#include <string>

// Every reader of /proc and /sys resolves its paths below one root directory, so
// a whole machine can be described by a small tree of files.
namespace kernel_files {

// root "/" and "/tmp/x" both work; path is absolute ("/proc/stat").
std::string join(const std::string& root, const std::string& path);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_text(const std::string& path);

// The first line without its line feed, or nothing when the file cannot be opened.
std::optional<std::string> read_first_line(const std::string& path);

} // namespace kernel_files
