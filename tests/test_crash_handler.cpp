// Crashes a real child process that installed the crash handler, with stub
// zenity and xdg-open first on PATH, and checks the report and the hand-off.
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The name is fixed, so a later crash in the same directory meets the file of the earlier one;
// several tests below depend on that.
const char* const REPORT_NAME = "Vantorel_crash.txt";
// Guards against a hang only; a healthy run takes well under a second.
const auto HANG_BOUND = std::chrono::seconds(60);
const std::string ENGLISH_TITLE = "Vantorel - Can you describe when the error occurred?";

// Gives nullopt when the file can't be opened and an empty string when it exists but is empty, so
// a caller can tell "never written" from "written with nothing in it". Binary mode keeps the bytes
// as they are on disk.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stubs record their arguments NUL-separated.
std::optional<std::vector<std::string>> read_args(const std::string& path) {
    // A missing file means that the stub did not run; the tests use has_value() on this result as
    // the sign of whether the dialog or the mail link was opened.
    const auto text = read_file(path);
    if (!text)
        return std::nullopt;
    std::vector<std::string> args;
    std::string current;
    // An argument is stored when its NUL arrives, so "a", NUL, NUL gives two arguments, "a" and an
    // empty one. Text after the last NUL is dropped. Newlines inside an argument are kept, which a
    // line-based log could not do.
    for (char c : *text) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

// getline treats the newline as a terminator, so a text ending in one newline yields no extra
// empty line at the end. The index arithmetic in ReportHasItsLinesInOrder counts on this.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Compares whole elements, so a dialog option must match exactly, label text included, and must
// have arrived as a single argument.
bool has(const std::vector<std::string>& items, const std::string& wanted) {
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

// Only ASCII letters, digits and "_.-~/" stay as they are; every other byte is an
// upper-case escape.
std::string percent_encode(const std::string& text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a negative char, isalnum would be undefined and c >> 4 would
    // give a negative index. The two UTF-8 bytes of ü, C3 and BC, become %C3%BC.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("_.-~/", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// Turns each % and its two hex digits into one byte and leaves the rest alone. A + stays a +, so a
// link that wrote spaces that way would not decode to the expected text.
std::string percent_decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % with fewer than two characters behind it is copied literally. For "%41" the size is
        // 3 and i + 2 is 2, so the escape is decoded to A; for "%4" it is not.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Asks the interpreter for its own path, because the stub directories hold a symlink to it and
// need a concrete target. The command runs with the environment of the test process, not with
// m_env, whose PATH is the stub directory.
std::string real_python3() {
    // The static initialiser starts the interpreter once per test process; later fixtures reuse
    // the answer.
    static const std::string path = [] {
        std::string found;
        if (FILE* pipe = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r")) {
            char line[4096];
            if (std::fgets(line, sizeof line, pipe))
                found = line;
            pclose(pipe);
        }
        // fgets leaves the newline in the buffer, and with it the symlink would point at a name
        // that does not exist.
        while (!found.empty() && found.back() == '\n')
            found.pop_back();
        return found.empty() ? std::string("/usr/bin/python3") : found;
    }();
    return path;
}

// Writes the seconds in the layout of the report's Time line. gmtime_r applies no zone of its own,
// so a caller gets the local time of another zone by adding that zone's offset first.
std::string format_utc(time_t seconds) {
    struct tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Waits for one process, killing it if it outlives the bound.
std::optional<int> wait_bounded(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + HANG_BOUND;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the process still runs, which lets the loop look at the deadline
        // between polls. A plain waitpid would block for as long as the child hangs.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        // An error, such as a pid that is no child of this process or was already collected, gives
        // the same empty result as a timeout.
        if (done < 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // SIGKILL can't be caught, so this blocking wait ends, and it collects the zombie that
    // reap_descendants would otherwise meet.
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// The report script outlives the crashed child; as subreaper this process
// inherits it, so reaping every descendant means the script has finished.
bool reap_descendants() {
    const auto deadline = std::chrono::steady_clock::now() + HANG_BOUND;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waiting for -1 takes whichever child has ended and throws its status away. A process
        // whose status matters must therefore be collected by wait_bounded before this runs.
        const pid_t done = waitpid(-1, nullptr, WNOHANG);
        // ECHILD means that no children are left, running or ended. That is the only successful
        // way out of the loop.
        if (done < 0 && errno == ECHILD)
            return true;
        // The pause comes only when children exist but none has ended; after a successful reap the
        // next one is tried at once.
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Starts a program with exactly the given environment: nothing from the test process gets through
// unless it is in env. argv[0] must be a path, since execve does not search PATH.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    std::vector<std::string> env_text;
    // The strings are complete before pointers to them are taken below. Taking c_str() while this
    // vector still grows would leave dangling pointers, as a reallocation moves short strings to
    // new addresses.
    for (const auto& [name, value] : env)
        env_text.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // execve finds the end of both arrays by their null pointer.
    args.push_back(nullptr);
    for (const auto& entry : env_text)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(args[0], args.data(), envp.data());
        // Reached only if execve failed. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test process, and the code 127 then shows up
        // in expect_died_by as a normal exit.
        _exit(127);
    }
    return pid;
}

// The outcome of one run. status is a raw wait status, to be read with the WIF macros, and means
// something only when ended is true. before and after enclose the life of the child, so the time
// in the report has to fall between them.
struct Crash {
    int status = 0;
    bool ended = false;
    time_t before = 0;
    time_t after = 0;
};

// Builds a private world for each test: a temporary tree with home, log and runtime directories, a
// PATH of stubs, and m_env as the complete environment of the child. Tests change m_env or the
// directories and then call crash(), which returns only when the child and its descendants are
// finished or the bound has passed, so that files can be read without a race.
class CrashHandlerTest : public ::testing::Test {
protected:
    // Orphaned grandchildren are handed to the nearest subreaper instead of init. Without this,
    // reap_descendants would report ECHILD while the script was still writing. The setting lasts
    // for the whole process, so once per suite is enough.
    static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

    void SetUp() override {
        m_tree.mkdir("log");
        m_tree.mkdir("home");
        set_runtime_dir("run");
        install_stubs({"zenity", "xdg-open", "python3"});
        // HOME points into the tree, so programs started by the child do not touch the real home
        // directory.
        m_env["HOME"] = m_tree.path("home");
        m_env["LANG"] = "C";
        m_env["CRASH_STUB_LOG"] = m_tree.path("log");
        // Cancelling is the default, so a test that wants a description or a mail link must set
        // "accept" itself.
        m_env["CRASH_STUB_ANSWER"] = "cancel";
        // The sanitizer builds need their options in the child too.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                m_env[name] = value;
    }

    // Keeps m_runtime, the directory on disk and XDG_RUNTIME_DIR in step; report_path() follows
    // m_runtime. Tests that alter the variable in m_env directly have to read the report from its
    // other place themselves.
    void set_runtime_dir(const std::string& name) {
        m_runtime = m_tree.path(name);
        fs::create_directories(m_runtime);
        m_env["XDG_RUNTIME_DIR"] = m_runtime;
    }

    // A bin directory that holds only the named programs, so real ones never run.
    void install_stubs(const std::vector<std::string>& programs) {
        // Each call gets a fresh directory, bin-1 from SetUp and then bin-2 and so on, so a
        // program left out of a later call is truly absent and create_symlink never meets an
        // existing name.
        const std::string bin = m_tree.path("bin-" + std::to_string(++m_bin_count));
        fs::create_directories(bin);
        for (const auto& program : programs) {
            const std::string source = program == "python3"
                                           ? real_python3()
                                           : std::string(CRASH_STUBS_DIR) + "/" + program;
            fs::create_symlink(source, bin + "/" + program);
        }
        m_env["PATH"] = bin;
    }

    // Runs the crash child with the given way of crashing and waits in two steps. The child comes
    // first, by pid, to keep its status; the remaining descendants follow, so the report and the
    // stub logs are complete on return. A hang is recorded as a failure and leaves ended false.
    Crash crash(const std::string& how) {
        Crash result;
        result.before = time(nullptr);
        const pid_t pid = spawn({CRASH_CHILD_PATH, how}, m_env);
        const auto status = wait_bounded(pid);
        result.after = time(nullptr);
        EXPECT_TRUE(status.has_value()) << "the crashed child hung";
        EXPECT_TRUE(reap_descendants()) << "the report script hung";
        result.ended = status.has_value();
        result.status = status.value_or(0);
        return result;
    }

    // Demands a death by the signal itself, so a handler that reports and then calls exit fails
    // here. The ASSERT macros leave only this helper: the calling test goes on and makes its own
    // checks on the report.
    static void expect_died_by(const Crash& crash, int sig) {
        ASSERT_TRUE(crash.ended);
        ASSERT_TRUE(WIFSIGNALED(crash.status))
            << "exited normally with " << WEXITSTATUS(crash.status);
        EXPECT_EQ(WTERMSIG(crash.status), sig);
    }

    std::string report_path() const { return m_runtime + "/" + REPORT_NAME; }
    std::optional<std::string> report() const { return read_file(report_path()); }
    std::optional<std::vector<std::string>> zenity_args() const {
        return read_args(m_tree.path("log/zenity.args"));
    }
    std::optional<std::vector<std::string>> xdg_open_args() const {
        return read_args(m_tree.path("log/xdg-open.args"));
    }
    // Needed before each further crash in one test, since a log left by the previous run would
    // look like a dialog of the new one. fs::remove returns false for a missing file and does not
    // throw.
    void forget_stub_logs() const {
        fs::remove(m_tree.path("log/zenity.args"));
        fs::remove(m_tree.path("log/xdg-open.args"));
    }

    TempTree m_tree;
    std::string m_runtime;
    std::map<std::string, std::string> m_env;
    int m_bin_count = 0;
};

// Returns the first line with the prefix, or an empty string. Callers that strip "Time: " with
// substr(6) rely on a match, because substr throws when the position lies beyond the end.
std::string line_of(const std::string& report, const std::string& prefix) {
    for (const auto& line : split_lines(report))
        if (line.starts_with(prefix))
            return line;
    return "";
}

// Runs each way of crashing in turn and expects three things: the signal as cause of death, its
// name and number in the third line, and a dialog. thread_segv must give the same line as segv.
TEST_F(CrashHandlerTest, EachFatalSignalIsReportedAndEndsTheProcess) {
    struct Case {
        const char* how;
        int sig;
        const char* line;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "Signal: SIGSEGV (Segmentation fault) (11)"},
        {"abort", SIGABRT, "Signal: SIGABRT (Abort) (6)"},
        {"fpe", SIGFPE, "Signal: SIGFPE (Floating point exception) (8)"},
        {"bus", SIGBUS, "Signal: SIGBUS (Bus error) (7)"},
        {"ill", SIGILL, "Signal: SIGILL (Illegal instruction) (4)"},
        {"trap", SIGTRAP, "Signal: SIGTRAP (Trap \xe2\x80\x94 usually a fatal GLib/GTK error) (5)"},
        {"thread_segv", SIGSEGV, "Signal: SIGSEGV (Segmentation fault) (11)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        forget_stub_logs();
        // Removing the old report makes its presence afterwards proof that this crash wrote one.
        // segv and thread_segv expect identical lines, so a stale file could go unnoticed.
        fs::remove(report_path());
        const Crash result = crash(c.how);
        expect_died_by(result, c.sig);
        const auto text = report();
        ASSERT_TRUE(text.has_value());
        const auto lines = split_lines(*text);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.line);
        EXPECT_TRUE(zenity_args().has_value()) << "no dialog";
    }
}

// Checks the fixed layout line by line, with the desktop, session and snap variables present or
// absent. A variable that is not set is reported as "unknown", or as "no" for the snap.
TEST_F(CrashHandlerTest, ReportHasItsLinesInOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* desktop;
        const char* snap;
    };
    const Case cases[] = {
        {{}, "Desktop: unknown (unknown)", "Snap: no"},
        {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, "Desktop: GNOME (unknown)", "Snap: no"},
        {{{"XDG_SESSION_TYPE", "x11"}}, "Desktop: unknown (x11)", "Snap: no"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"SNAP_VERSION", "2.61"}},
         "Desktop: KDE (wayland)",
         "Snap: yes (v2.61)"},
    };
    // The child runs on the same kernel as the test, so uname here gives the values that the
    // report must contain.
    struct utsname system {};
    ASSERT_EQ(uname(&system), 0);
    const std::string system_line =
        std::string("System: ") + system.sysname + " " + system.release + " " + system.machine;
    const auto base_env = m_env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop + std::string(", ") + c.snap);
        // Starting again from the base keeps the variables of one case out of the next. insert
        // does not overwrite existing names, which is enough here because SetUp sets none of
        // these.
        m_env = base_env;
        m_env.insert(c.env.begin(), c.env.end());
        expect_died_by(crash("segv"), SIGSEGV);
        const auto text = report();
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->ends_with("\n\n=== End Report ===\n"));
        const auto lines = split_lines(*text);
        // Twelve is the smallest complete report: nine lines up to "Backtrace:", one frame, an
        // empty line and the end line. The check also keeps the unsigned subtraction below from
        // wrapping around.
        ASSERT_GE(lines.size(), 12u);
        EXPECT_EQ(lines[0], "=== Vantorel Crash Report ===");
        EXPECT_EQ(lines[1], std::string("Version: ") + VANTOREL_VERSION);
        EXPECT_EQ(lines[2], "Signal: SIGSEGV (Segmentation fault) (11)");
        EXPECT_TRUE(
            std::regex_match(lines[3], std::regex(R"(Time: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
            << lines[3];
        EXPECT_EQ(lines[4], system_line);
        EXPECT_EQ(lines[5], c.desktop);
        EXPECT_EQ(lines[6], c.snap);
        EXPECT_EQ(lines[7], "");
        EXPECT_EQ(lines[8], "Backtrace:");
        // The frames lie between the heading and the empty line before the end.
        const std::size_t frames = lines.size() - 2 - 9;
        EXPECT_GE(frames, 1u);
        EXPECT_LE(frames, 32u);
        bool names_the_child = false;
        for (std::size_t i = 9; i < 9 + frames; ++i) {
            EXPECT_TRUE(std::regex_search(lines[i], std::regex(R"(\[0x[0-9a-f]+\]$)"))) << lines[i];
            // One frame naming the child's binary is enough. It shows that the trace reaches the
            // crashed program and not just library code.
            names_the_child = names_the_child || lines[i].find("crash_child") != std::string::npos;
        }
        EXPECT_TRUE(names_the_child) << *text;
    }
}

// Runs the child in three zones and compares its local time with shifted UTC readings. The sign in
// a POSIX TZ string counts westwards: VAN-5:30 is 5.5 hours ahead of UTC, 5.5 * 3600 = 19800
// seconds, and VAN+8 is 28800 seconds behind.
TEST_F(CrashHandlerTest, TimeIsLocalTime) {
    struct Case {
        const char* tz;
        long offset;
    };
    const Case cases[] = {{"UTC0", 0}, {"VAN-5:30", 19800}, {"VAN+8", -28800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        m_env["TZ"] = c.tz;
        const Crash result = crash("abort");
        expect_died_by(result, SIGABRT);
        const auto text = report();
        ASSERT_TRUE(text.has_value());
        const std::string time = line_of(*text, "Time: ").substr(6);
        // The format sorts like the time, so the crash must lie between the two readings.
        EXPECT_GE(time, format_utc(result.before + c.offset));
        EXPECT_LE(time, format_utc(result.after + c.offset));
    }
}

// Covers the precedence of the variables: LANGUAGE wins over LANG, and so does LC_ALL. The list
// fr:de must give English, although German stands second in it.
TEST_F(CrashHandlerTest, DialogTextsFollowTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        bool german;
    };
    const Case cases[] = {
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}}, true},
        {{{"LANG", "C"}}, false},
        {{{"LANG", "de_DE.UTF-8"}}, true},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "de_AT.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:de"}}, false},
    };
    const auto base_env = m_env;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        m_env = base_env;
        // Assignment is needed here where insert would fail quietly: LANG is already "C" from
        // SetUp and has to be replaced.
        for (const auto& [name, value] : c.env)
            m_env[name] = value;
        forget_stub_logs();
        expect_died_by(crash("segv"), SIGSEGV);
        const auto args = zenity_args();
        ASSERT_TRUE(args.has_value());
        if (c.german) {
            EXPECT_TRUE(has(*args, "--title=Vantorel - Können Sie beschreiben, wann der Fehler "
                                   "aufgetreten ist?"));
            EXPECT_TRUE(has(*args, "--ok-label=Absturzbericht senden"));
            EXPECT_TRUE(has(*args, "--cancel-label=Nicht senden"));
        } else {
            EXPECT_TRUE(has(*args, "--title=" + ENGLISH_TITLE));
            EXPECT_TRUE(has(*args, "--ok-label=Send crash report"));
            EXPECT_TRUE(has(*args, "--cancel-label=Don't send"));
        }
        for (const char* fixed : {"--text-info", "--editable", "--width=500", "--height=250"})
            EXPECT_TRUE(has(*args, fixed)) << fixed;
    }
}

// Cancelling must leave a finished report that ends at its end line, with no description section
// and no mail link.
TEST_F(CrashHandlerTest, CancellingKeepsTheReportAndSendsNothing) {
    expect_died_by(crash("segv"), SIGSEGV);
    // Asserted first, because without a dialog the missing mail link at the end would prove
    // nothing.
    ASSERT_TRUE(zenity_args().has_value());
    const auto text = report();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->ends_with("\n=== End Report ===\n")) << *text;
    EXPECT_EQ(text->find("User description:"), std::string::npos);
    EXPECT_FALSE(xdg_open_args().has_value());
}

// Follows the typed text through the report file and into the mail link. The second runtime
// directory has a quote and spaces in its name, and its signal text is not pure ASCII, so both
// quoting and encoding are put to the test.
TEST_F(CrashHandlerTest, ConfirmingAppendsTheDescriptionAndMailsTheWholeReport) {
    struct Case {
        const char* runtime_dir;
        const char* how;
        const char* subject_signal;
    };
    const Case cases[] = {
        {"run", "segv", "SIGSEGV (Segmentation fault)"},
        {"Bob's runtime dir", "trap", "SIGTRAP (Trap \xe2\x80\x94 usually a fatal GLib/GTK error)"},
    };
    // Each piece can go wrong in its own way: & ? = split a link, %41 turns into A if decoded once
    // too often, + may become a space, and the quote, $( ) and backticks act in a shell.
    const std::string typed = "It died when I clicked the gear & typed ?a=b %41 +ü 'x' $(touch "
                              "injected) `touch injected`\nsecond line\n\n\n";
    // The same text without its three trailing newlines. The report then adds exactly one.
    const std::string kept = "It died when I clicked the gear & typed ?a=b %41 +ü 'x' $(touch "
                             "injected) `touch injected`\nsecond line";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime_dir);
        set_runtime_dir(c.runtime_dir);
        forget_stub_logs();
        m_env["CRASH_STUB_ANSWER"] = "accept";
        m_env["CRASH_STUB_TEXT"] = typed;
        const Crash result = crash(c.how);
        expect_died_by(result, c.how == std::string("segv") ? SIGSEGV : SIGTRAP);

        const auto text = report();
        ASSERT_TRUE(text.has_value());
        const std::string tail = "\n=== End Report ===\n\nUser description:\n" + kept + "\n";
        EXPECT_TRUE(text->ends_with(tail)) << *text;
        EXPECT_TRUE(text->starts_with("=== Vantorel Crash Report ===\n"));

        const auto args = xdg_open_args();
        ASSERT_TRUE(args.has_value());
        ASSERT_EQ(args->size(), 1u);
        const std::string& link = (*args)[0];
        const std::string head = std::string("mailto:") + VANTOREL_CRASH_MAIL + "?subject=";
        ASSERT_TRUE(link.starts_with(head)) << link;
        // The first "&body=" is the real separator, since an & or = coming from the text is
        // escaped in a correctly encoded link. The + 6 below is the length of this marker.
        const std::size_t body_at = link.find("&body=");
        ASSERT_NE(body_at, std::string::npos) << link;
        const std::string subject = link.substr(head.size(), body_at - head.size());
        const std::string body = link.substr(body_at + 6);
        // Decoding checks the content; comparing with percent_encode checks the exact form too,
        // such as upper-case digits and %20 for a space.
        EXPECT_EQ(percent_decode(body), *text);
        EXPECT_EQ(body, percent_encode(*text));
        const std::string time = line_of(*text, "Time: ").substr(6);
        const std::string expected_subject =
            std::string("Vantorel Crash: ") + c.subject_signal + " - " + time;
        EXPECT_EQ(percent_decode(subject), expected_subject);
        EXPECT_EQ(subject, percent_encode(expected_subject));
        // A shell that evaluated the typed text would have created this file in its working
        // directory; the two likely places are looked at.
        EXPECT_FALSE(fs::exists(m_runtime + "/injected"));
        EXPECT_FALSE(fs::exists(m_tree.path("home/injected")));
    }
}

// The program sets GDK_GL for the toolkit only: the dialog sees the user's environment.
TEST_F(CrashHandlerTest, TheDialogSeesTheUsersOwnToolkitVariables) {
    // nullopt leaves the variable out of the child's environment, for which the dialog stub has to
    // record "(unset)".
    const struct {
        std::optional<std::string> user_value;
        std::string seen;
    } cases[] = {{std::nullopt, "(unset)"}, {"legacy", "legacy"}};
    const auto base_env = m_env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        m_env = base_env;
        if (c.user_value)
            m_env["GDK_GL"] = *c.user_value;
        forget_stub_logs();
        expect_died_by(crash("segv"), SIGSEGV);
        // forget_stub_logs does not remove this file, but the two cases expect different contents,
        // so a leftover from the first would fail the comparison in the second.
        std::ifstream seen(m_tree.path("log") + "/zenity.gdk_gl");
        ASSERT_TRUE(seen.is_open()) << "the dialog did not run";
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seen), {}), c.seen);
    }
}

// The first report is made longer by a description, then a second crash with another signal is
// cancelled. Traces of the first signal, its description or a second heading would show that the
// file was appended to or only partly overwritten.
TEST_F(CrashHandlerTest, SecondCrashReplacesTheFirstReport) {
    m_env["CRASH_STUB_ANSWER"] = "accept";
    m_env["CRASH_STUB_TEXT"] = "first crash";
    expect_died_by(crash("abort"), SIGABRT);
    ASSERT_NE(report().value_or("").find("first crash"), std::string::npos);

    m_env["CRASH_STUB_ANSWER"] = "cancel";
    expect_died_by(crash("fpe"), SIGFPE);
    const auto text = report();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(line_of(*text, "Signal: "), "Signal: SIGFPE (Floating point exception) (8)");
    EXPECT_EQ(text->find("SIGABRT"), std::string::npos);
    EXPECT_EQ(text->find("first crash"), std::string::npos);
    // The search starts at offset 1 to pass over the heading at the very start.
    EXPECT_EQ(text->find("=== Vantorel Crash Report ===", 1), std::string::npos);
}

// Checks the mode and the replacement together: with no file before, and with an older one that
// others could read. Overwriting the content alone would leave the old 0644 in place.
TEST_F(CrashHandlerTest, ReportFileIsPrivateAndReplacesAnOwnOlderFile) {
    struct Case {
        const char* name;
        std::optional<fs::perms> old_mode;
    };
    const Case cases[] = {{"new file", std::nullopt}, {"older readable file", fs::perms(0644)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(report_path());
        if (c.old_mode) {
            // TempTree::write is given a path relative to its root, here run/ and the report name.
            // The 20000 characters and the old description would remain as a tail if the file were
            // overwritten without being cut, and the ends_with check would fail.
            m_tree.write(fs::relative(report_path(), m_tree.root()).string(),
                         std::string(20000, 'x') + "\nUser description:\nold\n");
            fs::permissions(report_path(), *c.old_mode);
        }
        expect_died_by(crash("segv"), SIGSEGV);
        const auto text = report();
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->starts_with("=== Vantorel Crash Report ===\n"));
        EXPECT_TRUE(text->ends_with("\n=== End Report ===\n"));
        struct stat info {};
        ASSERT_EQ(stat(report_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// Puts something other than a plain file of the user's own at the report's name, and expects the
// crash to leave it as it was: same type, same content, victim unchanged and no dialog. The
// process must still die by its signal.
TEST_F(CrashHandlerTest, PlantedNamesAreNotWritten) {
    const std::string victim = m_tree.path("victim");
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture and get both paths as arguments.
        void (*plant)(const std::string& report, const std::string& victim);
        bool root_only;
    };
    const Case cases[] = {
        {"link to a file",
         [](const std::string& report, const std::string& victim) {
             fs::create_symlink(victim, report);
         },
         false},
        {"dangling link",
         [](const std::string& report, const std::string& victim) {
             fs::remove(victim);
             fs::create_symlink(victim, report);
         },
         false},
        {"hard link",
         [](const std::string& report, const std::string& victim) {
             fs::create_hard_link(victim, report);
         },
         false},
        {"fifo",
         [](const std::string& report, const std::string&) { mkfifo(report.c_str(), 0600); },
         false},
        {"directory",
         [](const std::string& report, const std::string&) { fs::create_directory(report); },
         false},
        {"another user's file",
         [](const std::string& report, const std::string&) {
             std::ofstream(report) << "not yours\n";
             EXPECT_EQ(chown(report.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root_only && geteuid() != 0)
            continue;
        // The previous case may have left a directory, hence remove_all. It removes a symlink
        // itself and does not follow it to the victim.
        fs::remove_all(report_path());
        // Written anew for each case, because the dangling-link case deletes it.
        m_tree.write("victim", "precious\n");
        c.plant(report_path(), victim);
        // symlink_status looks at the name itself. Plain status would follow the link and report
        // the type of the victim instead.
        const auto planted_status = fs::symlink_status(report_path());
        // Reading a fifo would block the test itself.
        const auto planted_content = planted_status.type() == fs::file_type::regular
                                         ? read_file(report_path())
                                         : std::nullopt;
        forget_stub_logs();

        expect_died_by(crash("segv"), SIGSEGV);
        // In the dangling case the victim must stay missing: opening the link with permission to
        // create would have made the file at its target.
        EXPECT_EQ(read_file(victim).value_or("<missing>"),
                  c.name == std::string("dangling link") ? "<missing>" : "precious\n");
        EXPECT_EQ(fs::symlink_status(report_path()).type(), planted_status.type());
        if (planted_status.type() == fs::file_type::regular) {
            EXPECT_EQ(read_file(report_path()), planted_content);
        }
        EXPECT_FALSE(zenity_args().has_value()) << "a dialog opened";
    }
}

// A runtime directory that can't hold the file must not send the report elsewhere in the form of a
// dialog, and must not keep the process from dying by its signal.
TEST_F(CrashHandlerTest, UnusableRuntimeDirectoryMeansNoReportAndNoDialog) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& dir);
        bool needs_permissions;
    };
    const Case cases[] = {
        {"missing", [](const std::string& dir) { fs::remove_all(dir); }, false},
        {"a regular file",
         [](const std::string& dir) {
             fs::remove_all(dir);
             std::ofstream(dir) << "file\n";
         },
         false},
        {"read-only", [](const std::string& dir) { fs::permissions(dir, fs::perms(0500)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner of every file ignores permissions.
        if (c.needs_permissions && geteuid() == 0)
            continue;
        // Each case has its own directory, so what one does to its directory can't affect the
        // next.
        set_runtime_dir(std::string("run-") + c.name);
        c.prepare(m_runtime);
        forget_stub_logs();
        expect_died_by(crash("segv"), SIGSEGV);
        // exists() also returns false without throwing when the parent is a regular file, as in
        // the second case.
        EXPECT_FALSE(fs::exists(report_path()));
        EXPECT_FALSE(zenity_args().has_value());
        std::error_code ignored;
        // Gives the owner write permission back so that the tree can be deleted. In the first case
        // the directory is gone, and the error_code overload keeps that from throwing.
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

// Treats an unset and an empty XDG_RUNTIME_DIR alike. This path lies outside the temporary tree,
// so the test removes the file before and after each run.
TEST_F(CrashHandlerTest, WithoutARuntimeDirectoryTheReportGoesToTmp) {
    const std::string report = std::string("/tmp/") + REPORT_NAME;
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        std::error_code error;
        fs::remove(report, error);
        // symlink_status makes a dangling link count as present too. A name that could not be
        // removed would block the report, so the test is skipped and does not fail.
        if (fs::exists(fs::symlink_status(report)))
            GTEST_SKIP() << report << " belongs to someone else";
        if (value)
            m_env["XDG_RUNTIME_DIR"] = *value;
        else
            m_env.erase("XDG_RUNTIME_DIR");
        expect_died_by(crash("abort"), SIGABRT);
        const auto text = read_file(report);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(line_of(*text, "Signal: "), "Signal: SIGABRT (Abort) (6)");
        fs::remove(report, error);
    }
}

// Leaves out one helper at a time. Without zenity there is a report but no description or link;
// without python3 the description is kept and the link has an empty subject and body; without
// xdg-open the description is kept and no link is recorded.
TEST_F(CrashHandlerTest, MissingHelperProgramsAreHandledQuietly) {
    struct Case {
        std::vector<std::string> programs;
        bool description;
        std::optional<std::string> link;
    };
    const std::string empty_link = std::string("mailto:") + VANTOREL_CRASH_MAIL + "?subject=&body=";
    const Case cases[] = {
        {{"xdg-open", "python3"}, false, std::nullopt},
        {{"zenity", "xdg-open"}, true, empty_link},
        {{"zenity", "python3"}, true, std::nullopt},
    };
    m_env["CRASH_STUB_ANSWER"] = "accept";
    m_env["CRASH_STUB_TEXT"] = "described";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.programs));
        install_stubs(c.programs);
        forget_stub_logs();
        expect_died_by(crash("segv"), SIGSEGV);
        const auto text = report();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->ends_with("\nUser description:\ndescribed\n"), c.description) << *text;
        const auto args = xdg_open_args();
        EXPECT_EQ(args.has_value(), c.link.has_value());
        if (args && c.link) {
            // Comparing the whole vector also checks that the link was the single argument.
            EXPECT_EQ(*args, std::vector<std::string>{*c.link});
        }
    }
}

// The SigCgt mask of /proc/<pid>/status has bit n-1 set when signal n is caught.
bool catches_crash_signals(pid_t pid) {
    // If the process is gone, the file can't be opened, the loop does not run and the result is
    // false.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("SigCgt:"))
            continue;
        // The 7 skips "SigCgt:", and stoull skips the whitespace before the hex digits. SIGSEGV is
        // 11, so its bit is 1 << 10 = 0x400; on x86 and ARM the six signals together are 0x4f8.
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL, SIGTRAP})
            if (!(mask & (1ull << (sig - 1))))
                return false;
        return true;
    }
    return false;
}

// Does with the real program what the other tests do with the small child. It waits for the
// handlers to be installed, gives the program two more seconds, sends SIGSEGV from outside and
// expects the usual report and dialog.
TEST_F(CrashHandlerTest, RunningProgramKilledBySegvLeavesAReport) {
    const char* display = std::getenv("DISPLAY");
    const std::string program = std::string(VANTOREL_BINARY_DIR) + "/vantorel";
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << program << " is not built";
    m_env["DISPLAY"] = display;
    // HOME is a temporary directory here, so the X authority file would not be found at its
    // default place there.
    if (const char* value = std::getenv("XAUTHORITY"))
        m_env["XAUTHORITY"] = value;
    // No session bus: on a shared one another test's program could own the application id,
    // and this start would only raise that window and end. A bus daemon of the test's own
    // would be a child that the reaping below waits for.
    const TempTree no_bus;
    // Nothing is created under this name, so a connection attempt fails at once.
    m_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + no_bus.path("none");
    // Keeps GTK from loading its accessibility bridge, which would look for a bus of its own.
    m_env["NO_AT_BRIDGE"] = "1";

    const pid_t pid = spawn({program}, m_env);
    const auto deadline = std::chrono::steady_clock::now() + HANG_BOUND;
    int status = 0;
    bool exited = false;
    while (!catches_crash_signals(pid) && std::chrono::steady_clock::now() < deadline) {
        // This call collects the process if it has ended, after which the pid must no longer be
        // signalled or waited for; exited records that.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(exited) << "vantorel ended early with status " << status;
    // Let it reach its main loop, as a running program would be.
    for (int i = 0; i < 200 && !exited; ++i) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(exited) << "vantorel ended early with status " << status;
    ASSERT_TRUE(catches_crash_signals(pid)) << "the crash handler is not installed";

    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    Crash result;
    // As in crash(), the program is collected by pid first, since reap_descendants would discard
    // its status.
    const auto waited = wait_bounded(pid);
    EXPECT_TRUE(reap_descendants());
    ASSERT_TRUE(waited.has_value()) << "vantorel hung after SIGSEGV";
    result.ended = true;
    result.status = *waited;
    expect_died_by(result, SIGSEGV);
    const auto text = report();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(line_of(*text, "Signal: "), "Signal: SIGSEGV (Segmentation fault) (11)");
    EXPECT_TRUE(zenity_args().has_value());
}

} // namespace
