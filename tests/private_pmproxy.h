#pragma once

// A PCP proxy of the test's own: pmproxy on a free loopback port, in the foreground, with
// its socket, run directory and log in a temporary directory, passing clients on to the
// pmcd they name. Ordinary commands only: no system service is asked for anything.

#include "private_pmcd.h"

class PrivatePmproxy {
public:
    static constexpr const char* PMPROXY = "/usr/lib/pcp/bin/pmproxy";

    static std::string missing_tool() {
        return std::filesystem::exists(PMPROXY)
                   ? std::string{}
                   : std::string(PMPROXY) + " is not installed (Debian package pcp)";
    }

    PrivatePmproxy() = default;
    ~PrivatePmproxy() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    PrivatePmproxy(const PrivatePmproxy&) = delete;
    PrivatePmproxy& operator=(const PrivatePmproxy&) = delete;

    // Starts it and waits until it accepts connections; false when it does not come up.
    bool start() {
        m_reason = missing_tool();
        if (!m_reason.empty())
            return false;
        m_port = loopback::free_port();
        const std::string dir = m_dir.root();
        const std::string port = std::to_string(m_port);
        const std::string user = PrivatePmcd::user_name();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("PCP_RUN_DIR", dir.c_str(), 1);
            const std::string socket_path = dir + "/pmproxy.socket";
            const std::string log = dir + "/pmproxy.log";
            // Deprecated mode: the PCP protocol alone, without the REST services.
            execl(PMPROXY, PMPROXY, "-f", "-A", "-d", "-i", "127.0.0.1", "-p", port.c_str(), "-s",
                  socket_path.c_str(), "-l", log.c_str(), "-U", user.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (wait_until_listening())
            return true;
        m_reason = "pmproxy did not start; its log:\n" + m_dir.read("pmproxy.log");
        return false;
    }

    int port() const { return m_port; }
    const std::string& reason() const { return m_reason; }

private:
    bool wait_until_listening() const { return loopback::wait_until_listening(m_pid, m_port); }

    TempTree m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_reason;
};
