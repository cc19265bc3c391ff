#pragma once

// A notification daemon of the test's own: dunst on the test's session bus and X display,
// with a configuration of its own in which nothing times out and every notification, also one
// replaced at once, is written to a log as it arrives. What it still shows at the end, and so
// what replaced what, comes from its history (`dunstctl history`, JSON).

#include "temp_tree.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class PrivateDunst {
public:
    static constexpr const char* DUNST = "/usr/bin/dunst";
    static constexpr const char* DUNSTCTL = "/usr/bin/dunstctl";

    // Why the tests cannot have the daemon here; empty when they can.
    static std::string missing_tool() {
        for (const char* tool : {DUNST, DUNSTCTL})
            if (!std::filesystem::exists(tool))
                return std::string(tool) + " is not installed (Debian package dunst)";
        return {};
    }

    struct Shown {
        std::string summary;
        std::string body;
        // When the daemon had it, on the system clock; logged ones only.
        std::chrono::system_clock::time_point arrived{};
    };

    explicit PrivateDunst(std::string bus_address) : m_bus(std::move(bus_address)) {
        m_dir.write("log.sh", "#!/bin/sh\nprintf '%s\\037%s\\037%s\\036' \"$2\" \"$3\" "
                              "\"$(date +%s%N)\" >> '" +
                                  m_dir.path("log") + "'\n");
        std::filesystem::permissions(m_dir.path("log.sh"), std::filesystem::perms(0755));
        m_dir.write("dunstrc", "[global]\n"
                               "    monitor = 0\n"
                               "    follow = none\n"
                               "    history_length = 100\n"
                               "    idle_threshold = 0\n"
                               "    show_indicators = no\n"
                               "[urgency_low]\n    timeout = 0\n"
                               "[urgency_normal]\n    timeout = 0\n"
                               "[urgency_critical]\n    timeout = 0\n"
                               "[logged]\n    summary = \"*\"\n    script = " +
                                   m_dir.path("log.sh") + "\n");
        m_dir.write("log", "");
    }
    ~PrivateDunst() { stop(); }
    PrivateDunst(const PrivateDunst&) = delete;
    PrivateDunst& operator=(const PrivateDunst&) = delete;

    // Starts it and waits until it answers on the bus.
    bool start() {
        const std::string config = m_dir.path("dunstrc");
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.c_str(), 1);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            execl(DUNST, DUNST, "-config", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (ctl("count displayed").find_first_of("0123456789") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGCONT);
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Holds the bus name but answers nothing until resumed.
    void pause() { kill(m_pid, SIGSTOP); }
    void resume() { kill(m_pid, SIGCONT); }

    // Every notification as it arrived, replaced ones too.
    std::vector<Shown> received() const {
        std::vector<Shown> out;
        const std::string log = m_dir.read("log");
        for (size_t start = 0; start < log.size();) {
            const size_t end = log.find('\036', start);
            if (end == std::string::npos)
                break;
            const std::string record = log.substr(start, end - start);
            const size_t split = record.find('\037');
            const size_t time = record.find('\037', split + 1);
            Shown shown{record.substr(0, split), record.substr(split + 1, time - split - 1)};
            if (time != std::string::npos)
                shown.arrived += std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::nanoseconds(std::atoll(record.c_str() + time + 1)));
            out.push_back(shown);
            start = end + 1;
        }
        return out;
    }

    // What it shows now, closed into its history, newest first: one per notification id.
    std::vector<Shown> history() const {
        ctl("close-all");
        const std::string json = ctl("history");
        std::vector<Shown> out;
        for (size_t at = 0; (at = json.find("\"body\" : {", at)) != std::string::npos;) {
            Shown shown;
            at = string_data(json, at, shown.body);
            const size_t summary = json.find("\"summary\" : {", at);
            if (summary == std::string::npos)
                break;
            at = string_data(json, summary, shown.summary);
            out.push_back(shown);
        }
        return out;
    }

    // The output of `dunstctl ARGS` on the test's bus.
    std::string ctl(const std::string& args) const {
        const std::string command =
            "DBUS_SESSION_BUS_ADDRESS='" + m_bus + "' " + DUNSTCTL + " " + args + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, got);
            pclose(pipe);
        }
        return out;
    }

private:
    // The JSON string of the member's "data" after `from`; returns where it ends.
    static size_t string_data(const std::string& json, size_t from, std::string& text) {
        size_t at = json.find("\"data\" : \"", from);
        if (at == std::string::npos)
            return json.size();
        for (at += 10; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\' && at + 1 < json.size()) {
                const char escaped = json[++at];
                text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                text += json[at];
            }
        }
        return at;
    }

    TempTree m_dir;
    const std::string m_bus;
    pid_t m_pid = -1;
};
