#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Every reader of /proc and /sys resolves its paths below one root directory, so
// a whole machine can be described by a small tree of files.
namespace kernel_files {

// The kernel's directory of logical CPUs, with one "cpuN" entry each.
constexpr const char* CPU_DIR = "/sys/devices/system/cpu";

// root "/" and "/tmp/x" both work; path is absolute ("/proc/stat").
std::string join(const std::string& root, const std::string& path);

// Blank in kernel text: the white space of the C locale. The kernel itself pads with
// spaces and tabs and ends lines with '\n'; a '\r', '\v' or '\f' comes only from a
// damaged or hand-edited file, and counting it as blank keeps a value next to it
// readable. Stream extraction skips the same six, and the numbers here read as it does.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Text without its blanks at both ends, at its start only, or at its end only.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_text(const std::string& path);

// The first line without its line feed, or nothing when the file cannot be opened.
std::optional<std::string> read_first_line(const std::string& path);

// Sysfs files hold one short value each, so the helpers below read them with plain
// system calls instead of streams: a pass over a large machine opens hundreds of them.
// The start of a small file. Nothing when it cannot be opened; an empty text when it
// opened but could not be read (a directory, for example).
std::optional<std::string> read_small_file(const std::string& path);

// One decimal integer as stream extraction reads it: leading white space and a '+'
// are skipped and text after the digits is ignored. Nothing for text that is no
// number, a value out of range, or (unsigned) a minus sign, which a stream would
// silently wrap into a huge value.
std::optional<uint64_t> parse_u64(std::string_view text);
// A number written as the kernel writes hexadecimal ones, "0x41" or "0x00000000410fd4b0",
// with blanks around it allowed.
std::optional<uint64_t> parse_hex(std::string_view text);
std::optional<int64_t> parse_i64(std::string_view text);
std::optional<int32_t> parse_i32(std::string_view text);

// The highest CPU number taken from kernel text: kernels are built for at most 8192
// CPUs, and a damaged file must not size the per-CPU lists by an absurd number.
constexpr int MAX_CPU_NUMBER = 8191;

// The number of a CPU as the kernel spells it in "cpu12": decimal digits only, at
// most MAX_CPU_NUMBER. Nothing for anything else.
std::optional<int> parse_cpu_number(std::string_view digits);

// A kernel CPU list such as "0-15,88-103\n": the CPUs ascending, each once. An empty
// line is the empty list; nothing for text that is no such list.
std::optional<std::vector<int>> parse_cpu_list(std::string_view text);

// A directory whose files are opened relative to it, which spares the kernel walking
// the same leading path again for each of hundreds of CPUs. Held for one pass only.
class OpenDir {
public:
    explicit OpenDir(const std::string& path);
    ~OpenDir();
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;

    // As read_small_file, for a path relative to the directory.
    std::optional<std::string> read_small_file(const std::string& relative) const;

private:
    int m_fd;
};

// Files read again on every pass, each kept open between passes and re-read from its
// start, which saves the kernel the open and close of hundreds of sysfs files. A file
// whose read fails, or that was removed, is opened afresh at its next read, so a CPU
// that goes offline and back is followed and a file that appears later is picked up.
class HeldFiles {
public:
    // Files past this many are opened and closed at each read, so that two lists on a
    // machine of any size keep half of the usual limit of 1024 descriptors free.
    static constexpr size_t MAX_HELD = 256;

    explicit HeldFiles(std::vector<std::string> paths = {});
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    HeldFiles(HeldFiles&& other) noexcept;
    HeldFiles& operator=(HeldFiles&& other) noexcept;

    size_t size() const { return m_paths.size(); }

    // As read_small_file for the file at index.
    std::optional<std::string> read(size_t index);

private:
    void close_all();

    std::vector<std::string> m_paths;
    std::vector<int> m_fds; // -1 where the file is not open
};

std::optional<uint64_t> read_u64_file(const std::string& path);
std::optional<int64_t> read_i64_file(const std::string& path);
std::optional<int32_t> read_i32_file(const std::string& path);

// Calls visit(line) for each line of text without its line feed; visit returns false to stop.
template <class Visit> void for_each_line(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!visit(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// Follows symbolic links. Nothing when the test itself fails (for example access denied).
std::optional<bool> path_exists(const std::string& path);

// Calls visit(name, full_path) for every entry of dir in the order the directory
// returns them (readdir order, not sorted); visit returns false to stop. The full path
// is spelled through dir, not resolved. Returns false when the directory cannot be
// listed or the listing fails part-way; the entries seen until then were visited.
template <class Visit> bool for_each_entry(const std::string& dir, Visit&& visit) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const std::filesystem::path& path = it->path();
        if (!visit(path.filename().string(), path.string()))
            return true;
    }
    return !ec;
}

} // namespace kernel_files
