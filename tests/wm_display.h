#pragma once

// A private X server (Xvfb, 1920 x 1080) with a window manager on it, openbox or Xfce's
// xfwm4, for the tests whose windows must be placed and focused as on a desktop. WmDisplay
// puts one in DISPLAY for the whole test program before the toolkit opens it, so the other
// test programs on the shared display see no window manager; a test that runs the real
// program starts a WmServer of its own.

#include "child_output.h"
#include "fresh_x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <sys/prctl.h>

// Last: Xlib defines macros such as None that clash with other headers.
#include "x_property.h"

class WmServer {
public:
    static constexpr int WIDTH = fresh_x_server::WIDTH;
    static constexpr int HEIGHT = fresh_x_server::HEIGHT;
    enum class Manager { OPENBOX, XFWM4 };
    using EnvChange = std::pair<std::string, std::optional<std::string>>;

    static const char* name(Manager manager) {
        return manager == Manager::OPENBOX ? "openbox" : "xfwm4";
    }

    // Why the server or the manager cannot be run here; empty when they can.
    static std::string missing(Manager manager) {
        for (const char* program : {"Xvfb", name(manager)}) {
            if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) !=
                0)
                return std::string(program) + " is not installed";
        }
        return "";
    }

    // Starts both; the manager runs with `env` changed (its home, its session bus).
    explicit WmServer(Manager manager, const std::vector<EnvChange>& env = {}) {
        m_failure = start(manager, env);
    }
    ~WmServer() {
        stop(m_wm);
        stop(m_server);
    }
    WmServer(const WmServer&) = delete;
    WmServer& operator=(const WmServer&) = delete;

    // Why the display could not be set up; empty when it is ready.
    const std::string& failure() const { return m_failure; }
    // Its name, as DISPLAY takes it.
    const std::string& display() const { return m_display; }

private:
    std::string start(Manager manager, const std::vector<EnvChange>& env) {
        m_display = fresh_x_server::start(m_server);
        if (m_display.empty())
            return "Xvfb did not start";

        m_wm = fork();
        if (m_wm == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DISPLAY", m_display.c_str(), 1);
            for (const EnvChange& change : env) {
                if (change.second)
                    setenv(change.first.c_str(), change.second->c_str(), 1);
                else
                    unsetenv(change.first.c_str());
            }
            if (manager == Manager::OPENBOX)
                execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            else
                execlp("xfwm4", "xfwm4", "--sm-client-disable", "--compositor=off",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_wm < 0)
            return "no fork";
        return wait_for_manager() ? "" : std::string(name(manager)) + " did not start";
    }

    // A window manager announces itself in _NET_SUPPORTING_WM_CHECK on the root window while
    // it starts; it has started once it gives a new window the keyboard (openbox leaves those
    // mapped while it starts without).
    bool wait_for_manager() {
        Display* display = XOpenDisplay(m_display.c_str());
        if (!display)
            return false;
        const Window root = DefaultRootWindow(display);
        Window probe = 0;
        bool ready = false;
        for (int i = 0; i < 200 && !ready; ++i) {
            int status = 0;
            if (waitpid(m_wm, &status, WNOHANG) == m_wm) {
                m_wm = 0;
                break;
            }
            if (!probe &&
                x_property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() == 1) {
                probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
                XMapWindow(display, probe);
                XSync(display, False);
            }
            const std::vector<unsigned long> active =
                x_property(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
            ready = probe && !active.empty() && active[0] == probe;
            // One mapped while it was starting is never given the keyboard: a new one is.
            if (!ready && probe && i % 20 == 19) {
                XDestroyWindow(display, probe);
                probe = 0;
            }
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (probe)
            XDestroyWindow(display, probe);
        XCloseDisplay(display);
        return ready;
    }

    static void stop(pid_t& pid) {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
    }

    std::string m_failure;
    std::string m_display;
    pid_t m_server = 0;
    pid_t m_wm = 0;
};

class WmDisplay : public ::testing::Environment {
public:
    static constexpr int WIDTH = WmServer::WIDTH;
    static constexpr int HEIGHT = WmServer::HEIGHT;

    // Why the display could not be set up; empty when it is ready.
    static const std::string& failure() { return s_failure; }

    void SetUp() override {
        m_server = std::make_unique<WmServer>(WmServer::Manager::OPENBOX);
        s_failure = m_server->failure();
        if (!s_failure.empty()) {
            std::fprintf(stderr, "wm_display: %s\n", s_failure.c_str());
            return;
        }
        setenv("DISPLAY", m_server->display().c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { m_server.reset(); }

private:
    static inline std::string s_failure = "not started";
    std::unique_ptr<WmServer> m_server;
};
