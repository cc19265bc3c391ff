#include "ordinary_user_child.h"
#include "store/autostart.h"
#include "store/settings_file.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string FILE_NAME = VANTOREL_APP_ID ".desktop";

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// One key's value in a desktop entry's text, "" when it has none.
std::string value_of(const std::string& text, const std::string& key) {
    const std::string start = key + "=";
    size_t at = text.rfind("\n" + start);
    if (at == std::string::npos)
        return {};
    at += 1 + start.size();
    return text.substr(at, text.find('\n', at) - at);
}

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    TempTree m_home;
};

TEST_F(AutostartTest, TheUsersDirectoryFollowsXdgConfigHome) {
    EXPECT_EQ(AutostartEntry::user_dir(), m_home.root() + "/.config/autostart");
    setenv("XDG_CONFIG_HOME", (m_home.root() + "/cfg").c_str(), 1);
    EXPECT_EQ(AutostartEntry::user_dir(), m_home.root() + "/cfg/autostart");
    EXPECT_EQ(AutostartEntry().path(), m_home.root() + "/cfg/autostart/" + FILE_NAME);
    // A relative one is to be ignored.
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(AutostartEntry::user_dir(), m_home.root() + "/.config/autostart");
}

// On writes a valid entry named as the installed one, off removes it, and the state read
// back is the file's, whoever changed it.
TEST_F(AutostartTest, OnWritesAValidEntryOffRemovesIt) {
    const AutostartEntry entry;
    EXPECT_FALSE(entry.enabled());
    ASSERT_TRUE(entry.set_enabled(true)) << "the directory is made as needed";
    EXPECT_TRUE(entry.enabled());
    const std::string text = m_home.read(".config/autostart/" + FILE_NAME);
    EXPECT_EQ(value_of(text, "X-GNOME-Autostart-enabled"), "true");
    EXPECT_EQ(files_in(m_home.path(".config/autostart")), std::vector<std::string>{FILE_NAME});

    // The same program as the installed entry starts.
    std::ifstream in(VANTOREL_BINARY_DIR "/data/" VANTOREL_APP_ID ".desktop");
    const std::string installed_text(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(installed_text.empty());
    for (const char* key : {"Type", "Name", "Exec", "Icon", "Categories"})
        EXPECT_EQ(value_of(text, key), value_of(installed_text, key)) << key;

    ASSERT_TRUE(entry.set_enabled(false));
    EXPECT_FALSE(entry.enabled());
    EXPECT_TRUE(files_in(m_home.path(".config/autostart")).empty());
    EXPECT_TRUE(entry.set_enabled(false)) << "off twice is still off";

    // An entry the desktop's own settings turned off counts as off, and on writes it anew.
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        m_home.write(".config/autostart/" + FILE_NAME, "[Desktop Entry]\nType=Application\n" +
                                                           std::string(off) + "\nExec=vantorel\n");
        EXPECT_FALSE(entry.enabled()) << off;
        ASSERT_TRUE(entry.set_enabled(true));
        EXPECT_TRUE(entry.enabled()) << off;
    }
}

TEST_F(AutostartTest, TheEntryPassesDesktopFileValidate) {
    if (std::system("command -v desktop-file-validate > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const AutostartEntry entry;
    ASSERT_TRUE(entry.set_enabled(true));
    const std::string validate = "desktop-file-validate '" + entry.path() + "'";
    EXPECT_EQ(std::system(validate.c_str()), 0);
}

// A directory that cannot be made, or a write that fails, leaves no file, whole or half.
TEST_F(AutostartTest, AFailedWriteLeavesNothingBehind) {
    // A file where the directory should be: no one can write into it, root included.
    m_home.write(".config/autostart", "not a directory");
    EXPECT_FALSE(AutostartEntry().set_enabled(true));
    EXPECT_FALSE(AutostartEntry().enabled());
    EXPECT_EQ(m_home.read(".config/autostart"), "not a directory");

    m_home.mkdir("other");
    const AutostartEntry entry(m_home.path("other"));
    FileCalls failing = system_file_calls();
    failing.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    {
        const ScopedFileCalls scoped(failing);
        EXPECT_FALSE(entry.set_enabled(true));
    }
    EXPECT_FALSE(entry.enabled());
    EXPECT_TRUE(files_in(m_home.path("other")).empty()) << "no temporary file is left";
}

const std::string ENTRY = "[Desktop Entry]\nType=Application\nExec=vantorel\n";

// A link at `path` to a new file `target` that holds `text`.
void link(const std::string& path, const std::string& target, const std::string& text) {
    std::ofstream(target, std::ios::binary) << text;
    std::filesystem::create_symlink(target, path);
}

// The lines of `text` that say `path` counts as off.
std::size_t said_off(const std::string& text, const std::string& path) {
    const std::string start = "vantorel: " + path + " ";
    const std::string end = "; Launch at Login counts as off";
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.starts_with(start) && line.ends_with(end);
    return count;
}

// What lstat says of a path: type, link target and content, to see it left alone.
std::string description(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "nothing";
    std::string text = std::to_string(status.st_mode & S_IFMT);
    if (S_ISLNK(status.st_mode))
        text += " -> " + std::filesystem::read_symlink(path).string();
    if (S_ISREG(status.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        text += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

// What stands at the entry's path decides the switch, is read without blocking or reading
// without end, and the switch changes nothing outside the autostart directory: a link there
// is replaced or removed, never written through.
TEST_F(AutostartTest, AThingAtTheEntrysPathIsReadAsTheStoresReadTheirFiles) {
    struct Thing {
        const char* name;
        // Puts it at `path`; `elsewhere` is a directory outside autostart/ for its targets.
        void (*make)(const std::string& path, const std::string& elsewhere);
        // enabled(), set_enabled(!enabled()), enabled(), set_enabled(false), enabled().
        const char* answers;
        // A line on standard error says it counts as off.
        bool said;
        // It is still there at the end; else nothing is.
        bool stays;
    };
    const Thing things[] = {
        {"named pipe",
         [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); },
         "0 0 0 1 0", true, true},
        {"directory",
         [](const std::string& path, const std::string&) {
             std::filesystem::create_directories(path + "/inside");
         },
         "0 0 0 1 0", true, true},
        {"link to /dev/zero",
         [](const std::string& path, const std::string&) {
             std::filesystem::create_symlink("/dev/zero", path);
         },
         "0 1 1 1 0", true, false},
        {"link to an entry turned off",
         [](const std::string& path, const std::string& elsewhere) {
             link(path, elsewhere + "/mine.desktop", ENTRY + "Hidden=true\n");
         },
         "0 1 1 1 0", false, false},
        {"link to a file that is no desktop entry",
         [](const std::string& path, const std::string& elsewhere) {
             link(path, elsewhere + "/notes.txt", "Exec=vantorel\n");
         },
         "0 1 1 1 0", true, false},
        {"link to an entry",
         [](const std::string& path, const std::string& elsewhere) {
             link(path, elsewhere + "/mine.desktop", "# made by hand\n\n" + ENTRY);
         },
         "1 1 0 1 0", false, false},
        {"file larger than an entry could be",
         [](const std::string& path, const std::string&) {
             std::ofstream(path, std::ios::binary) << ENTRY << std::string(2 << 20, '#');
         },
         "0 1 1 1 0", true, false},
    };
    for (const Thing& thing : things) {
        SCOPED_TRACE(thing.name);
        TempTree home;
        setenv("HOME", home.root().c_str(), 1);
        home.mkdir(".config/autostart");
        home.mkdir("elsewhere");
        const AutostartEntry entry;
        thing.make(entry.path(), home.path("elsewhere"));
        const std::string before = description(entry.path());
        std::vector<std::string> targets;
        for (const auto& each : std::filesystem::directory_iterator(home.path("elsewhere")))
            targets.push_back(description(each.path()) + " at " + each.path().string());

        const ordinary_user::Result run = ordinary_user::run([&] {
            // A read that blocks ends the child instead of the suite.
            std::signal(SIGALRM, [](int) { _exit(124); });
            alarm(30);
            const bool was = entry.enabled();
            const bool first = entry.set_enabled(!was);
            const bool then = entry.enabled();
            const bool off = entry.set_enabled(false);
            std::printf("%d %d %d %d %d", was, first, then, off, entry.enabled());
            return 0;
        });
        if (run.status < 0)
            GTEST_SKIP() << "cannot drop the capabilities that let root read any file";
        ASSERT_EQ(run.status, 0) << "the child hung or failed: " << run.err;
        EXPECT_EQ(run.out, thing.answers) << run.err;
        EXPECT_EQ(said_off(run.err, entry.path()), thing.said ? 1u : 0u) << run.err;
        EXPECT_EQ(description(entry.path()), thing.stays ? before : "nothing");
        std::vector<std::string> after;
        for (const auto& each : std::filesystem::directory_iterator(home.path("elsewhere")))
            after.push_back(description(each.path()) + " at " + each.path().string());
        EXPECT_EQ(after, targets) << "nothing outside autostart/ changes";
        for (const auto& each : std::filesystem::directory_iterator(home.path(".config/autostart")))
            EXPECT_EQ(each.path().string().find(".tmp"), std::string::npos) << each.path();
    }
}

} // namespace
