#pragma once

// A private X server (Xvfb, 1920 x 1080) with the openbox window manager on it, for the
// tests whose windows must be placed as on a desktop. It replaces DISPLAY for the whole
// test program before the toolkit opens it, so the other test programs on the shared
// display see no window manager.

#include "child_output.h"
#include "fresh_x_server.h"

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
    static constexpr int WIDTH = fresh_x_server::WIDTH;
    static constexpr int HEIGHT = fresh_x_server::HEIGHT;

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
        const std::string display = fresh_x_server::start(m_server);
        if (m_server < 0)
            return "no fork";
        if (display.empty())
            return "Xvfb did not start";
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
