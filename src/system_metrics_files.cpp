/*
 * Reads at most the first 128 bytes of a file and turns the number at the start of that text into
 * an integer. The typed readers go through one template, which reads and then parses, so they
 * share the same rules for spaces, signs and range. A missing file, text without a number and a
 * number too large for the type all end as nullopt. No state is kept between calls.
 */
#include "system_metrics_files.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace metrics {

namespace {

// Enough for any number these files hold; a longer text is out of range anyway.
constexpr size_t SMALL_FILE_LIMIT = 128;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whatever follows the digits is ignored, so "42 kB" gives 42. Empty text and values outside T's
// range give nullopt.
template <class T> std::optional<T> parse_number(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && is_space(text[pos]))
        ++pos;
    // from_chars takes no leading '+', so it is skipped here; the test after it refuses "+-5",
    // which would otherwise pass as -5.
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

template <class T> std::optional<T> read_number_file(const std::string& path) {
    auto text = read_small_file(path);
    if (!text)
        return std::nullopt;
    return parse_number<T>(*text);
}

} // namespace

std::optional<std::string> read_small_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[SMALL_FILE_LIMIT];
    size_t filled = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until end of file or a
    // full buffer.
    while (filled < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + filled, sizeof buffer - filled);
        if (got < 0 && errno == EINTR)
            continue;
        // A failed read discards what came before and yields an empty string; only a failed open
        // gives nullopt.
        if (got < 0) {
            filled = 0;
            break;
        }
        if (got == 0)
            break;
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    return std::string(buffer, filled);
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
    // A path that does not exist sets no error and gives false; nullopt means the question could
    // not be answered.
    if (ec)
        return std::nullopt;
    return found;
}

} // namespace metrics
