#pragma once

// An XSETTINGS daemon (xsettingsd) on the display in DISPLAY, serving the text resolution
// that GNOME's text scaling sets, for a test's own X server only: on a shared one it would
// change every other test's texts.

#include "app_fixture.h"
#include "temp_tree.h"

#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XSettingsDaemon {
public:
    // `xft_dpi` in 1024ths of a dot per inch, as Xft/DPI carries it.
    explicit XSettingsDaemon(int xft_dpi) : m_xft_dpi(xft_dpi) {
        m_config.write("xsettingsd.conf", "Xft/DPI " + std::to_string(xft_dpi) + "\n");
        const std::string config = m_config.path("xsettingsd.conf");
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("xsettingsd", "xsettingsd", "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~XSettingsDaemon() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    XSettingsDaemon(const XSettingsDaemon&) = delete;
    XSettingsDaemon& operator=(const XSettingsDaemon&) = delete;

    static bool installed() {
        gchar* path = g_find_program_in_path("xsettingsd");
        g_free(path);
        return path != nullptr;
    }

    // Until the toolkit has taken the value; false if it has not within a generous deadline.
    bool served() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int now = 0;
            g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &now, nullptr);
            if (now == m_xft_dpi)
                return true;
            fixture::pump_events();
        }
        return false;
    }

private:
    int m_xft_dpi;
    TempTree m_config;
    pid_t m_pid = -1;
};
