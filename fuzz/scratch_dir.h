#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

// A private directory for the files a fuzz target writes for each input. It lies in
// memory (/dev/shm) where there is one: on a disk every truncation costs about half a
// millisecond. Named after the kind and the process id, so a run that crashed can be
// cleaned up by whoever started it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& kind) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        m_path = (base / ("vantorel-fuzz-" + kind + "-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string path(std::string_view relative) const {
        return m_path + "/" + std::string(relative);
    }

    // Writes a file below the directory, creating its parents; false when that failed.
    bool write(std::string_view relative, std::string_view content) const {
        const std::filesystem::path file = path(relative);
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        int fd = ::open(file.c_str(), flags, 0644);
        if (fd < 0 && errno == ENOENT) {
            // Most files go into a directory that exists already, so look only when it does not.
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            fd = ::open(file.c_str(), flags, 0644);
        }
        if (fd < 0)
            return false;
        bool ok = true;
        while (ok && !content.empty()) {
            const ssize_t put = ::write(fd, content.data(), content.size());
            ok = put > 0;
            if (ok)
                content.remove_prefix(static_cast<size_t>(put));
        }
        ::close(fd);
        return ok;
    }

    // Everything below the directory goes; the directory stays.
    void clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    std::string m_path;
};
