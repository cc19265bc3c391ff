#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

// Counts how often a file is replaced (renamed into place) in its directory, as the kernel
// reports it; the directory must exist before the count starts.
class FileReplacements {
public:
    explicit FileReplacements(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_name(std::filesystem::path(path).filename().string()) {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, std::filesystem::path(path).parent_path().c_str(), IN_MOVED_TO);
    }
    ~FileReplacements() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    bool watching() const { return m_fd >= 0; }

    // Replacements seen so far.
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    std::string m_name;
    int m_count = 0;
};
