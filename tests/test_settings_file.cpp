#include "store/geometry_store.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The calls replace_config_file makes, in order, as "call file" or "call fd"; the call named
// by g_failing fails with EIO after being recorded.
std::vector<std::string> g_calls;
std::string g_failing;

bool record(const std::string& call, const std::string& what) {
    g_calls.push_back(call + " " + what);
    if (call != g_failing)
        return true;
    errno = EIO;
    return false;
}

std::string name_of(const char* path) {
    return std::filesystem::path(path).filename().string();
}

const FileCalls RECORDING = {
    [](const char* path, int flags, mode_t mode) {
        return record("open", name_of(path)) ? system_file_calls().open(path, flags, mode) : -1;
    },
    [](int fd, const void* data, size_t size) -> ssize_t {
        return record("write", "fd") ? system_file_calls().write(fd, data, size) : -1;
    },
    [](int fd) { return record("fsync", "fd") ? system_file_calls().fsync(fd) : -1; },
    [](int fd) {
        const int closed = system_file_calls().close(fd);
        return record("close", "fd") ? closed : -1;
    },
    [](const char* from, const char* to) {
        return record("rename", name_of(from) + " " + name_of(to))
                   ? system_file_calls().rename(from, to)
                   : -1;
    },
    [](const char* path) {
        return record("unlink", name_of(path)) ? system_file_calls().unlink(path) : -1;
    },
};

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failing.clear();
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
    }
    void TearDown() override { GeometryStore::instance().flush(); }
    TempTree m_home;
    ScopedFileCalls m_recording{RECORDING};
};

TEST_F(ReplaceFile, FlushesTheTemporaryFileBeforeTheRename) {
    struct Case {
        const char* failing;
        std::vector<std::string> calls;
        bool replaced;
        bool temporary_left;
    };
    const Case cases[] = {
        {"", {"open f.tmp", "write fd", "fsync fd", "close fd", "rename f.tmp f"}, true, false},
        // A file the disk may not hold yet is never renamed over the old one.
        {"fsync", {"open f.tmp", "write fd", "fsync fd", "close fd"}, false, true},
        {"write", {"open f.tmp", "write fd", "close fd"}, false, true},
        {"close", {"open f.tmp", "write fd", "fsync fd", "close fd"}, false, true},
        {"rename",
         {"open f.tmp", "write fd", "fsync fd", "close fd", "rename f.tmp f", "unlink f.tmp"},
         false,
         false},
        {"open", {"open f.tmp"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing: ") + c.failing);
        m_home.write("f", "old");
        std::filesystem::remove(m_home.path("f.tmp"));
        g_calls.clear();
        g_failing = c.failing;
        EXPECT_EQ(replace_config_file(m_home.path("f"), "new"), c.replaced);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(m_home.read("f"), c.replaced ? "new" : "old");
        EXPECT_EQ(std::filesystem::exists(m_home.path("f.tmp")), c.temporary_left);
    }
}

// Both stores go through it: each rename of theirs follows the fsync of what it renames.
TEST_F(ReplaceFile, BothStoresFlushBeforeRenaming) {
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().save();
    GeometryStore::instance().save(10, 20, 300, 400, 2, false);
    GeometryStore::instance().flush();
    const std::vector<std::string> expected = {"open settings.json.tmp",
                                               "write fd",
                                               "fsync fd",
                                               "close fd",
                                               "rename settings.json.tmp settings.json",
                                               "open geometry.json.tmp",
                                               "write fd",
                                               "fsync fd",
                                               "close fd",
                                               "rename geometry.json.tmp geometry.json"};
    EXPECT_EQ(g_calls, expected);
}

} // namespace
