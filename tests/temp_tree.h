#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A temporary directory that the test fills with files (a fake machine's /proc
// and /sys, or a HOME) and that disappears with the object.
class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        m_root = made ? made : pattern;
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const { return m_root + "/" + strip(relative); }

    // Writes a file below the root, creating its directories.
    void write(const std::string& relative, const std::string& content) const {
        std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    }

    // Puts a new file in the place of the old one, as an atomic rewrite does, so a
    // descriptor still open on the old file no longer sees the path's content.
    void replace(const std::string& relative, const std::string& content) const {
        const std::string fresh = path(relative) + ".new";
        std::ofstream(fresh, std::ios::binary | std::ios::trunc) << content;
        std::filesystem::rename(fresh, path(relative));
    }

    void mkdir(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
    }

    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static std::string strip(const std::string& relative) {
        return relative.starts_with('/') ? relative.substr(1) : relative;
    }
    std::string m_root;
};
