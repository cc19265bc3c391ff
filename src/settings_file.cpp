#include "settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

std::string config_dir() {
    std::string dir;
    // Being set is what counts, even when empty, so a snap never falls back to HOME.
    if (const char* snap = std::getenv("SNAP_USER_COMMON")) {
        dir = std::string(snap) + "/config";
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : ".") + "/.config/Vantorel";
    }
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

std::string read_config_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool replace_config_file(const std::string& path, const std::string& content) {
    const std::string tmp_path = path + ".tmp";
    std::ofstream out(tmp_path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << content;
    out.flush();
    if (!out) {
        // The half-written temporary file stays; only the rename could harm the old file.
        return false;
    }
    out.close();
    if (!out)
        return false;
    if (std::rename(tmp_path.c_str(), path.c_str()) != 0) {
        std::remove(tmp_path.c_str());
        return false;
    }
    return true;
}
