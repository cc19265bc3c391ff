#pragma once

// A session bus of the test's own: a dbus-daemon with no service files, so nothing real can
// be activated on it and no program of another test owns a name on it.

#include "child_output.h"
#include "temp_tree.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateBus {
public:
    // Starts the daemon; address() stays empty if it did not come up.
    PrivateBus() {
        m_dir.write("bus.conf", "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus "
                                "Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                "busconfig.dtd\">\n"
                                "<busconfig>\n"
                                "  <type>session</type>\n"
                                "  <listen>unix:dir=" +
                                    m_dir.root() +
                                    "</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n"
                                    "  <policy context=\"default\">\n"
                                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                    "    <allow eavesdrop=\"true\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n");
        const std::string config = "--config-file=" + m_dir.path("bus.conf");
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid < 0)
            return;
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            // It complains that it may not raise its file limit, which is of no concern here.
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--print-address", "--nofork",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_address = read_first_line(out[0], std::chrono::seconds(10));
        close(out[0]);
    }

    ~PrivateBus() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return m_address; }

private:
    TempTree m_dir;
    pid_t m_pid = -1;
    std::string m_address;
};
