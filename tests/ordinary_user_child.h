#pragma once

// Runs a piece of a test in a child process that has lost the capabilities by which root reads
// and writes any file, so that file permissions bind it as they bind an ordinary user.

#include <cstdio>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ordinary_user {

// Drops them from this process and from any program it starts. False if that failed.
inline bool drop_file_override() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
        // Only root needs it gone from what its programs start with; others cannot drop it.
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && geteuid() == 0)
            return false;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

struct Result {
    // The body's exit status; -1 when the capabilities could not be dropped.
    int status = -1;
    // What it wrote to standard output and standard error.
    std::string out;
    std::string err;
};

inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Runs `body` in a forked child, whose return value is its exit status. The body must not
// need the toolkit; the test process has not started one.
inline Result run(const std::function<int()>& body) {
    Result result;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err)
        return result;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        const int status = drop_file_override() ? body() : 255;
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
    for (auto [file, text] : {std::pair{out, &result.out}, std::pair{err, &result.err}}) {
        std::rewind(file);
        *text = read_all(fileno(file));
        std::fclose(file);
    }
    return result;
}

} // namespace ordinary_user
