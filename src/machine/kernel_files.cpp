#include "machine/kernel_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kernel_files {

std::string join(const std::string& root, const std::string& path) {
    if (root.empty() || root == "/")
        return path;
    if (root.back() == '/')
        return root.substr(0, root.size() - 1) + path;
    return root + path;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Plain system calls: the refresh reads /proc/stat and /proc/meminfo every second, and a
// stream costs several times the kernel's own work for them. What a failed read left is
// kept, as a stream keeps it (a directory reads as empty text).
std::optional<std::string> read_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    constexpr size_t CHUNK = 16384;
    for (;;) {
        const size_t had = text.size();
        text.resize(had + CHUNK);
        const ssize_t n = ::read(fd, text.data() + had, CHUNK);
        if (n < 0 && errno == EINTR) {
            text.resize(had);
            continue;
        }
        text.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0)
            break;
    }
    ::close(fd);
    return text;
}

std::optional<std::string> read_first_line(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    return line;
}

namespace {

// Enough for any number these files hold; a longer text is out of range anyway.
constexpr size_t SMALL_FILE_LIMIT = 128;

template <class T> std::optional<T> parse_number(std::string_view text) {
    text = trim_start(text);
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        if (pos < text.size() && text[pos] == '-')
            return std::nullopt;
    }
    // from_chars takes a '-' only for signed types, so "-5" is no unsigned number.
    const char* first = text.data() + pos;
    T value{};
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return value;
}

// The start of an open file (from its very start when again), or nothing when the read
// fails. One read: regular and sysfs files hand over all they hold at once, and only
// the start matters. A second call to see the end would add a third to a pass's cost.
std::optional<std::string> read_start(int fd, bool again) {
    char buffer[SMALL_FILE_LIMIT];
    ssize_t got = 0;
    do {
        got = again ? ::pread(fd, buffer, sizeof buffer, 0) : ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(got));
}

std::optional<std::string> read_small_file_at(int dir_fd, const char* path) {
    const int fd = ::openat(dir_fd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text = read_start(fd, false);
    ::close(fd);
    return text.value_or(std::string());
}

// A removed regular file still reads its old content through an open descriptor;
// sysfs instead fails the read of a removed file.
bool was_removed(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) != 0 || status.st_nlink == 0;
}

template <class T> std::optional<T> read_number_file(const std::string& path) {
    const std::optional<std::string> text = read_small_file(path);
    if (!text)
        return std::nullopt;
    return parse_number<T>(*text);
}

} // namespace

std::optional<std::string> read_small_file(const std::string& path) {
    return read_small_file_at(AT_FDCWD, path.c_str());
}

OpenDir::OpenDir(const std::string& path)
    : m_fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

OpenDir::~OpenDir() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::string> OpenDir::read_small_file(const std::string& relative) const {
    if (m_fd < 0)
        return std::nullopt;
    return read_small_file_at(m_fd, relative.c_str());
}

HeldFiles::HeldFiles(std::vector<std::string> paths)
    : m_paths(std::move(paths)), m_fds(m_paths.size(), -1) {}

HeldFiles::~HeldFiles() {
    close_all();
}

HeldFiles::HeldFiles(HeldFiles&& other) noexcept
    : m_paths(std::move(other.m_paths)), m_fds(std::move(other.m_fds)) {
    other.m_paths.clear();
    other.m_fds.clear();
}

HeldFiles& HeldFiles::operator=(HeldFiles&& other) noexcept {
    if (this != &other) {
        close_all();
        m_paths = std::move(other.m_paths);
        m_fds = std::move(other.m_fds);
        other.m_paths.clear();
        other.m_fds.clear();
    }
    return *this;
}

void HeldFiles::close_all() {
    for (int& fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

std::optional<std::string> HeldFiles::read(size_t index) {
    int& fd = m_fds[index];
    if (fd >= 0) {
        if (!was_removed(fd)) {
            if (std::optional<std::string> text = read_start(fd, true))
                return text;
        }
        ::close(fd);
        fd = -1;
    }
    fd = ::open(m_paths[index].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text = read_start(fd, false);
    // Opened but unreadable (a directory, say): tried afresh next time.
    if (!text || index >= MAX_HELD) {
        ::close(fd);
        fd = -1;
    }
    return text.value_or(std::string());
}

std::optional<uint64_t> parse_u64(std::string_view text) {
    return parse_number<uint64_t>(text);
}

std::optional<int64_t> parse_i64(std::string_view text) {
    return parse_number<int64_t>(text);
}

std::optional<int32_t> parse_i32(std::string_view text) {
    return parse_number<int32_t>(text);
}

std::optional<int> parse_cpu_number(std::string_view digits) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > MAX_CPU_NUMBER)
        return std::nullopt;
    return value;
}

std::optional<std::vector<int>> parse_cpu_list(std::string_view text) {
    text = trim_end(text);
    // Ranges first, merged, so repeated ranges cannot grow the list beyond the CPUs.
    std::vector<std::pair<int, int>> ranges;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const size_t dash = part.find('-');
        const std::optional<int> first = parse_cpu_number(part.substr(0, dash));
        const std::optional<int> last =
            dash == std::string_view::npos ? first : parse_cpu_number(part.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        ranges.emplace_back(*first, *last);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return std::nullopt;
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<int> cpus;
    int next = 0; // the lowest CPU not yet listed
    for (const auto& [first, last] : ranges) {
        for (int cpu = std::max(first, next); cpu <= last; ++cpu)
            cpus.push_back(cpu);
        next = std::max(next, last + 1);
    }
    return cpus;
}

std::optional<uint64_t> read_u64_file(const std::string& path) {
    return read_number_file<uint64_t>(path);
}

std::optional<int64_t> read_i64_file(const std::string& path) {
    return read_number_file<int64_t>(path);
}

std::optional<int32_t> read_i32_file(const std::string& path) {
    return read_number_file<int32_t>(path);
}

std::optional<bool> path_exists(const std::string& path) {
    std::error_code ec;
    const bool found = std::filesystem::exists(path, ec);
    if (ec)
        return std::nullopt;
    return found;
}

std::optional<uint64_t> parse_hex(std::string_view text) {
    text = trim(text);
    if (!text.starts_with("0x") && !text.starts_with("0X"))
        return std::nullopt;
    const char* const begin = text.data() + 2;
    const char* const end = text.data() + text.size();
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 16);
    if (error != std::errc() || stop == begin || stop != end)
        return std::nullopt;
    return value;
}

} // namespace kernel_files
