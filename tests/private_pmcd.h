#pragma once

// A Performance Co-Pilot daemon of the test's own: pmcd on a free loopback port with its own
// configuration, namespace, socket and logs in a temporary directory, and the Linux agent
// reading a fixture machine's /proc and /sys (LINUX_STATSPATH) in place of the real ones.
// Ordinary commands only: no system service is asked for anything.

#include "loopback_port.h"
#include "temp_tree.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class PrivatePmcd {
public:
    static constexpr const char* PMCD = "/usr/lib/pcp/bin/pmcd";
    static constexpr const char* PMNSMERGE = "/usr/lib/pcp/bin/pmnsmerge";
    static constexpr const char* PMDALINUX = "/var/lib/pcp/pmdas/linux/pmdalinux";
    static constexpr const char* LINUX_PMNS = "/var/lib/pcp/pmns/root_linux";

    // Why the tests cannot have a pmcd here; empty when they can.
    static std::string missing_tool() {
        for (const char* tool : {PMCD, PMNSMERGE, PMDALINUX, LINUX_PMNS})
            if (!std::filesystem::exists(tool))
                return std::string(tool) + " is not installed (Debian package pcp)";
        return {};
    }

    // machine_root: the fixture machine the agent serves. access: the [access] section's
    // rules; by default this host only.
    explicit PrivatePmcd(std::string machine_root,
                         std::string access = "allow hosts localhost : all;\ndisallow * : all;\n")
        : m_machine_root(std::move(machine_root)), m_access(std::move(access)) {}
    ~PrivatePmcd() { kill_now(); }
    PrivatePmcd(const PrivatePmcd&) = delete;
    PrivatePmcd& operator=(const PrivatePmcd&) = delete;

    static constexpr const char* SASLPASSWD = "/usr/sbin/saslpasswd2";

    // Why a pmcd that demands a login cannot be had here; empty when it can.
    static std::string missing_login_tool() {
        const std::string missing = missing_tool();
        if (!missing.empty())
            return missing;
        return std::filesystem::exists(SASLPASSWD)
                   ? std::string{}
                   : std::string(SASLPASSWD) + " is not installed (Debian package sasl2-bin)";
    }

    // Before start(): every client logs in (pmcd -S) with the SCRAM or the plain mechanism,
    // as the user running the test (pmcd takes only users the system knows), with a password
    // of its own SASL database.
    void require_login(std::string password) {
        m_login_user = user_name();
        m_login_password = std::move(password);
    }
    const std::string& login_user() const { return m_login_user; }

    // Starts it and waits until it accepts connections; false when it does not come up
    // (the reason in reason()).
    bool start() {
        if (!m_prepared && !prepare())
            return false;
        // A restart keeps its port, so that clients find it again.
        const bool again = m_port != 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (m_port == 0)
                m_port = loopback::free_port();
            launch();
            if (wait_until_listening())
                return true;
            kill_now();
            if (again)
                break;
            // Someone took the port meanwhile: another one.
            m_port = 0;
        }
        m_reason = "pmcd did not start; its log:\n" + m_dir.read("pmcd.log");
        return false;
    }

    // The host string that reaches it.
    std::string host() const { return "localhost:" + std::to_string(m_port); }
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    const std::string& reason() const { return m_reason; }

    // The user running the test, as the daemons are told to stay.
    static std::string user_name() {
        const passwd* user = getpwuid(geteuid());
        return user ? user->pw_name : "root";
    }

    // Ends it at once, agent and all, as a crash would.
    void kill_now() {
        if (m_pid <= 0)
            return;
        // pmcd runs in a process group of its own, with its agent.
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGCONT);
        waitpid(m_pid, nullptr, 0);
        wait_for_group_gone(m_pid);
        m_pid = -1;
        // A killed pmcd leaves its socket behind, and a new one would not bind it.
        std::error_code ignored;
        std::filesystem::remove(m_dir.path("pmcd.socket"), ignored);
    }
    // Stopped and continued, as a machine that hangs; only while it runs (-1 would be
    // every process).
    void pause() {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    void resume() {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }

private:
    bool prepare() {
        m_reason = missing_tool();
        if (!m_reason.empty())
            return false;
        // The agent outlives a killed pmcd for a moment; it is reaped here, not left a zombie.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        const std::string dir = m_dir.root();
        // The namespace of the Linux agent's metrics; pmcd reads no system one then.
        const std::string merge = std::string(PMNSMERGE) + " -a " + LINUX_PMNS + " " + dir +
                                  "/pmns >" + dir + "/pmnsmerge.log 2>&1";
        if (std::system(merge.c_str()) != 0) {
            m_reason = "pmnsmerge failed: " + m_dir.read("pmnsmerge.log");
            return false;
        }
        // As root (CI) the agent must be told to stay root; elsewhere it runs as the user.
        const std::string name = user_name();
        m_dir.write("pmcd.conf", std::string("linux 60 pipe binary ") + PMDALINUX + " -d 60 -U " +
                                     name + " -l " + dir + "/linux.log\n" + "[access]\n" +
                                     m_access);
        if (!m_login_user.empty() && !prepare_login())
            return false;
        m_prepared = true;
        return true;
    }

    // The SASL library's configuration for pmcd (SASL_CONF_PATH) and its user database.
    bool prepare_login() {
        m_reason = missing_login_tool();
        if (!m_reason.empty())
            return false;
        const std::string dir = m_dir.root();
        std::filesystem::create_directories(dir + "/sasl");
        m_dir.write("sasl/pmcd.conf",
                    "mech_list: scram-sha-256 plain\nsasldb_path: " + dir + "/passwd.db\n");
        const std::string command = std::string(SASLPASSWD) + " -p -c -a pmcd -f " + dir +
                                    "/passwd.db " + m_login_user + " 2>" + dir + "/sasl.log";
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) {
            m_reason = "saslpasswd2 did not start";
            return false;
        }
        std::fputs(m_login_password.c_str(), pipe);
        if (pclose(pipe) != 0) {
            m_reason = "saslpasswd2 failed: " + m_dir.read("sasl.log");
            return false;
        }
        return true;
    }

    void launch() {
        const std::string dir = m_dir.root();
        const std::string port = std::to_string(m_port);
        m_pid = fork();
        if (m_pid != 0) {
            // Also here, so that no signal to the group can come before the child's own call.
            setpgid(m_pid, m_pid);
            return;
        }
        // A test that crashes or is aborted leaves no daemon behind; its agent ends with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("PMCD_LOCAL", "1", 1);
        // Without it pmcd asks the system's root agent to start its agents.
        setenv("PMCD_ROOT_AGENT", "0", 1);
        setenv("PMNS_DEFAULT", (dir + "/pmns").c_str(), 1);
        setenv("PCP_RUN_DIR", dir.c_str(), 1);
        setenv("LINUX_STATSPATH", m_machine_root.c_str(), 1);
        setenv("SASL_CONF_PATH", (dir + "/sasl").c_str(), 1);
        setpgid(0, 0);
        const std::string conf = dir + "/pmcd.conf";
        const std::string socket_path = dir + "/pmcd.socket";
        const std::string log = dir + "/pmcd.log";
        std::vector<const char*> args = {PMCD,         "-f",         "-A",
                                         "-p",         port.c_str(), "-c",
                                         conf.c_str(), "-s",         socket_path.c_str(),
                                         "-l",         log.c_str()};
        if (!m_login_user.empty())
            args.push_back("-S");
        args.push_back(nullptr);
        execv(PMCD, const_cast<char* const*>(args.data()));
        _exit(127);
    }

    bool wait_until_listening() const { return loopback::wait_until_listening(m_pid, m_port); }

    static void wait_for_group_gone(pid_t group) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            // The agent, orphaned, came to this process (see prepare()) and is reaped here.
            while (waitpid(-group, nullptr, WNOHANG) > 0) {
            }
            if (::kill(-group, 0) != 0)
                return;
            std::this_thread::sleep_for(10ms);
        }
    }

    TempTree m_dir;
    const std::string m_machine_root;
    const std::string m_access;
    std::string m_login_user;
    std::string m_login_password;
    bool m_prepared = false;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_reason;
};
