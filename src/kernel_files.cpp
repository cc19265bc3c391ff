/*
 * Builds paths below a chosen root directory and reads files there, reporting failure as an empty
 * optional.
 */
#include "kernel_files.h"

#include <fstream>
#include <sstream>

namespace kernel_files {

std::string join(const std::string& root, const std::string& path) {
    if (root.empty() || root == "/")
        return path;
    if (root.back() == '/')
        return root.substr(0, root.size() - 1) + path;
    return root + path;
}

std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file sets failbit on the output stream only, so it yields an empty string, not
    // nullopt.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

std::optional<std::string> read_first_line(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace kernel_files
