#pragma once

#include <string>
#include <sys/types.h>

// The directory of both stores' files; created (with its parents) on every call, failures ignored.
std::string config_dir();

// The whole file, or "" when it cannot be read.
std::string read_config_file(const std::string& path);

// Writes `content` to `path` + ".tmp" beside it, flushes it to the disk, then renames it over
// `path`. Returns false when nothing was replaced; the old file is then untouched.
bool replace_config_file(const std::string& path, const std::string& content);

// The system calls that replace_config_file makes, so that a test can watch their order.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The operating system's calls.
const FileCalls& system_file_calls();

// Routes replace_config_file through other calls while the object lives.
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(const FileCalls& calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    const FileCalls* m_previous;
};
