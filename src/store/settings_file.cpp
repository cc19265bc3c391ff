#include "store/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {

const FileCalls SYSTEM_CALLS = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::write,
    ::fsync,
    ::close,
    ::rename,
    ::unlink,
};

const FileCalls* g_calls = &SYSTEM_CALLS;

bool write_all(const FileCalls& calls, int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = calls.write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

const FileCalls& system_file_calls() {
    return SYSTEM_CALLS;
}

ScopedFileCalls::ScopedFileCalls(const FileCalls& calls) : m_previous(g_calls) {
    g_calls = &calls;
}

ScopedFileCalls::~ScopedFileCalls() {
    g_calls = m_previous;
}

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
    const FileCalls& calls = *g_calls;
    const std::string tmp_path = path + ".tmp";
    const int fd = calls.open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Without the fsync a power cut after the rename can leave the new name on an empty file.
    // A half-written temporary file stays; only the rename could harm the old file.
    if (!write_all(calls, fd, content) || calls.fsync(fd) != 0) {
        calls.close(fd);
        return false;
    }
    if (calls.close(fd) != 0)
        return false;
    if (calls.rename(tmp_path.c_str(), path.c_str()) != 0) {
        calls.unlink(tmp_path.c_str());
        return false;
    }
    return true;
}
