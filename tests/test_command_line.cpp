/*
 * Checks the command line at two levels. The first tests call command_line::parse in this process
 * with a hand-built argv and compare its status, its output and what it leaves in argc or Options.
 * The ProgramCommandLine tests start the built program instead, with its output sent to files, and
 * judge it by its exit code, that text and the window it opens. They share a fixture that gives
 * each test an empty home and a session bus, and that skips them where no display or no program is
 * found.
 */
#include "app/command_line.h"
#include "private_bus.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros such as None clash with other headers.
#include "program_runner.h"
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// VANTOREL_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
// The newline belongs to the value because the first test compares the whole of stdout with it.
const std::string VERSION_LINE = "Vantorel " VANTOREL_VERSION "\n";

// What one call of parse() left behind. argc is the count after the call, so it shows which
// arguments were taken out.
struct Parsed {
    int status;
    int argc;
    std::string out;
    std::string err;
};

// Takes the strings by value because argv points into them: they must be writable and live until
// the parser returns. {"--display=:42", "--class=Probe"} goes in with argc 3 and is expected back
// with argc 1.
Parsed parse(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("vantorel")};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // Ends the array as main's argv ends, with a null pointer that argc leaves out: one argument
    // makes three pointers and an argc of 2.
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    char** argv_ptr = argv.data();
    // GoogleTest allows one capture of a stream at a time, so both must be collected before the
    // next call of this helper.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = command_line::parse(argc, argv_ptr);
    const std::string out = testing::internal::GetCapturedStdout();
    return {status, argc, out, testing::internal::GetCapturedStderr()};
}

TEST(CommandLine, OptionsDecideWhetherTheProgramStarts) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err_start; // the rest is the usage
    } cases[] = {
        {{}, command_line::START, "", ""},
        {{"--version"}, 0, VERSION_LINE, ""},
        // The toolkit takes its own options, and the program starts.
        {{"--display=:42", "--class=Probe"}, command_line::START, "", ""},
        {{"--bogus"}, command_line::USAGE_ERROR, "", "vantorel: Unknown option --bogus\n\nUsage:"},
        {{"stray"}, command_line::USAGE_ERROR, "", "vantorel: Unexpected argument stray\n\nUsage:"},
        // A bad option is not hidden by a good one.
        {{"--version", "-x"}, command_line::USAGE_ERROR, "", "vantorel: Unknown option -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front() + " ...");
        const Parsed parsed = parse(c.args);
        EXPECT_EQ(parsed.status, c.status);
        EXPECT_EQ(parsed.out, c.out);
        // Compares just the start of stderr, as the usage text follows. An empty err_start
        // compares two empty strings and so puts no condition on stderr.
        EXPECT_EQ(parsed.err.substr(0, c.err_start.size()), c.err_start);
        if (c.status == command_line::USAGE_ERROR) {
            EXPECT_NE(parsed.err.find("--version"), std::string::npos) << parsed.err;
        }
        // The program's own name is all that may remain: toolkit options left in argv would be
        // counted here.
        if (c.status == command_line::START) {
            EXPECT_EQ(parsed.argc, 1);
        }
    }
}

// --fleet takes the hosts after it, each a host string or a file of them, one a line; what
// --host refuses it refuses too, and so a file it cannot read or one that names no host.
TEST(CommandLine, FleetTakesHostsAndFilesOfHosts) {
    TempTree files;
    // Covers the file's syntax: comments with and without a space after the mark, a blank line,
    // and blanks around a host, which are trimmed. Three hosts remain: build1, build2:44322 and
    // web@gateway, whose @ is not at the start and so names no file.
    files.write("farm", "# the build farm\nbuild1\n\n  build2:44322  \n#build3\nweb@gateway\n");
    files.write("empty", "# nothing here\n\n");
    // The good host comes before the bad one, so the case also shows that build1 is not kept once
    // a later line is refused.
    files.write("bad", "build1\nlocalhost:0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> hosts;
        std::string err_start;
    } cases[] = {
        {{"--fleet"}, command_line::START, {}, ""},
        {{"--fleet", "a", "b:44322"}, command_line::START, {"a", "b:44322"}, ""},
        {{"--fleet", "first", "@" + files.path("farm"), "last"},
         command_line::START,
         {"first", "build1", "build2:44322", "web@gateway", "last"},
         ""},
        {{"--fleet", "@" + files.path("empty")},
         command_line::USAGE_ERROR,
         {},
         "vantorel: --fleet " + files.path("empty") + " names no host"},
        {{"--fleet", "@" + files.path("missing")},
         command_line::USAGE_ERROR,
         {},
         "vantorel: --fleet cannot read " + files.path("missing")},
        {{"--fleet", "@" + files.path("bad")},
         command_line::USAGE_ERROR,
         {},
         "vantorel: --fleet localhost:0: takes a port from 1 to 65535"},
        {{"--fleet", "a", "db?username=me&password=secret"},
         command_line::USAGE_ERROR,
         {},
         "vantorel: --fleet db?username=me&password=secret: takes no password"},
        {{"--fleet", ""}, command_line::USAGE_ERROR, {}, "vantorel: --fleet : needs the name"},
    };
    for (const Case& c : cases) {
        // Traced by the last argument, since the first is --fleet in each case.
        SCOPED_TRACE(c.args.back());
        std::vector<char*> argv{const_cast<char*>("vantorel")};
        // The case is const and argv needs writable characters, so the pointers go to this copy,
        // which outlives the call.
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(argv.size()) - 1;
        char** argv_ptr = argv.data();
        // New for each case, so that hosts of an earlier case cannot be taken for this one's.
        command_line::Options options;
        testing::internal::CaptureStderr();
        const int status = command_line::parse(argc, argv_ptr, &options);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err.substr(0, c.err_start.size()), c.err_start) << err;
        // A refused command line must leave fleet false and the host list empty, even where a good
        // host such as "a" came first.
        EXPECT_EQ(options.fleet, c.status == command_line::START);
        EXPECT_EQ(options.fleet_hosts, c.hosts);
    }
}

// The real program, under the test's X display and a bus of its own.
class ProgramCommandLine : public ::testing::Test {
protected:
    // Both the skip and the failed assertion return from here, and GoogleTest then leaves out the
    // test's body.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || access(program_runner::PROGRAM.c_str(), X_OK) != 0)
            GTEST_SKIP() << "needs an X display and the built program";
        m_display = display;
        ASSERT_FALSE(m_bus.address().empty());
    }

    // The environment changes for a run. HOME is the temporary tree, so that whatever the program
    // stores there can be found afterwards; without a display neither DISPLAY nor WAYLAND_DISPLAY
    // has a value.
    std::vector<program_runner::EnvChange> env(bool with_display) const {
        return {{"HOME", m_home.root()},
                {"SNAP_USER_COMMON", std::nullopt},
                {"DBUS_SESSION_BUS_ADDRESS", m_bus.address()},
                {"NO_AT_BRIDGE", "1"},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"DISPLAY", with_display ? std::optional(m_display) : std::nullopt}};
    }

    std::string m_display;
    TempTree m_home;
    // Kept apart from m_home: the captured output written there would make the check for an empty
    // home fail.
    TempTree m_output;
    PrivateBus m_bus;
};

// None of these opens a window: the program ends by itself, with a display or without one.
TEST_F(ProgramCommandLine, HelpVersionAndBadOptionsEndAtOnce) {
    // An empty out_has or err_has is a condition too: that stream must then be empty. For --help
    // this means nothing on stderr, for a refused option nothing on stdout.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out_has;
        std::vector<std::string> err_has;
    } cases[] = {
        {{"--help"}, 0, {"Usage:", "--version", "--help-gtk", "--host=HOST[:PORT]"}, {}},
        {{"-h"}, 0, {"Usage:"}, {}},
        {{"--help-gtk"}, 0, {"--display=DISPLAY"}, {}},
        {{"--version"}, 0, {VERSION_LINE}, {}},
        {{"--no-such-option"}, 2, {}, {"Unknown option --no-such-option", "Usage:", "--help"}},
        {{"extra"}, 2, {}, {"Unexpected argument extra", "Usage:"}},
        {{"--host", ""}, 2, {}, {"--host needs the name of a machine", "Usage:"}},
        {{"--host", "db?username=me&password=secret"}, 2, {}, {"takes no password", "Usage:"}},
        // Refused at once, said once: what libpcp could never watch, or only after minutes.
        {{"--host", "db?method=plain&user=me&pass=secret"}, 2, {}, {"takes no password"}},
        {{"--host", std::string(65536, 'a')}, 2, {}, {"--host takes a host string of at most"}},
        {{"--host", std::string(64, 'a') + ".example.org"},
         2,
         {},
         {"--host takes a machine's name of at most 253 characters, 63 between two dots"}},
        {{"--host", "::1"}, 2, {}, {"--host takes an IPv6 address in brackets"}},
        {{"--host", "::1:47321"}, 2, {}, {"--host takes an IPv6 address in brackets"}},
        {{"--host", "@"}, 2, {}, {"--host needs the name of a machine"}},
        {{"--host", "@localhost"}, 2, {}, {"--host needs the name of a machine"}},
        {{"--host", "localhost:"}, 2, {}, {"--host takes a port from 1 to 65535"}},
        {{"--host", "localhost:-1"}, 2, {}, {"--host takes a port from 1 to 65535"}},
        {{"--host", "localhost:0"}, 2, {}, {"--host takes a port from 1 to 65535"}},
        {{"--host", "localhost:65536"}, 2, {}, {"--host takes a port from 1 to 65535"}},
        {{"--fleet"}, 2, {}, {"--fleet has no fleet stored to open: name its hosts"}},
        {{"--fleet", "a", "localhost:0"}, 2, {}, {"--fleet localhost:0: takes a port"}},
    };
    for (const Case& c : cases) {
        // With a display, a program that wrongly went on would open its window; without one, it
        // would fail for lack of it. Each case must give the same result both ways.
        for (const bool with_display : {true, false}) {
            SCOPED_TRACE(c.args.front() + (with_display ? " with a display" : " without one"));
            const std::string out = m_output.path("out");
            const std::string err = m_output.path("err");
            const pid_t pid = program_runner::start(c.args, env(with_display), out, err);
            ASSERT_GT(pid, 0);
            const std::optional<int> status = program_runner::wait_exit(pid, 20s);
            // Comes before the assertion, which returns from the test and would leave the program
            // running.
            if (!status)
                program_runner::kill_and_reap(pid);
            ASSERT_TRUE(status.has_value()) << "still running, so it opened its window";
            ASSERT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), c.status);
            const std::string out_text = m_output.read("out");
            const std::string err_text = m_output.read("err");
            for (const std::string& wanted : c.out_has)
                EXPECT_NE(out_text.find(wanted), std::string::npos) << out_text;
            for (const std::string& wanted : c.err_has)
                EXPECT_NE(err_text.find(wanted), std::string::npos) << err_text.substr(0, 400);
            // Looks for the first wanted text again from one character after its first place. If
            // it is missing altogether, npos + 1 wraps to 0, the second search finds nothing
            // either, and the loop above has already reported it.
            if (!c.err_has.empty()) {
                const size_t first = err_text.find(c.err_has.front());
                EXPECT_EQ(err_text.find(c.err_has.front(), first + 1), std::string::npos)
                    << "said more than once";
            }
            if (c.out_has.empty()) {
                EXPECT_EQ(out_text, "");
            }
            if (c.err_has.empty()) {
                EXPECT_EQ(err_text, "");
            }
        }
    }
    // Nothing was read or written for the user either.
    EXPECT_TRUE(std::filesystem::is_empty(m_home.root()));
}

// The program gets no DISPLAY, so a window found on the test's display shows that --display was
// followed.
TEST_F(ProgramCommandLine, ToolkitOptionsChooseTheDisplayAndTheWindowClass) {
    Display* display = XOpenDisplay(m_display.c_str());
    ASSERT_NE(display, nullptr);
    const pid_t pid =
        program_runner::start({"--display=" + m_display, "--class=VantorelProbe"}, env(false));
    ASSERT_GT(pid, 0);
    const Window window = program_runner::wait_for_window(display, pid);
    std::string window_class;
    if (window) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            // Copied before XFree, as Xlib allocates both strings of the hint and the caller has
            // to free each.
            window_class = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    XCloseDisplay(display);
    // The program is ended before any result is checked, so a failed expectation cannot leave it
    // behind. It must answer SIGTERM by exiting with 0: death by the signal itself would fail the
    // WIFEXITED check.
    kill(pid, SIGTERM);
    const std::optional<int> status = program_runner::wait_exit(pid, 20s);
    if (!status)
        program_runner::kill_and_reap(pid);
    EXPECT_NE(window, 0u) << "no window on the display named by --display";
    EXPECT_EQ(window_class, "VantorelProbe");
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

} // namespace
