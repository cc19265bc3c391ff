#pragma once

#include <string>

// The directory of both stores' files; created (with its parents) on every call, failures ignored.
std::string config_dir();

// The whole file, or "" when it cannot be read.
std::string read_config_file(const std::string& path);

// Writes `content` to `path` + ".tmp" beside it, checks the stream, then renames it over `path`.
// Returns false when nothing was replaced; the old file is then untouched.
bool replace_config_file(const std::string& path, const std::string& content);
