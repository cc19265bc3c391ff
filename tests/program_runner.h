#pragma once

// Starts the real program as a user would, and finds its window on the X display by the
// process id that the toolkit puts on it, so that windows of tests running beside it do not
// count.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Last: Xlib defines macros such as None that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace program_runner {

using namespace std::chrono_literals;

inline const std::string PROGRAM = VANTOREL_BINARY_DIR "/vantorel";

// A variable to set, or with no value to remove, in the program's environment.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

// Starts the program (or a copy of it at `program`) with `args` after its name; standard
// output and error go to the files named, if any.
inline pid_t start(const std::vector<std::string>& args, const std::vector<EnvChange>& env,
                   const std::string& out_file = "", const std::string& err_file = "",
                   const std::string& program = PROGRAM) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const EnvChange& change : env) {
        if (change.second)
            setenv(change.first.c_str(), change.second->c_str(), 1);
        else
            unsetenv(change.first.c_str());
    }
    auto redirect = [](const std::string& file, int fd) {
        if (file.empty())
            return;
        const int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (opened >= 0)
            dup2(opened, fd);
    };
    redirect(out_file, STDOUT_FILENO);
    redirect(err_file, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// The wait status once the process has ended, or nothing if it still runs after `limit`.
inline std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Ends a program that is still running, as a test's clean-up.
inline void kill_and_reap(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

inline long window_pid(Display* display, Window window) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == 0)
        return -1;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// Other tests' windows on the shared display can vanish between listing and reading them;
// Xlib's default handler would end the whole test program on that BadWindow.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* display)
        : m_display(display), m_previous(XSetErrorHandler(&ignore)) {}
    ~IgnoredXErrors() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_display;
    XErrorHandler m_previous;
};

// The viewable top-level windows that process `pid` has on the display.
inline std::vector<Window> windows_of(Display* display, pid_t pid) {
    const IgnoredXErrors vanished_windows(display);
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (window_pid(display, children[i]) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// The program's window once it is mapped, or 0 if none came within `limit`.
inline Window wait_for_window(Display* display, pid_t pid, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<Window> windows = windows_of(display, pid);
        if (!windows.empty())
            return windows.front();
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

} // namespace program_runner
