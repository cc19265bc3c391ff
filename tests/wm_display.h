#pragma once

// A private X server (Xvfb, 1920 x 1080) with the openbox window manager on it, for the
// tests whose windows must be placed as on a desktop. It replaces DISPLAY for the whole
// test program before the toolkit opens it, so the other test programs on the shared
// display see no window manager.

#include "child_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <sys/prctl.h>

// Last: Xlib defines macros such as None that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

class WmDisplay : public ::testing::Environment {
public:
    static constexpr int WIDTH = 1920;
    static constexpr int HEIGHT = 1080;

    // Why the display could not be set up; empty when it is ready.
    static const std::string& failure() { return s_failure; }

    void SetUp() override {
        s_failure = start();
        if (!s_failure.empty())
            std::fprintf(stderr, "wm_display: %s\n", s_failure.c_str());
    }
    void TearDown() override {
        stop(m_wm);
        stop(m_server);
    }

private:
    static inline std::string s_failure = "not started";

    std::string start() {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe";
        m_server = fork();
        if (m_server == 0) {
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
        if (m_server < 0) {
            close(fds[0]);
            return "no fork";
        }
        // The server writes its display number once it accepts clients.
        const std::string number = read_first_line(fds[0], std::chrono::seconds(10));
        close(fds[0]);
        if (number.empty())
            return "Xvfb did not start";
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");

        m_wm = fork();
        if (m_wm == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_wm < 0)
            return "no fork";
        return wait_for_manager(display) ? "" : "openbox did not start";
    }

    // A window manager announces itself in _NET_SUPPORTING_WM_CHECK on the root window.
    bool wait_for_manager(const std::string& name) {
        Display* display = XOpenDisplay(name.c_str());
        if (!display)
            return false;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        bool ready = false;
        for (int i = 0; i < 200 && !ready; ++i) {
            int status = 0;
            if (waitpid(m_wm, &status, WNOHANG) == m_wm) {
                m_wm = 0;
                break;
            }
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long rest = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                   XA_WINDOW, &type, &format, &count, &rest, &data) == Success &&
                data) {
                ready = count == 1;
                XFree(data);
            }
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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

    pid_t m_server = 0;
    pid_t m_wm = 0;
};
