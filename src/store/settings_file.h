#pragma once

#include "store/json_object.h"

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The user's home: $HOME, else the one the password database names; "" when there is none.
std::string home_dir();

// What a store's temporary file adds to the name of its file.
inline constexpr std::string_view TEMPORARY_SUFFIX = ".tmp-XXXXXX";
// The longest name a store's file can have, so that its temporary file's name fits too.
inline constexpr std::size_t MAX_FILE_NAME = NAME_MAX - TEMPORARY_SUFFIX.size();

// The full path of one of the stores' files in their directory, which is created (with its
// parents) on every call, failures ignored. "" when the user has no home at all.
std::string config_path(const std::string& file_name);
// The same without creating the directory, for a read that is to leave no trace.
std::string config_path_to_read(const std::string& file_name);

// Tells the user on standard error that `path` `what`; `consequence` says what the program does
// about it. Once per run, however often the program looks at the path.
void say_once(const std::string& path, const std::string& what, const char* consequence);

// What stood at the path of a file of the user's.
struct UserFile {
    // A regular file's content; nothing when there is no file or it was refused.
    std::optional<std::string> text;
    // Something stands there that is no file to read, which standard error was told.
    bool refused = false;
    // The user made the file read-only (root ignores the mode, the program does not).
    bool read_only = false;
};

// Reads a file of the user's without ever blocking or reading without end: anything but a
// regular file of sensible size that may be read is refused, and said once on standard error
// followed by `consequence`.
UserFile read_user_file(const std::string& path, const char* consequence);

// What a store found at its file's path.
struct ConfigFile {
    // A regular file with content was read, whether or not it is JSON.
    bool found = false;
    // Its members when it is a JSON object.
    JsonMembers members;
    // False when a save must leave the thing at the path as it is.
    bool replaceable = true;
};

// What a store does with a file that is not a JSON object.
enum class Unparsable { KEEP, REPLACE };

// Reads a store's file without ever blocking or reading without end: anything but a regular
// file of sensible size that may be read counts as no file, and is said once on standard error
// with what a save will do to it.
ConfigFile read_config_file(const std::string& path, Unparsable unparsable);

// Writes `content` to a new temporary file beside `path` (beside the final target when `path`
// is a link, which stays), flushes it to the disk, then renames it over the old file, whose
// permissions it takes. Returns false when nothing was replaced; the old file is then untouched,
// no temporary file remains, and standard error has said why, once for each path and reason.
// A read-only file, or anything but a regular file, is refused. With AtLink::REPLACE a link at
// the path is replaced by the new file, and nothing outside the path's directory is written.
enum class AtLink { FOLLOW, REPLACE };
bool replace_config_file(const std::string& path, const std::string& content,
                         AtLink at_link = AtLink::FOLLOW);

// The system calls that replace_config_file makes, so that a test can watch their order.
struct FileCalls {
    // Creates and opens a new file from a pattern ending in "XXXXXX", as g_mkstemp_full does.
    int (*make_temporary)(char* pattern, int flags, int mode);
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
