#pragma once

// A private Xvfb (1920 x 1080) that no client has used yet, as at login.

#include "child_output.h"

#include <chrono>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fresh_x_server {

inline constexpr int WIDTH = 1920;
inline constexpr int HEIGHT = 1080;

// Starts the server; its display name (":N") once it accepts clients, or empty. `server`
// is its process, or -1.
inline std::string start(pid_t& server) {
    int fds[2];
    server = -1;
    if (pipe(fds) != 0)
        return "";
    server = fork();
    if (server == 0) {
        // A test program that dies takes its display along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        return "";
    }
    // The server writes its display number once it accepts clients.
    const std::string number = read_first_line(fds[0], std::chrono::seconds(10));
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

inline void stop(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The server for the lifetime of the object.
class Server {
public:
    Server() : m_display(start(m_pid)) {}
    ~Server() { stop(m_pid); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    // Empty when it did not start.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace fresh_x_server
