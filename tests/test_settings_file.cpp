/*
 * Tests how settings and window geometry reach the disk, through replace_config_file and the two
 * stores that write with it, SettingsStore and GeometryStore. The first tests swap the file system
 * calls for recording ones that can make one named call fail. Later ones use kernel limits, odd
 * objects in the files' places and finally the built program itself. The stores are process-wide
 * singletons that find their directory through HOME, so HOME must point at a temporary tree before
 * they are used, and a geometry save must be followed by flush() before its result is checked.
 */
#include "look/i18n.h"
#include "ordinary_user_child.h"
#include "private_bus.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "temp_tree.h"
#include "write_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// Last: it brings in Xlib, whose macros clash with other headers.
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const char* const CONFIG_DIR = ".config/Vantorel";
// The settings file must stay first: the test of the real program compares with FILE_NAMES[0] to
// pick the text that goes into each file.
const char* const FILE_NAMES[] = {"settings.json", "geometry.json"};

// The names a directory holds, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so a comparison with an expected list needs the
    // sort.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before a caller changes its mode or reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// ---- the order of the calls of a replacement ----

// The calls replace_config_file makes, in order, as "call file" or "call fd"; the call named
// by g_failing fails with EIO after being recorded.
std::vector<std::string> g_calls;
// Empty means that no call fails. The lambdas of RECORDING capture nothing, so they share this
// name and the log as globals, which outlive a test and have to be cleared between uses.
std::string g_failing;

// Returns true when the caller should go on to the real call. Only the bare call name is compared:
// with g_failing "fsync", record("fsync", "fd") logs "fsync fd" and returns false. errno is set
// last, so that nothing done here can overwrite it.
bool record(const std::string& call, const std::string& what) {
    g_calls.push_back(call + " " + what);
    if (call != g_failing)
        return true;
    errno = EIO;
    return false;
}

// A temporary file's random part shows as the pattern it came from.
std::string name_of(const char* path) {
    std::string name = fs::path(path).filename().string();
    // The 5 skips ".tmp-" itself: "f.tmp-a1B2c3" becomes "f.tmp-XXXXXX", while a name without that
    // part, such as "f", comes back unchanged.
    if (const std::size_t suffix = name.rfind(".tmp-"); suffix != std::string::npos)
        name.replace(suffix + 5, std::string::npos, "XXXXXX");
    return name;
}

// Calls that are not told to fail go through to the system, so the tests can check the files on
// disk as well as the log. A failing call other than close is never carried out.
const FileCalls RECORDING = {
    [](char* pattern, int flags, int mode) {
        return record("mkstemp", name_of(pattern))
                   ? system_file_calls().make_temporary(pattern, flags, mode)
                   : -1;
    },
    [](int fd, const void* data, size_t size) -> ssize_t {
        return record("write", "fd") ? system_file_calls().write(fd, data, size) : -1;
    },
    [](int fd) { return record("fsync", "fd") ? system_file_calls().fsync(fd) : -1; },
    [](int fd) {
        // The descriptor is really closed even when the failure is simulated, or each failing case
        // would leak one. Recording comes afterwards so that the simulated EIO is the errno the
        // caller sees.
        const int closed = system_file_calls().close(fd);
        return record("close", "fd") ? closed : -1;
    },
    [](const char* from, const char* to) {
        // One entry holds both names, source first, as in "rename f.tmp-XXXXXX f".
        return record("rename", name_of(from) + " " + name_of(to))
                   ? system_file_calls().rename(from, to)
                   : -1;
    },
    [](const char* path) {
        return record("unlink", name_of(path)) ? system_file_calls().unlink(path) : -1;
    },
};

// Gives each test its own empty home directory. googletest builds a new fixture object for each
// test, so m_home is never shared between tests.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.root().c_str(), 1);
        // A value inherited from a snap's environment must not play a part: the expected paths are
        // all built from HOME.
        unsetenv("SNAP_USER_COMMON");
    }
    // Runs while m_home still exists, so a geometry save that is still waiting is finished before
    // its directory goes and before the next test moves HOME.
    void TearDown() override { GeometryStore::instance().flush(); }
    std::string config(const std::string& name) const {
        return m_home.path(std::string(CONFIG_DIR) + "/" + name);
    }
    TempTree m_home;
};

// Adds the recording calls to the temporary home. They are installed when the fixture is built and
// stay until it is destroyed, which is after TearDown, so the flush there is recorded too.
class ReplaceFile : public HomeTest {
protected:
    void SetUp() override {
        // This override hides the base version, so HOME is set only because of this explicit call.
        HomeTest::SetUp();
        g_calls.clear();
        g_failing.clear();
    }
    ScopedFileCalls m_recording{RECORDING};
};

// Fails each call in turn and compares the whole log, so an extra, absent or misplaced call shows
// up as well as a wrong result.
TEST_F(ReplaceFile, FlushesTheTemporaryFileBeforeTheRenameAndNeverLeavesIt) {
    struct Case {
        const char* failing;
        std::vector<std::string> calls;
        bool replaced;
    };
    // What was obtained decides the cleanup. After a failed write the descriptor is still closed
    // and the temporary file unlinked, but fsync and rename are skipped. After a failed mkstemp
    // there is nothing to close or unlink. A failed close is not tried again.
    const Case cases[] = {
        {"",
         {"mkstemp f.tmp-XXXXXX", "write fd", "fsync fd", "close fd", "rename f.tmp-XXXXXX f"},
         true},
        // A file the disk may not hold yet is never renamed over the old one.
        {"fsync",
         {"mkstemp f.tmp-XXXXXX", "write fd", "fsync fd", "close fd", "unlink f.tmp-XXXXXX"},
         false},
        {"write", {"mkstemp f.tmp-XXXXXX", "write fd", "close fd", "unlink f.tmp-XXXXXX"}, false},
        {"close",
         {"mkstemp f.tmp-XXXXXX", "write fd", "fsync fd", "close fd", "unlink f.tmp-XXXXXX"},
         false},
        {"rename",
         {"mkstemp f.tmp-XXXXXX", "write fd", "fsync fd", "close fd", "rename f.tmp-XXXXXX f",
          "unlink f.tmp-XXXXXX"},
         false},
        {"mkstemp", {"mkstemp f.tmp-XXXXXX"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing: ") + c.failing);
        // Put back for each case, since the successful first one leaves "new" in the file.
        m_home.write("f", "old");
        g_calls.clear();
        g_failing = c.failing;
        EXPECT_EQ(replace_config_file(m_home.path("f"), "new"), c.replaced);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(m_home.read("f"), c.replaced ? "new" : "old");
        // The file is replaced directly in the home root, so a temporary file left beside it would
        // appear here as a second name.
        EXPECT_EQ(names_in(m_home.root()), std::vector<std::string>{"f"});
    }
}

// Both stores go through it: each rename of theirs follows the fsync of what it renames.
TEST_F(ReplaceFile, BothStoresFlushBeforeRenaming) {
    // The store is a singleton and may hold values from an earlier test, so it starts again from
    // the defaults.
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().save();
    GeometryStore::instance().save(10, 20, 300, 400, 2, false);
    // Without the flush the geometry calls might not be in the log yet when it is compared. The
    // expected list is one sequence: five calls for the settings, then five for the geometry.
    GeometryStore::instance().flush();
    const std::vector<std::string> expected = {"mkstemp settings.json.tmp-XXXXXX",
                                               "write fd",
                                               "fsync fd",
                                               "close fd",
                                               "rename settings.json.tmp-XXXXXX settings.json",
                                               "mkstemp geometry.json.tmp-XXXXXX",
                                               "write fd",
                                               "fsync fd",
                                               "close fd",
                                               "rename geometry.json.tmp-XXXXXX geometry.json"};
    EXPECT_EQ(g_calls, expected);
}

// ---- a save that fails says so ----

// Once for each file, naming it, however often the window saves.
TEST_F(HomeTest, AFailedSaveSaysSoOnceOnStandardError) {
    // `before` prepares the failure once HOME points at the case's own tree, and `reason` is the
    // system's text for the errno that results: ENOTDIR in the first case, the simulated EIO in
    // the second.
    struct Case {
        const char* name;
        void (*before)(const TempTree& home);
        const char* reason;
    };
    const Case cases[] = {
        {"the directory is a regular file",
         [](const TempTree& home) { home.write(CONFIG_DIR, "not a directory"); },
         "Not a directory"},
        {"the rename fails", [](const TempTree&) { g_failing = "rename"; }, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new home gives both files new paths, so the second case expects its messages again
        // although the stores are the same objects that complained in the first.
        TempTree home;
        setenv("HOME", home.root().c_str(), 1);
        // Cleared before `before` runs, because the second case sets it there.
        g_failing.clear();
        c.before(home);
        testing::internal::CaptureStderr();
        {
            const ScopedFileCalls recording(RECORDING);
            // Six saves in all, three for each file, with a different x each time for the
            // geometry. They must still give only two lines.
            for (int i = 0; i < 3; ++i) {
                SettingsStore::instance().save();
                GeometryStore::instance().save(i, 20, 300, 400, 2, false);
                GeometryStore::instance().flush();
            }
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        for (const char* name : FILE_NAMES) {
            const std::string line =
                "vantorel: " + home.path(std::string(CONFIG_DIR) + "/" + name) +
                " cannot be written (" + c.reason + ")";
            EXPECT_NE(said.find(line), std::string::npos) << said;
        }
        EXPECT_NE(said.find("not saved"), std::string::npos) << said;
    }
    // The last case leaves "rename" here, which would make renames fail in a later user of
    // RECORDING.
    g_failing.clear();
}

// ---- the kernel failing the write ----

TEST_F(HomeTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // Here the failure comes from the kernel through a lowered resource limit, not from a
    // recording call, so the system's own calls are in use.
    for (const WriteLimit& limit : WRITE_LIMITS) {
        SCOPED_TRACE(limit.name);
        m_home.write("f", "the old content");
        bool replaced = true;
        {
            // The limit holds only inside this block. It is lifted before the checks, which may
            // themselves have to write output.
            const ScopedWriteLimit lowered(limit.resource, limit.limit);
            replaced = replace_config_file(m_home.path("f"), "a new content, longer than before");
        }
        EXPECT_FALSE(replaced);
        EXPECT_EQ(m_home.read("f"), "the old content");
        EXPECT_EQ(names_in(m_home.root()), std::vector<std::string>{"f"});
    }
}

TEST_F(HomeTest, AReplacedFileKeepsItsModeAndANewOneTakesTheUsersMask) {
    // 0664 is the telling case: under the common mask 022 a newly created file would get at most
    // 0644, so the mode has to be carried over from the old file.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        m_home.write("f", "old");
        fs::permissions(m_home.path("f"), mode);
        ASSERT_TRUE(replace_config_file(m_home.path("f"), "new"));
        EXPECT_EQ(fs::status(m_home.path("f")).permissions(), mode);
    }
    // umask returns the mask it replaces, which is kept to be put back. With 027 a new file asked
    // for as 0666 ends up as 0640: the group loses write and others lose everything.
    const mode_t mask = umask(027);
    ASSERT_TRUE(replace_config_file(m_home.path("fresh"), "new"));
    umask(mask);
    EXPECT_EQ(fs::status(m_home.path("fresh")).permissions(), fs::perms(0640));
}

// ---- what stands in a file's place ----

const char* const SETTINGS_TEXT = "{\"theme\": \"light\"}\n";
// Holds just the two values that load_and_save prints, x and width.
const char* const GEOMETRY_TEXT = "{\"x\":7,\"width\":300}";

// One kind of object that may stand where a store expects its file, with what should come of it.
// `readable` and `replaced` are separate because a read-only file is still loaded but must not be
// replaced.
struct Thing {
    const char* name;
    // Puts it in the place of a file that would hold `text`.
    void (*make)(const std::string& path, const std::string& text);
    // The stores read the text from it, and a save replaces what it holds.
    bool readable;
    bool replaced;
};

void set_mode(const std::string& path, const std::string& text, fs::perms mode) {
    // The text goes in first, since a mode such as 0444 or 000 would stop an ordinary user from
    // writing it afterwards.
    write_text(path, text);
    fs::permissions(path, mode);
}

// Some of these punish a careless open or read: a named pipe without a writer blocks a plain open
// for reading, and /dev/zero never reaches an end.
const Thing THINGS[] = {
    {"directory", [](const std::string& path, const std::string&) { fs::create_directory(path); },
     false, false},
    {"named pipe", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); },
     false, false},
    {"link to /dev/zero",
     [](const std::string& path, const std::string&) { fs::create_symlink("/dev/zero", path); },
     false, false},
    {"link to /proc/self/mem",
     [](const std::string& path, const std::string&) {
         fs::create_symlink("/proc/self/mem", path);
     },
     false, false},
    {"dangling link",
     [](const std::string& path, const std::string&) {
         // The directory of the target does not exist either, so the file cannot be created by
         // writing through the link.
         fs::create_symlink(path + ".gone/file", path);
     },
     false, false},
    {"link loop",
     [](const std::string& path, const std::string&) {
         // The two links point at each other, so following either one ends in an error.
         fs::create_symlink(path + ".loop", path);
         fs::create_symlink(path, path + ".loop");
     },
     false, false},
    {"file larger than the program could have written",
     [](const std::string& path, const std::string& text) {
         // 2 << 20 is 2097152 spaces. JSON allows leading white space, so the text stays valid and
         // only the size can be the reason to refuse it.
         write_text(path, std::string(2 << 20, ' ') + text);
     },
     false, false},
    {"file of mode 000",
     [](const std::string& path, const std::string& text) { set_mode(path, text, fs::perms(0)); },
     false, false},
    {"read-only file",
     [](const std::string& path, const std::string& text) {
         // A rename needs write permission on the directory and not on the file, so a replacement
         // would succeed unless the file's own mode is respected.
         set_mode(path, text, fs::perms(0444));
     },
     true, false},
    {"file of mode 0640",
     [](const std::string& path, const std::string& text) {
         set_mode(path, text, fs::perms(0640));
     },
     true, true},
    {"link into a dotfiles folder",
     [](const std::string& path, const std::string& text) {
         // For settings.json the target is settings.json.dotfiles/vantorel/settings.json beside
         // the link. A save has to replace that target and leave the link in place.
         const std::string target =
             path + ".dotfiles/vantorel/" + fs::path(path).filename().string();
         fs::create_directories(fs::path(target).parent_path());
         set_mode(target, text, fs::perms(0600));
         fs::create_symlink(target, path);
     },
     true, true},
};

// What lstat says of a path: type, mode, link target and content, to see it left alone.
std::string description(const std::string& path) {
    // lstat does not follow links, so a link is described itself and the endless or unreadable
    // things behind some of them are never opened.
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "nothing";
    // The number holds the file type as well as the permissions: a regular file of mode 0640
    // containing "x" gives "33184 x".
    std::string text = std::to_string(status.st_mode);
    if (S_ISLNK(status.st_mode))
        text += " -> " + fs::read_symlink(path).string();
    if (S_ISREG(status.st_mode))
        text += " " + read_text(path);
    return text;
}

// A start's loading and the saves of a session, as an ordinary user would run them: what
// loaded, as "theme x width".
int load_and_save() {
    SettingsStore& settings = SettingsStore::instance();
    settings.load(I18n::codes());
    GeometryStore& geometry = GeometryStore::instance();
    const WindowGeometry g = geometry.load(false);
    // Goes to standard output, which the test compares; messages about failed saves go to standard
    // error and are checked apart.
    std::printf("%s %d %d\n", settings.get().theme.c_str(), g.x, g.width);
    // The saved values differ from the loaded ones, so the test can tell a file that was replaced
    // from one left alone.
    settings.mutable_get().theme = "dark";
    settings.save();
    geometry.save(40, 50, 600, 700, 3, false);
    // The geometry has to be written before this function returns, because the files are examined
    // right after the run.
    geometry.flush();
    return 0;
}

TEST_F(HomeTest, AThingInAFilesPlaceIsNoFileAndIsLeftAlone) {
    for (const Thing& thing : THINGS) {
        SCOPED_TRACE(thing.name);
        TempTree home;
        setenv("HOME", home.root().c_str(), 1);
        home.mkdir(CONFIG_DIR);
        const std::string settings = home.path(std::string(CONFIG_DIR) + "/settings.json");
        const std::string geometry = home.path(std::string(CONFIG_DIR) + "/geometry.json");
        thing.make(settings, SETTINGS_TEXT);
        thing.make(geometry, GEOMETRY_TEXT);
        const std::string settings_before = description(settings);
        const std::string geometry_before = description(geometry);
        // Noted before the run, as a save that replaced the link itself would turn it into a
        // regular file.
        const bool was_link = fs::is_symlink(settings);
        // The overload with an error code is needed because the link loop would make the other one
        // throw. The mode is used only for things that are replaced, where it was read
        // successfully.
        std::error_code no_file;
        const fs::perms mode = fs::status(settings, no_file).permissions();

        // Runs without the privileges of root, who could read the file of mode 000 and so break
        // what that row expects.
        const ordinary_user::Result run = ordinary_user::run(load_and_save);
        if (run.status < 0)
            GTEST_SKIP() << "cannot drop the capabilities that let root read any file";
        // A save that fails still ends with status 0; it shows only on standard error.
        EXPECT_EQ(run.status, 0) << run.err;
        // "light 7 300" comes from SETTINGS_TEXT and GEOMETRY_TEXT; "auto 100 0" is what the
        // stores give when neither file can be read.
        EXPECT_EQ(run.out, thing.readable ? "light 7 300\n" : "auto 100 0\n");
        if (thing.replaced) {
            EXPECT_NE(read_text(settings).find("\"theme\": \"dark\""), std::string::npos);
            // rfind with position 0 looks only at the start, so this asks whether the file begins
            // with the new position.
            EXPECT_EQ(read_text(geometry).rfind("{\"x\":40,\"y\":50,", 0), 0u);
            // A link stays a link, and the mode of what is replaced stays.
            EXPECT_EQ(fs::is_symlink(settings), was_link);
            // status follows links, so for the dotfiles link this checks the mode of the target,
            // 0600.
            EXPECT_EQ(fs::status(settings).permissions(), mode);
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(description(settings), settings_before);
            EXPECT_EQ(description(geometry), geometry_before);
            // One line for each file, naming it.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
            EXPECT_NE(run.err.find(settings), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(geometry), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("not saved"), std::string::npos) << run.err;
        }
        // No temporary file stays beside the files or their targets.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.root()))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        fs::permissions(home.path(CONFIG_DIR), fs::perms::owner_all, fs::perm_options::add);
    }
}

// The real program, started as a user would with the thing in both files' places, opens its
// window and leaves the thing as it was when it is told to end.
TEST_F(HomeTest, TheProgramStartsWithAThingInAFilesPlace) {
    namespace pr = program_runner;
    if (!std::getenv("DISPLAY") || access(pr::PROGRAM.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs an X display and the built program";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A bus of its own keeps the program away from the session bus of whoever runs the tests.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    for (const Thing& thing : THINGS) {
        SCOPED_TRACE(thing.name);
        TempTree home;
        home.mkdir(CONFIG_DIR);
        std::vector<std::string> paths;
        std::vector<std::string> before;
        for (const char* name : FILE_NAMES) {
            paths.push_back(home.path(std::string(CONFIG_DIR) + "/" + name));
            // Comparing pointers is enough here, since `name` is itself an element of FILE_NAMES.
            thing.make(paths.back(), name == FILE_NAMES[0] ? SETTINGS_TEXT : GEOMETRY_TEXT);
            before.push_back(description(paths.back()));
        }
        // Lies outside the configuration directory, and its text is shown if no window appears.
        const std::string err_file = home.path("stderr");
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // The environment is changed in the child only, so the test process keeps its own.
            setenv("HOME", home.root().c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
            // 126 tells a failed preparation from 127, a program that could not be executed. _exit
            // leaves out the exit handlers and the buffered output copied from the test process.
            if (!std::freopen(err_file.c_str(), "w", stderr) ||
                !ordinary_user::drop_file_override())
                _exit(126);
            execl(pr::PROGRAM.c_str(), pr::PROGRAM.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const Window window = pr::wait_for_window(display, pid);
        // The time is printed for information and not checked against a limit.
        const auto shown = std::chrono::steady_clock::now() - start;
        std::printf("start with a %s in the files' places: %lld ms\n", thing.name,
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()));
        // Sent whether or not a window came up. The process is waited for, or killed after ten
        // seconds, before any check can leave the test, so none stays behind.
        kill(pid, SIGTERM);
        const std::optional<int> status = pr::wait_exit(pid, std::chrono::seconds(10));
        if (!status)
            pr::kill_and_reap(pid);
        EXPECT_NE(window, 0u) << read_text(err_file);
        ASSERT_TRUE(status.has_value());
        // An unhandled SIGTERM would end the process by signal and make WIFEXITED false, so the
        // program has to catch it and leave with status 0.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        // Files that can be replaced are left out, since the program may rightly save over them
        // during its run.
        if (!thing.replaced) {
            for (std::size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(description(paths[i]), before[i]) << paths[i];
        }
        fs::permissions(home.path(CONFIG_DIR), fs::perms::owner_all, fs::perm_options::add);
    }
    XCloseDisplay(display);
}

} // namespace
