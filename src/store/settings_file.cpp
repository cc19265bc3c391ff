/*
 * Reads small files that the user may have edited, and replaces them so that the path never holds
 * a half-written one. On the way in, read_user_file refuses whatever is no plain readable file,
 * and read_config_file parses the rest and decides whether a later save may replace it. On the way
 * out, replace_config_file fills a temporary file and renames it over the target, through the
 * calls that g_calls points to. Reasons for a refusal go to standard error through say_once, while
 * callers get flags or false. An empty path stands for a user without a home and is passed over
 * silently.
 */
#include "store/settings_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Far above the few hundred bytes either store writes, far below what harms a start.
constexpr std::size_t MAX_FILE_SIZE = 1 << 20;

constexpr const char* LEFT_ALONE = "it is left as it is and changes are not saved to it";
constexpr const char* NOT_SAVED = "changes are not saved to it";

// The order must be that of the fields in FileCalls. fsync and close have the same signature, so
// the compiler would not notice them swapped.
const FileCalls SYSTEM_CALLS = {
    g_mkstemp_full, ::write, ::fsync, ::close, ::rename, ::unlink,
};

// Changed by ScopedFileCalls without a lock, so a swap must not overlap a save in another thread.
const FileCalls* g_calls = &SYSTEM_CALLS;

} // namespace

// The whole line is what is remembered: the same path with another reason or consequence is said
// again.
void say_once(const std::string& path, const std::string& what, const char* consequence) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string line = "vantorel: " + path + " " + what + "; " + consequence;
    const std::lock_guard lock(mutex);
    if (said.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
}

namespace {

// The error is passed in, not read from errno here, because building the strings can change errno.
std::string because(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISFIFO(mode))
        return "is a named pipe";
    if (S_ISCHR(mode))
        return "is a character device";
    if (S_ISBLK(mode))
        return "is a block device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

// Unset and empty look the same to the callers, so an empty HOME falls through to the password
// database.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// SNAP_USER_COMMON wins over the home: with /s in it the result is /s/config, whatever HOME says.
std::string config_dir(bool create = true) {
    std::string dir;
    if (std::string snap = environment("SNAP_USER_COMMON"); !snap.empty()) {
        dir = snap + "/config";
    } else if (std::string home = home_dir(); !home.empty()) {
        dir = home + "/.config/Vantorel";
    } else {
        return {};
    }
    // A failure is not lost: it shows when the file in the directory is opened or written.
    std::error_code ignored;
    if (create)
        std::filesystem::create_directories(dir, ignored);
    return dir;
}

// Reads to the end, or past the cap, with calls that report their errors.
bool read_capped(int fd, std::string& content, int& error) {
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        // The cap is tested before the append, so the content exceeds it by one buffer at most. A
        // file of exactly 1048576 bytes is accepted; one byte more makes the content too long,
        // which read_user_file then refuses.
        if (got == 0 || content.size() > MAX_FILE_SIZE)
            return true;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// The file the user has made read-only (root ignores the mode, the program does not).
bool is_read_only(const struct stat& status, const std::string& path) {
    // access() adds what the owner's write bit does not show, such as a read-only mount or a file
    // of another user.
    return (status.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
}

bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The reason the path's open failed, or "" when there is simply no file.
std::string open_failure(const std::string& path, int error) {
    // open follows links, so a link without a target fails like a missing file; lstat looks at the
    // link itself and tells them apart.
    if (error == ENOENT || error == ENOTDIR) {
        struct stat link;
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "is a link to nothing";
        return {};
    }
    if (error == ELOOP)
        return "is a link loop";
    if (error == EACCES)
        return because("cannot be read", error);
    return because("cannot be opened", error);
}

// Where a save goes: the path, or the final target of the link at the path.
std::string write_target(const std::string& path) {
    struct stat link;
    // A missing path is where the new file goes. Any other failure returns "" with errno still
    // set, and replace_config_file reads it for its message, so nothing may come between the
    // failing call and the return.
    if (lstat(path.c_str(), &link) != 0)
        return errno == ENOENT ? path : std::string();
    if (!S_ISLNK(link.st_mode))
        return path;
    // Follows a chain of links to its end and fails when the end is missing. The result is
    // allocated by realpath and must be freed here.
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string target = real;
    std::free(real);
    return target;
}

// One write may take only part: of 10 bytes with 4 written, the next call gets the last 6. A
// result of 0 counts as failure, as trying again might never end.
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

// Keeps the table's address, not a copy, so `calls` must outlive the object. Nested objects
// restore correctly because they end in reverse order.
ScopedFileCalls::ScopedFileCalls(const FileCalls& calls) : m_previous(g_calls) {
    g_calls = &calls;
}

ScopedFileCalls::~ScopedFileCalls() {
    g_calls = m_previous;
}

std::string home_dir() {
    if (std::string home = environment("HOME"); !home.empty())
        return home;
    // sysconf gives -1 when it knows no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    // pw_dir points into `buffer`, so the text is copied into the result before the buffer goes.
    return found->pw_dir;
}

std::string config_path(const std::string& file_name) {
    const std::string dir = config_dir();
    // An empty directory stays empty; joined with the name it would point into the root directory.
    return dir.empty() ? dir : dir + "/" + file_name;
}

std::string config_path_to_read(const std::string& file_name) {
    const std::string dir = config_dir(false);
    return dir.empty() ? dir : dir + "/" + file_name;
}

UserFile read_user_file(const std::string& path, const char* consequence) {
    UserFile file;
    if (path.empty())
        return file;
    // Some devices act on being opened: look before opening. Without O_NONBLOCK a named pipe
    // put there meanwhile would hold the start until something writes to it.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        say_once(path, kind_of(status.st_mode), consequence);
        file.refused = true;
        return file;
    }
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor from programs started meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const std::string why = open_failure(path, errno);
        if (!why.empty()) {
            say_once(path, why, consequence);
            file.refused = true;
        }
        return file;
    }
    std::string content;
    int error = 0;
    std::string why;
    // Asks the open descriptor, since another thing may have taken the path after the first look.
    if (fstat(fd, &status) != 0)
        why = because("cannot be read", errno);
    else if (!S_ISREG(status.st_mode))
        why = kind_of(status.st_mode);
    else if (!read_capped(fd, content, error))
        why = because("cannot be read", error);
    else if (content.size() > MAX_FILE_SIZE)
        why = "is larger than any file of this program";
    close(fd);
    if (!why.empty()) {
        say_once(path, why, consequence);
        file.refused = true;
        return file;
    }
    // An empty file gives an empty text, while a missing one leaves `text` without a value.
    file.text = std::move(content);
    file.read_only = is_read_only(status, path);
    return file;
}

ConfigFile read_config_file(const std::string& path, Unparsable unparsable) {
    ConfigFile file;
    UserFile read = read_user_file(path, LEFT_ALONE);
    if (read.refused)
        file.replaceable = false;
    if (!read.text)
        return file;
    const std::string& content = *read.text;
    if (read.read_only) {
        say_once(path, "is read-only", NOT_SAVED);
        file.replaceable = false;
    }
    // A file of blanks counts as found although it has no members; one of zero bytes does not.
    file.found = !content.empty();
    if (is_blank(content))
        return file;
    if (std::optional<JsonMembers> members = parse_json_object(content)) {
        file.members = std::move(*members);
    } else if (unparsable == Unparsable::KEEP) {
        say_once(path, "is not a JSON object", LEFT_ALONE);
        file.replaceable = false;
    } else if (file.replaceable) {
        // Said only when a save may replace the file; a read-only one has already been reported.
        say_once(path, "is not a JSON object", "the next save replaces it");
    }
    return file;
}

bool replace_config_file(const std::string& path, const std::string& content, AtLink at_link) {
    if (path.empty())
        return false;
    const FileCalls& calls = *g_calls;
    const std::string target = at_link == AtLink::FOLLOW ? write_target(path) : path;
    if (target.empty()) {
        // Copied before the message is built, which could change errno.
        const int error = errno;
        // Most often a file where the directory should be.
        say_once(path, because("cannot be written", error), NOT_SAVED);
        return false;
    }
    struct stat old;
    // A link that is replaced is no file whose mode the new one takes.
    const bool exists = at_link == AtLink::FOLLOW
                            ? stat(target.c_str(), &old) == 0
                            : lstat(target.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
    if (exists && (!S_ISREG(old.st_mode) || is_read_only(old, target))) {
        say_once(path, S_ISREG(old.st_mode) ? "is read-only" : kind_of(old.st_mode), NOT_SAVED);
        return false;
    }
    // The pattern is filled in place, so `temporary` then holds the real name for the rename and
    // the unlink. Being in the target's directory keeps the rename within one file system.
    std::string temporary = target + std::string(TEMPORARY_SUFFIX);
    const int fd = calls.make_temporary(temporary.data(), O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        say_once(path, because("cannot be written", error), NOT_SAVED);
        return false;
    }
    // Without the fsync a power cut after the rename can leave the new name on an empty file.
    bool replaced = (!exists || fchmod(fd, old.st_mode & 07777) == 0) &&
                    write_all(calls, fd, content) && calls.fsync(fd) == 0;
    // Saved before close, which may set errno itself.
    int error = replaced ? 0 : errno;
    // close can be the first to report a failed write, so its error counts, but only if no earlier
    // step failed.
    if (calls.close(fd) != 0 && replaced) {
        replaced = false;
        error = errno;
    }
    if (replaced && calls.rename(temporary.c_str(), target.c_str()) != 0) {
        replaced = false;
        error = errno;
    }
    if (!replaced) {
        // Every failure after the temporary file was made comes through here, so none leaves it
        // behind on purpose.
        calls.unlink(temporary.c_str());
        // A short write without an error is a full disk.
        say_once(path, because("cannot be written", error != 0 ? error : ENOSPC), NOT_SAVED);
    }
    return replaced;
}
