#include "blocked_writes.h"
#include "look/i18n.h"
#include "settings_kill_values.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const FILE_PATH = ".config/Vantorel/settings.json";

const char* const DEFAULT_FILE = "{\n"
                                 "  \"language\": \"auto\",\n"
                                 "  \"theme\": \"auto\",\n"
                                 "  \"orientation\": \"vertical\",\n"
                                 "  \"bg_light\": \"#D9D9D9\",\n"
                                 "  \"panel_light\": \"#EBEBEB\",\n"
                                 "  \"text_light\": \"#404040\",\n"
                                 "  \"gear_light\": \"#CC3326\",\n"
                                 "  \"bg_dark\": \"#1C1C1E\",\n"
                                 "  \"panel_dark\": \"#2C2C2E\",\n"
                                 "  \"text_dark\": \"#E5E5E7\",\n"
                                 "  \"gear_dark\": \"#FFFFFF\",\n"
                                 "  \"total\": \"#00A659\",\n"
                                 "  \"group0\": \"#CC3326\",\n"
                                 "  \"group1\": \"#0080D9\",\n"
                                 "  \"group2\": \"#00A659\",\n"
                                 "  \"group3\": \"#8066D9\"\n"
                                 "}\n";

// Each test gets a fresh HOME and a store holding defaults.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        store().mutable_get() = Settings{};
    }
    static SettingsStore& store() { return SettingsStore::instance(); }
    // Loads `content` as the settings file over the current settings.
    const Settings& load_text(const std::string& content) {
        m_home.write(FILE_PATH, content);
        store().load();
        return store().get();
    }
    TempTree m_home;
};

TEST_F(SettingsFile, NoFileKeepsDefaultsAndTheFirstSaveWritesTheFullLayout) {
    store().load();
    EXPECT_EQ(store().get(), Settings{});
    EXPECT_FALSE(std::filesystem::exists(m_home.path(FILE_PATH)));
    store().save();
    EXPECT_EQ(m_home.read(FILE_PATH), DEFAULT_FILE);
    EXPECT_FALSE(std::filesystem::exists(m_home.path(std::string(FILE_PATH) + ".tmp")));
}

TEST_F(SettingsFile, EveryFieldSurvivesASaveAndALoad) {
    const Settings changed = kill_settings(1);
    store().mutable_get() = changed;
    store().save();
    store().mutable_get() = Settings{};
    store().load();
    EXPECT_EQ(store().get(), changed);
}

TEST_F(SettingsFile, InvalidValuesKeepTheCurrentOnes) {
    store().mutable_get().theme = "light";
    store().mutable_get().orientation = "horizontal";
    store().mutable_get().total = "#123456";
    const Settings& s = load_text(R"({"language": "xx", "theme": "Dark", "orientation": "Vertical",
        "bg_light": "#12345", "panel_light": "#12345G", "text_light": "#1234567",
        "gear_light": "", "bg_dark": " #101010", "total": "##654321"})");
    EXPECT_EQ(s.language, "auto");
    EXPECT_EQ(s.theme, "light");
    EXPECT_EQ(s.orientation, "horizontal");
    EXPECT_EQ(s.total, "#123456");
    const Settings defaults;
    EXPECT_EQ(s.bg_light, defaults.bg_light);
    EXPECT_EQ(s.panel_light, defaults.panel_light);
    EXPECT_EQ(s.text_light, defaults.text_light);
    EXPECT_EQ(s.gear_light, defaults.gear_light);
    EXPECT_EQ(s.bg_dark, defaults.bg_dark);
}

TEST_F(SettingsFile, ThemeMustMatchExactly) {
    for (const char* theme : {"Dark", " dark", "dark ", "DARK", "dar"}) {
        store().mutable_get() = Settings{};
        EXPECT_EQ(load_text(std::string(R"({"theme": ")") + theme + "\"}").theme, "auto") << theme;
    }
    EXPECT_EQ(load_text(R"({"theme": "dark"})").theme, "dark");
}

TEST_F(SettingsFile, LanguageMustBeACatalogueCode) {
    const std::vector<LanguageInfo> languages = I18n::available();
    ASSERT_FALSE(languages.empty());
    const std::string code = languages.back().code;
    EXPECT_EQ(load_text("{\"language\": \"" + code + "\"}").language, code);
    for (std::string bad : {std::string("xx"), " " + code, code + "_", std::string("EN"),
                            std::string("Auto"), std::string("")}) {
        store().mutable_get().language = "auto";
        EXPECT_EQ(load_text("{\"language\": \"" + bad + "\"}").language, "auto") << bad;
    }
    EXPECT_EQ(load_text(R"({"language": "auto"})").language, "auto");
}

TEST_F(SettingsFile, ColourWithoutHashIsKeptAsWrittenAndSavedBackUnchanged) {
    EXPECT_EQ(load_text(R"({"group2": "abcdef"})").groups[2], "abcdef");
    store().save();
    EXPECT_NE(m_home.read(FILE_PATH).find("  \"group2\": \"abcdef\",\n"), std::string::npos);
}

TEST_F(SettingsFile, KeyOrderLineBreaksAndOtherKeysDoNotMatter) {
    const char* variants[] = {
        R"({"group3":"#000003","theme":"dark","extra":"#FFFFFF","total":"#000004"})",
        "{\n\t\"total\"  :\n  \"#000004\",\n\"group3\":\"#000003\",\n\"theme\": \"dark\"\n}\n",
        R"(garbage "extra": "x", "theme" : "dark" , "group3": "#000003" "total":"#000004" tail)",
    };
    for (const char* text : variants) {
        store().mutable_get() = Settings{};
        const Settings& s = load_text(text);
        EXPECT_EQ(s.theme, "dark") << text;
        EXPECT_EQ(s.total, "#000004") << text;
        EXPECT_EQ(s.groups[3], "#000003") << text;
        EXPECT_EQ(s.groups[0], ColorDefaults::GROUPS[0]) << text;
    }
}

TEST_F(SettingsFile, FirstOccurrenceOfAKeyWins) {
    const Settings& s = load_text(R"({"theme": "light", "total": "#000001",
                                      "theme": "dark", "total": "#000002"})");
    EXPECT_EQ(s.theme, "light");
    EXPECT_EQ(s.total, "#000001");
}

TEST_F(SettingsFile, ResetColorsKeepsLanguageThemeAndOrientation) {
    store().mutable_get() = kill_settings(1);
    store().mutable_get().reset_colors();
    store().save();
    store().mutable_get() = Settings{};
    store().load();
    Settings expected;
    expected.theme = "dark";
    expected.orientation = "horizontal";
    EXPECT_EQ(store().get(), expected);
}

TEST_F(SettingsFile, SnapDirectoryWinsOverHome) {
    TempTree snap;
    m_home.write(FILE_PATH, R"({"theme": "light"})");
    snap.write("config/settings.json", R"({"theme": "dark"})");
    setenv("SNAP_USER_COMMON", snap.root().c_str(), 1);
    store().load();
    EXPECT_EQ(store().get().theme, "dark");
    store().mutable_get().total = "#ABCDEF";
    store().save();
    unsetenv("SNAP_USER_COMMON");
    EXPECT_NE(snap.read("config/settings.json").find("#ABCDEF"), std::string::npos);
    EXPECT_EQ(m_home.read(FILE_PATH), R"({"theme": "light"})");
}

TEST_F(SettingsFile, WithoutHomeTheFileLiesBelowTheWorkingDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_home.root());
    unsetenv("HOME");
    store().mutable_get().theme = "dark";
    store().save();
    std::filesystem::current_path(before);
    EXPECT_NE(m_home.read(FILE_PATH).find("\"theme\": \"dark\""), std::string::npos);
}

TEST_F(SettingsFile, UnwritableDirectoryKeepsTheProgramsValues) {
    // A regular file where the directory should be stops root too.
    m_home.write(".config", "not a directory");
    store().mutable_get().theme = "dark";
    store().save();
    store().load();
    EXPECT_EQ(store().get().theme, "dark");
    EXPECT_EQ(m_home.read(".config"), "not a directory");
}

TEST_F(SettingsFile, FailedWriteLeavesTheOldFileWhole) {
    const std::string tmp = m_home.path(std::string(FILE_PATH) + ".tmp");
    for (const BlockedWrite& c : BLOCKED_WRITES) {
        SCOPED_TRACE(c.name);
        m_home.write(FILE_PATH, DEFAULT_FILE);
        std::filesystem::remove_all(tmp);
        c.block(tmp);
        store().mutable_get().theme = "dark";
        store().save();
        EXPECT_EQ(m_home.read(FILE_PATH), DEFAULT_FILE);
        store().mutable_get() = Settings{};
        store().load();
        EXPECT_EQ(store().get().theme, "auto");
    }
    std::filesystem::remove_all(tmp);
}

// ---- both stores under SIGKILL ----

void expect_one_of_the_variants(int round) {
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().load();
    const Settings& s = SettingsStore::instance().get();
    EXPECT_TRUE(s == kill_settings(0) || s == kill_settings(1))
        << "round " << round << ": settings are neither the old nor the new values";
    for (bool horizontal : {false, true}) {
        const WindowGeometry g = GeometryStore::instance().load(horizontal);
        bool matched = false;
        for (int variant : {0, 1}) {
            const WindowGeometry want = kill_geometry(variant, horizontal);
            matched =
                matched || (g.valid && g.x == want.x && g.y == want.y && g.width == want.width &&
                            g.height == want.height && g.num_columns == want.num_columns);
        }
        EXPECT_TRUE(matched) << "round " << round << (horizontal ? ": horizontal" : ": vertical")
                             << " geometry torn: " << g.x << ',' << g.y << ' ' << g.width << 'x'
                             << g.height << " cols " << g.num_columns;
    }
}

TEST_F(SettingsFile, KilledWritersNeverLeaveTornFiles) {
    constexpr int ROUNDS = 200;
    char* argv[] = {const_cast<char*>(SETTINGS_KILL_CHILD), nullptr};
    for (int round = 0; round < ROUNDS; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        ASSERT_EQ(spawned, 0) << SETTINGS_KILL_CHILD;
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        // Spread the kills over several loop passes, at a different point in each round.
        const long delay_us = (round * 7919L) % 3000;
        timespec pause{0, delay_us * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the child ended before its first save";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
        expect_one_of_the_variants(round);
        if (HasFailure())
            return;
    }
}

// ---- several copies sharing one home ----

struct SavedTexts {
    std::string settings[2];
    std::string geometry[2];
};

// Each variant's files as a save writes them, from saves in a home of their own.
SavedTexts saved_texts() {
    TempTree home;
    const std::string before = std::getenv("HOME");
    setenv("HOME", home.root().c_str(), 1);
    SavedTexts texts;
    for (int variant : {0, 1}) {
        SettingsStore::instance().mutable_get() = kill_settings(variant);
        SettingsStore::instance().save();
        for (bool horizontal : {false, true}) {
            const WindowGeometry g = kill_geometry(variant, horizontal);
            GeometryStore::instance().save(g.x, g.y, g.width, g.height, g.num_columns, horizontal);
        }
        GeometryStore::instance().flush();
        texts.settings[variant] = home.read(FILE_PATH);
        texts.geometry[variant] = home.read(".config/Vantorel/geometry.json");
    }
    setenv("HOME", before.c_str(), 1);
    return texts;
}

pid_t spawn_ready_writer() {
    char* argv[] = {const_cast<char*>(SETTINGS_KILL_CHILD), nullptr};
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char byte = 0;
    if (child > 0 && read(ready[0], &byte, 1) != 1) {
        waitpid(child, nullptr, 0);
        child = -1;
    }
    close(ready[0]);
    return child;
}

// Copies that run without a session bus each write both files all the time; every version a
// reader meets must be one that a copy wrote whole.
TEST_F(SettingsFile, SeveralCopiesNeverTearAFile) {
    constexpr int COPIES = 20;
    constexpr int READS = 6000;
    const SavedTexts texts = saved_texts();
    std::vector<pid_t> copies;
    for (int i = 0; i < COPIES; ++i) {
        const pid_t copy = spawn_ready_writer();
        if (copy > 0)
            copies.push_back(copy);
    }
    int torn_settings = 0;
    int torn_geometry = 0;
    for (int i = 0; i < READS && copies.size() == COPIES; ++i) {
        const std::string settings = m_home.read(FILE_PATH);
        const std::string geometry = m_home.read(".config/Vantorel/geometry.json");
        torn_settings += settings != texts.settings[0] && settings != texts.settings[1];
        torn_geometry += geometry != texts.geometry[0] && geometry != texts.geometry[1];
        const timespec pause{0, 100'000};
        nanosleep(&pause, nullptr);
    }
    for (pid_t copy : copies) {
        kill(copy, SIGKILL);
        waitpid(copy, nullptr, 0);
    }
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(COPIES)) << SETTINGS_KILL_CHILD;
    RecordProperty("torn_settings_reads", torn_settings);
    RecordProperty("torn_geometry_reads", torn_geometry);
    std::printf("torn reads of %d: settings.json %d, geometry.json %d\n", READS, torn_settings,
                torn_geometry);
    EXPECT_EQ(torn_settings, 0);
    EXPECT_EQ(torn_geometry, 0);
}

} // namespace
