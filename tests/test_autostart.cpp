#include "store/autostart.h"
#include "store/settings_file.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

} // namespace
