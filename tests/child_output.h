#pragma once

// What a helper process of a test writes to a pipe.

#include <chrono>
#include <string>

#include <poll.h>
#include <unistd.h>

// The first line, without its line feed, that arrives on fd within the limit; empty when the
// line does not come whole in time or the pipe closes first.
inline std::string read_first_line(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    const std::string::size_type eol = text.find('\n');
    return eol == std::string::npos ? std::string() : text.substr(0, eol);
}
