#pragma once

// A headless Wayland compositor of the test's own, in a runtime directory of its own: sway
// (run as an unprivileged user, which it insists on), with or without its bar, weston,
// mutter with XWayland on a session bus of its own, or KWin likewise. Clients reach it through
// env(); its process group goes when the object does.

#include "temp_tree.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class HeadlessCompositor {
public:
    enum class Kind { SWAY, WESTON, MUTTER, KWIN };
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;
    using EnvChange = std::pair<std::string, std::optional<std::string>>;

    // Why the compositor cannot be run here; empty when it can.
    static std::string missing(Kind kind) {
        const char* program = kind == Kind::SWAY     ? "sway"
                              : kind == Kind::WESTON ? "weston"
                              : kind == Kind::KWIN   ? "kwin_wayland"
                                                     : "mutter";
        if (!on_path(program))
            return std::string(program) + " is not installed";
        if ((kind == Kind::MUTTER || kind == Kind::KWIN) && !on_path("Xwayland"))
            return "Xwayland is not installed";
        if ((kind == Kind::MUTTER || kind == Kind::KWIN) && !on_path("dbus-run-session"))
            return "dbus-run-session is not installed";
        if (kind == Kind::SWAY && geteuid() == 0 && !on_path("setpriv"))
            return "setpriv is not installed";
        return "";
    }

    struct Options {
        int width = WIDTH;
        int height = HEIGHT;
        // Sway's bar along the output's top, as a desktop's configuration has it.
        bool bar = false;
    };

    explicit HeadlessCompositor(Kind kind) : HeadlessCompositor(kind, Options{}) {}
    HeadlessCompositor(Kind kind, const Options& options) : m_kind(kind), m_options(options) {
        chmod(m_runtime.root().c_str(), 0700);
        if (kind == Kind::KWIN)
            m_kwin = kwin_program();
        if (kind == Kind::SWAY) {
            m_runtime.write("config", "output HEADLESS-1 mode " + std::to_string(options.width) +
                                          "x" + std::to_string(options.height) +
                                          " position 0 0\n"
                                          "default_border none\n" +
                                          (options.bar ? "bar {\n"
                                                         "    position top\n"
                                                         "}\n"
                                                       : ""));
            // Sway refuses root; its runtime directory must then be its user's.
            if (geteuid() == 0)
                chown_tree(65534, 65534);
        }
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            exec_compositor();
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_socket.empty() && std::chrono::steady_clock::now() < end && running()) {
            m_socket = find_socket();
            if (m_socket.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Mutter names its X display in its log once it listens there.
        while (kind == Kind::MUTTER && !m_socket.empty() && m_x_display.empty() &&
               std::chrono::steady_clock::now() < end && running()) {
            const std::string log = m_runtime.read("log");
            const std::string said = "Using public X11 display ";
            if (const size_t at = log.find(said); at != std::string::npos)
                m_x_display = log.substr(at + said.size(), log.find(',', at) - at - said.size());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (kind == Kind::MUTTER && m_x_display.empty())
            m_socket.clear();
    }
    ~HeadlessCompositor() {
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool ready() const { return !m_socket.empty(); }
    int width() const { return m_options.width; }
    int height() const { return m_options.height; }
    // The compositor's own log, standard error included.
    std::string log() const { return m_runtime.read("log"); }
    // KWin's session bus, which its D-Bus interfaces are on; empty for the others.
    std::string bus_address() const {
        std::string address = m_runtime.read("bus");
        while (!address.empty() && (address.back() == '\n' || address.back() == ' '))
            address.pop_back();
        return address;
    }
    // Mutter's XWayland display, and the file that lets clients in.
    const std::string& x_display() const { return m_x_display; }
    std::string x_authority() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime.root())) {
            if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth."))
                return entry.path().string();
        }
        return "";
    }
    const std::string& runtime_dir() const { return m_runtime.root(); }
    // A client of this compositor only, whatever the test program's own display.
    std::vector<EnvChange> env() const {
        std::vector<EnvChange> env = {{"XDG_RUNTIME_DIR", m_runtime.root()},
                                      {"WAYLAND_DISPLAY", m_socket},
                                      {"DISPLAY", std::nullopt},
                                      {"GDK_BACKEND", std::nullopt},
                                      {"SWAYSOCK", sway_socket()}};
        if (!m_x_display.empty()) {
            env[2].second = m_x_display;
            env.emplace_back("XAUTHORITY", x_authority());
        }
        return env;
    }
    // A command run as a client of the compositor; its exit status, or -1.
    int run(const std::string& command) const { return std::system(client(command).c_str()); }
    // The shell's line that runs the command as a client of the compositor.
    std::string client(const std::string& command) const {
        std::string line;
        for (const EnvChange& change : env()) {
            if (change.second)
                line += change.first + "='" + *change.second + "' ";
        }
        return "env -u DISPLAY " + line + command;
    }

private:
    static bool on_path(const char* program) {
        return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) ==
               0;
    }

    void chown_tree(uid_t uid, gid_t gid) const {
        if (chown(m_runtime.root().c_str(), uid, gid) != 0)
            return;
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime.root()))
            (void)!chown(entry.path().c_str(), uid, gid);
    }

    // Debian's KWin carries a file capability, which a sandbox may refuse to run: a copy
    // has none.
    std::string kwin_program() const {
        if (std::system("kwin_wayland --version >/dev/null 2>&1") == 0)
            return "kwin_wayland";
        const std::string copy = m_runtime.path("kwin_wayland");
        if (std::system(("cp \"$(command -v kwin_wayland)\" '" + copy + "'").c_str()) != 0)
            return "kwin_wayland";
        return copy;
    }

    // waitpid returns 0 only while the child lives; its pid once it has ended, or -1 on later
    // calls, both count as not running.
    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // Sway picks its own socket name, hence the search by prefix. Of "wayland-test" and
    // "wayland-test.lock" only the first is returned, as a bare name that clients resolve against
    // XDG_RUNTIME_DIR.
    std::string find_socket() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime.root())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("wayland-") && !name.ends_with(".lock") && entry.is_socket())
                return name;
        }
        return "";
    }

    std::string sway_socket() const {
        if (m_kind != Kind::SWAY || !std::filesystem::exists(m_runtime.root()))
            return "";
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime.root())) {
            if (entry.path().filename().string().starts_with("sway-ipc."))
                return entry.path().string();
        }
        return "";
    }

    void exec_compositor() const {
        const std::string& dir = m_runtime.root();
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        // Its log says nothing the tests read.
        if (FILE* log = std::freopen((dir + "/log").c_str(), "w", stderr))
            (void)log;
        const std::string width = std::to_string(m_options.width);
        const std::string height = std::to_string(m_options.height);
        if (m_kind == Kind::MUTTER) {
            execlp("dbus-run-session", "dbus-run-session", "--", "mutter", "--headless",
                   "--wayland", "--wayland-display=wayland-test", "--virtual-monitor",
                   (width + "x" + height).c_str(), static_cast<char*>(nullptr));
            return;
        }
        if (m_kind == Kind::KWIN) {
            // Pictures, input and scripts without a user to ask; the scripts' print() in
            // the log.
            setenv("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1", 1);
            setenv("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1", 1);
            setenv("QT_LOGGING_RULES", "kwin_scripting.debug=true", 1);
            const std::string command = "echo \"$DBUS_SESSION_BUS_ADDRESS\" >'" + dir +
                                        "/bus' && exec '" + m_kwin +
                                        "' --virtual --xwayland --no-lockscreen --width " + width +
                                        " --height " + height + " --socket wayland-test";
            execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", command.c_str(),
                   static_cast<char*>(nullptr));
            return;
        }
        if (m_kind == Kind::WESTON) {
            execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-test",
                   ("--width=" + width).c_str(), ("--height=" + height).c_str(), "--idle-time=0",
                   static_cast<char*>(nullptr));
            return;
        }
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        const std::string config = dir + "/config";
        if (geteuid() == 0)
            execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sway",
                   "-c", config.c_str(), static_cast<char*>(nullptr));
        else
            execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    }

    Kind m_kind;
    Options m_options;
    TempTree m_runtime;
    std::string m_kwin;
    pid_t m_pid = 0;
    std::string m_socket;
    std::string m_x_display;
};
