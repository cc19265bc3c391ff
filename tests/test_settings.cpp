/*
 * Checks how SettingsStore reads and writes its JSON file, and how that file and the one of
 * GeometryStore fare when writers are killed or run side by side. The fixture points HOME at a
 * temporary tree and resets the store; a test then writes a text and loads it, or changes the
 * settings, saves and compares the bytes. The stores are single instances for the whole process,
 * so cases in a loop reset them where an earlier value could mislead. The last tests start
 * SETTINGS_KILL_CHILD, which inherits HOME, and accept just the values of the two kill variants.
 */
#include "blocked_writes.h"
#include "look/i18n.h"
#include "ordinary_user_child.h"
#include "settings_kill_values.h"
#include "store/colour_slots.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "temp_tree.h"
#include "write_limits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. posix_spawn passes it on, which is how a child
// gets the HOME that the fixture set.
extern char** environ;

namespace {

const char* const FILE_PATH = ".config/Vantorel/settings.json";

// The exact bytes of a save of the defaults, with key order, indent and final line break. It is
// compared as a whole, so a new setting or a changed default must be entered here too.
// ASaveKeepsMembersItDoesNotKnow also searches it for the theme line and for the closing 120.
const char* const DEFAULT_FILE = "{\n"
                                 "  \"language\": \"auto\",\n"
                                 "  \"theme\": \"auto\",\n"
                                 "  \"orientation\": \"vertical\",\n"
                                 "  \"wayland_window\": \"auto\",\n"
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
                                 "  \"group3\": \"#8066D9\",\n"
                                 "  \"all_workspaces\": \"on\",\n"
                                 "  \"alert_hot\": \"on\",\n"
                                 "  \"alert_throttled\": \"on\",\n"
                                 "  \"alert_pegged\": \"off\",\n"
                                 "  \"alert_busy\": \"off\",\n"
                                 "  \"alert_lost\": \"off\",\n"
                                 "  \"alert_pegged_seconds\": 60,\n"
                                 "  \"alert_busy_seconds\": 120\n"
                                 "}\n";

// Each test gets a fresh HOME and a store holding defaults.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.root().c_str(), 1);
        // This variable wins over HOME, so one inherited from the shell would send the store out
        // of the temporary tree.
        unsetenv("SNAP_USER_COMMON");
        // The instance outlives the test, and a load leaves a setting as it is when the file's
        // value is refused, so old values would leak into the next test.
        store().mutable_get() = Settings{};
    }
    static SettingsStore& store() { return SettingsStore::instance(); }
    // Loads `content` as the settings file over the current settings.
    const Settings& load_text(const std::string& content) {
        // A refused value keeps what the store holds at this moment. Callers that expect a default
        // must therefore reset the store first, while those that test keeping set another value.
        m_home.write(FILE_PATH, content);
        store().load(I18n::codes());
        return store().get();
    }
    TempTree m_home;
};

TEST_F(SettingsFile, NoFileKeepsDefaultsAndTheFirstSaveWritesTheFullLayout) {
    store().load(I18n::codes());
    EXPECT_EQ(store().get(), Settings{});
    EXPECT_FALSE(std::filesystem::exists(m_home.path(FILE_PATH)));
    // The tree is still empty here, so the save also has to create the directories above the file.
    store().save();
    EXPECT_EQ(m_home.read(FILE_PATH), DEFAULT_FILE);
    EXPECT_FALSE(std::filesystem::exists(m_home.path(std::string(FILE_PATH) + ".tmp")));
}

TEST_F(SettingsFile, EveryFieldSurvivesASaveAndALoad) {
    const Settings changed = kill_settings(1);
    store().mutable_get() = changed;
    store().save();
    // Without this reset the comparison would pass on the values still in memory, even if the save
    // had written nothing.
    store().mutable_get() = Settings{};
    store().load(I18n::codes());
    EXPECT_EQ(store().get(), changed);
}

// Members the user added by hand, which this version does not know, survive its saves as
// they stand; a known member of a value it does not take is written anew.
TEST_F(SettingsFile, ASaveKeepsMembersItDoesNotKnow) {
    // The text mixes cases on purpose: values with their own escapes and line breaks, a name
    // written with an escape, a known key of the wrong type and the unknown key n given twice.
    load_text(R"({"theme": "dark", "note": "keep \"me\" \u00e9\n", "panel": {"opacity": 0.9,
                  "list": [1, "x", null]}, "n": -1.5e3, "flag": true, "none": null,
                  "g\u00fcnter": [], "language": 7, "n": 2})");
    EXPECT_EQ(store().get().theme, "dark");
    store().mutable_get().theme = "light";
    std::string expected = DEFAULT_FILE;
    // The language is "auto" as well, so the search runs on into the next key to hit the theme.
    // The six characters replaced are the word with its quotes.
    expected.replace(expected.find("\"auto\",\n  \"orientation\""), 6, "\"light\"");
    // The unknown members follow the last known one, sorted by name. Their values keep the text
    // they had, even the line break inside panel, while the escape in the name of the second one
    // is written as the letter itself. Of the two n the last stays, and language 7 has become
    // "auto".
    expected.replace(expected.rfind("120\n}"), std::string::npos,
                     "120,\n"
                     "  \"flag\": true,\n"
                     "  \"g\u00fcnter\": [],\n"
                     "  \"n\": 2,\n"
                     "  \"none\": null,\n"
                     "  \"note\": \"keep \\\"me\\\" \\u00e9\\n\",\n"
                     "  \"panel\": {\"opacity\": 0.9,\n"
                     "                  \"list\": [1, \"x\", null]}\n"
                     "}\n");
    // The second pass saves what was loaded from the first save, so members that were doubled or
    // laid out anew on each save would show up.
    for (int save = 0; save < 2; ++save) {
        store().save();
        EXPECT_EQ(m_home.read(FILE_PATH), expected) << "save " << save;
        store().load(I18n::codes());
    }
    EXPECT_EQ(store().get().theme, "light");
    // Names that need escapes stay the same names.
    load_text(R"({"a\"b\\c\u0001": 1})");
    // The quote, the backslash and the control character have to be escaped again on writing, or
    // the next load would find no valid JSON.
    store().save();
    EXPECT_NE(m_home.read(FILE_PATH).find(R"(  "a\"b\\c\u0001": 1)"), std::string::npos)
        << m_home.read(FILE_PATH);
}

TEST_F(SettingsFile, InvalidValuesKeepTheCurrentOnes) {
    // These differ from the defaults, so keeping the current value can be told from falling back
    // to the default.
    store().mutable_get().theme = "light";
    store().mutable_get().orientation = "horizontal";
    store().mutable_get().total = "#123456";
    // The colours fail one by one: five digits, a letter beyond F, seven digits, an empty text, a
    // leading blank and a doubled hash. The words fail on an unknown code or a capital letter.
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

// A file from before the choice keeps the window on every workspace; only "on" and "off" count.
TEST_F(SettingsFile, AllWorkspacesIsOnUnlessTheFileSaysOff) {
    // `current` is what the store holds before the load. A refused value must leave it alone in
    // both directions: a JSON false does not switch an "on" off, and "no" does not switch an "off"
    // on.
    const struct {
        const char* file;
        bool current;
        bool expected;
    } cases[] = {
        {R"({"theme": "dark"})", true, true},         {R"({"all_workspaces": "off"})", true, false},
        {R"({"all_workspaces": "on"})", false, true}, {R"({"all_workspaces": false})", true, true},
        {R"({"all_workspaces": "Off"})", true, true}, {R"({"all_workspaces": "no"})", false, false},
    };
    for (const auto& c : cases) {
        store().mutable_get() = Settings{};
        store().mutable_get().on_all_workspaces = c.current;
        EXPECT_EQ(load_text(c.file).on_all_workspaces, c.expected) << c.file;
    }
    store().mutable_get().on_all_workspaces = false;
    store().save();
    // The choice is saved as a word, since a JSON true or false would be refused by the next load.
    EXPECT_NE(m_home.read(FILE_PATH).find("\"all_workspaces\": \"off\""), std::string::npos);
}

// A file from before the alerts reads as their defaults; a hold is whole seconds up to an
// hour, also those the settings window does not offer.
TEST_F(SettingsFile, AlertsReadAsTheirDefaultsUnlessTheFileSaysOtherwise) {
    const AlertChoices defaults;
    EXPECT_EQ(load_text(R"({"theme": "dark", "all_workspaces": "off"})").alerts, defaults);
    // Accepted are the exact words and a plain number. "Off" with a capital, a JSON true and a
    // number in quotes are refused, so busy, lost and the busy hold stay at their defaults.
    const Settings& s = load_text(R"({"alert_hot": "off", "alert_throttled": "on",
        "alert_pegged": "on", "alert_busy": "Off", "alert_lost": true,
        "alert_pegged_seconds": 2, "alert_busy_seconds": "30"})");
    EXPECT_FALSE(s.alerts.hot);
    EXPECT_TRUE(s.alerts.throttled);
    EXPECT_TRUE(s.alerts.pegged);
    EXPECT_FALSE(s.alerts.busy);
    EXPECT_FALSE(s.alerts.lost);
    EXPECT_EQ(s.alerts.pegged_hold, std::chrono::seconds(2));
    EXPECT_EQ(s.alerts.busy_hold, defaults.busy_hold);
    // Zero and -5 lie below the range, 3601 is one second above it and 1e9 far above. Each must
    // leave the default of 120 seconds and not be cut to the nearest bound.
    for (const char* hold : {"0", "-5", "3601", "1e9"}) {
        store().mutable_get() = Settings{};
        EXPECT_EQ(
            load_text(std::string(R"({"alert_busy_seconds": )") + hold + "}").alerts.busy_hold,
            defaults.busy_hold)
            << hold;
    }
    // The upper bound itself still counts.
    EXPECT_EQ(load_text(R"({"alert_busy_seconds": 3600})").alerts.busy_hold,
              std::chrono::seconds(3600));
}

TEST_F(SettingsFile, ThemeMustMatchExactly) {
    // The word is compared as it stands, so other capitals, blanks around it or a mere beginning
    // of it do not match. The reset makes "auto" the value that a refusal leaves.
    for (const char* theme : {"Dark", " dark", "dark ", "DARK", "dar"}) {
        store().mutable_get() = Settings{};
        EXPECT_EQ(load_text(std::string(R"({"theme": ")") + theme + "\"}").theme, "auto") << theme;
    }
    EXPECT_EQ(load_text(R"({"theme": "dark"})").theme, "dark");
}

TEST_F(SettingsFile, LanguageMustBeACatalogueCode) {
    const std::vector<LanguageInfo> languages = I18n::available();
    // back() on an empty vector is undefined, so the test has to end here, which an EXPECT would
    // not do.
    ASSERT_FALSE(languages.empty());
    const std::string code = languages.back().code;
    EXPECT_EQ(load_text("{\"language\": \"" + code + "\"}").language, code);
    // Near misses built from a code that exists: a blank before it and one character after it must
    // not be trimmed into a match.
    for (std::string bad : {std::string("xx"), " " + code, code + "_", std::string("EN"),
                            std::string("Auto"), std::string("")}) {
        // The load before the loop stored a real code, and a refused value would leave that code
        // in place.
        store().mutable_get().language = "auto";
        EXPECT_EQ(load_text("{\"language\": \"" + bad + "\"}").language, "auto") << bad;
    }
    EXPECT_EQ(load_text(R"({"language": "auto"})").language, "auto");
}

TEST_F(SettingsFile, ColourWithoutHashIsKeptAsWrittenAndSavedBackUnchanged) {
    // Six digits without the hash are taken and not brought into the usual form, so the save gives
    // back the text the user wrote.
    EXPECT_EQ(load_text(R"({"group2": "abcdef"})").groups[2], "abcdef");
    store().save();
    EXPECT_NE(m_home.read(FILE_PATH).find("  \"group2\": \"abcdef\",\n"), std::string::npos);
}

TEST_F(SettingsFile, KeyOrderLineBreaksAndOtherKeysDoNotMatter) {
    // The same three settings in three layouts. In the last one the nested object has a theme and
    // a group3 of its own, which must not be taken for the members at the top level.
    const char* variants[] = {
        R"({"group3":"#000003","theme":"dark","extra":"#FFFFFF","total":"#000004"})",
        "{\n\t\"total\"  :\n  \"#000004\",\n\"group3\":\"#000003\",\n\"theme\": \"dark\"\n}\n",
        R"({"extra": {"theme": "light", "group3": "#000009"}, "list": [1, "x", null, [true]],
            "theme" : "dark" , "group3": "#000003", "n": -1.5e3, "total":"#000004"})",
    };
    for (const char* text : variants) {
        store().mutable_get() = Settings{};
        const Settings& s = load_text(text);
        EXPECT_EQ(s.theme, "dark") << text;
        EXPECT_EQ(s.total, "#000004") << text;
        EXPECT_EQ(s.groups[3], "#000003") << text;
        // None of the texts names group0, so it has to keep its default.
        EXPECT_EQ(s.groups[0], colour_slots::of_group(0).light_default) << text;
    }
}

TEST_F(SettingsFile, TheLastOfTwinKeysWinsAsInJsonReaders) {
    const Settings& s = load_text(R"({"theme": "light", "total": "#000001",
                                      "theme": "dark", "total": "#000002"})");
    EXPECT_EQ(s.theme, "dark");
    EXPECT_EQ(s.total, "#000002");
}

TEST_F(SettingsFile, TheFileIsReadAsJsonIsRead) {
    struct Case {
        const char* text;
        const char* theme;
        const char* total;
    };
    const Case cases[] = {
        // A value of another type is missing, and the next name is no value.
        {R"({"theme": 1, "dark": 0, "total": "#000004"})", "auto", "#000004"},
        {R"({"theme": true, "total": "#000004"})", "auto", "#000004"},
        {R"({"theme": null, "total": ["#000004"]})", "auto",
         colour_slots::ALL[colour_slots::TOTAL].light_default},
        {R"({"theme": {"theme": "dark"}, "total": 123456})", "auto",
         colour_slots::ALL[colour_slots::TOTAL].light_default},
        {R"({"theme": ["dark", "light"], "total": "#000004"})", "auto", "#000004"},
        {R"({"theme"   :   "dark"})", "dark", colour_slots::ALL[colour_slots::TOTAL].light_default},
        {R"({"th\u0065me": "d\u0061rk", "total": "\u0023000004"})", "dark", "#000004"},
        {R"({"theme": "da\"rk", "total": "#000004\n"})", "auto",
         colour_slots::ALL[colour_slots::TOTAL].light_default},
        {"\xEF\xBB\xBF{\"theme\": \"dark\"}", "dark",
         colour_slots::ALL[colour_slots::TOTAL].light_default},
        {R"({"theme": "light", "theme": 2})", "auto",
         colour_slots::ALL[colour_slots::TOTAL].light_default},
    };
    for (const Case& c : cases) {
        store().mutable_get() = Settings{};
        const Settings& s = load_text(c.text);
        EXPECT_EQ(s.theme, c.theme) << c.text;
        EXPECT_EQ(s.total, c.total) << c.text;
    }
}

// It may hold the user's choices in a form the program does not know: a save of the defaults
// would lose them.
TEST_F(SettingsFile, AFileThatIsNoJsonObjectIsKeptAndSaysSo) {
    // Each text has one fault: a brace, quote or comma wrong, something other than a single object
    // at the top, a raw tab or a byte that is not UTF-8 within a string, or a number, escape or
    // word that JSON does not have. A reader that just searched for the key would still find a
    // theme in them.
    const char* texts[] = {
        R"({"theme": "dark")",
        R"({"theme": 'dark'})",
        R"({"theme": "dark",})",
        R"({theme: "dark"})",
        R"(["theme", "dark"])",
        R"("theme": "dark")",
        R"({"theme": "dark"} {"theme": "light"})",
        R"(garbage "theme": "dark" tail)",
        "{\"theme\": \"da\trk\"}",
        "{\"theme\": \"dark\", \"x\": \"\xFF\"}",
        R"({"theme": "dark", "x": 01})",
        R"({"theme": "dark", "x": 1.})",
        R"({"theme": "dark", "x": -})",
        R"({"theme": "dark", "x": "\x41"})",
        R"({"theme": "dark", "x": tru})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A tree for each text, so that neither the file nor anything else from the case before is
        // left over. SetUp points HOME back to its own tree for the next test.
        TempTree home;
        setenv("HOME", home.root().c_str(), 1);
        home.write(FILE_PATH, text);
        store().mutable_get() = Settings{};
        // The capture spans the load and the save, so the message may come from either of them.
        testing::internal::CaptureStderr();
        store().load(I18n::codes());
        // A refused file changes nothing, not even by the members that stand before the fault.
        EXPECT_EQ(store().get(), Settings{});
        store().mutable_get().theme = "light";
        store().save();
        const std::string said = testing::internal::GetCapturedStderr();
        // The theme has changed in memory, yet the save must leave the file byte for byte as it
        // was.
        EXPECT_EQ(home.read(FILE_PATH), text);
        EXPECT_NE(said.find(home.path(FILE_PATH) + " is not a JSON object"), std::string::npos)
            << said;
        // The running window still has the change.
        EXPECT_EQ(store().get().theme, "light");
    }
}

TEST_F(SettingsFile, NestingBeyondAnyFileOfTheProgramIsNoJson) {
    // A reader that calls itself for each bracket without a limit could run out of stack at this
    // depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    store().mutable_get().theme = "light";
    // The whole file is refused: "dark" stands before the deep part and is still not taken.
    EXPECT_EQ(load_text("{\"theme\": \"dark\", \"x\": " + deep + "}").theme, "light");
    // Five levels inside the outer object are fine, which shows that the depth was refused above
    // and not nesting as such.
    EXPECT_EQ(load_text("{\"theme\": \"dark\", \"x\": [[[{\"y\": [1]}]]]}").theme, "dark");
}

// A file from before the choice existed means the automatic way; only the two values count.
TEST_F(SettingsFile, WaylandWindowIsAutomaticUnlessTheFileSaysNative) {
    EXPECT_EQ(load_text(R"({"theme": "dark"})").wayland_window, "auto");
    EXPECT_FALSE(store().get().native_wayland());
    EXPECT_EQ(load_text(R"({"wayland_window": "native"})").wayland_window, "native");
    EXPECT_TRUE(store().get().native_wayland());
    // The store holds "native" from the load above, so a refused value that fell back to "auto"
    // would be noticed.
    for (const char* bad : {"Native", "x11", "", " native"})
        EXPECT_EQ(load_text(std::string(R"({"wayland_window": ")") + bad + "\"}").wayland_window,
                  "native")
            << bad;
    EXPECT_EQ(load_text(R"({"wayland_window": "auto"})").wayland_window, "auto");
}

TEST_F(SettingsFile, ResetColorsKeepsLanguageThemeAndOrientation) {
    store().mutable_get() = kill_settings(1);
    store().mutable_get().reset_colors();
    store().save();
    store().mutable_get() = Settings{};
    store().load(I18n::codes());
    // Starts from the defaults, which gives the colours after the reset, and then names the fields
    // that must come through it. The comparison also covers the file, as the store was emptied
    // between the save and the load.
    Settings expected;
    expected.theme = "dark";
    expected.orientation = "horizontal";
    expected.on_all_workspaces = false;
    expected.wayland_window = "native";
    expected.alerts = kill_settings(1).alerts;
    EXPECT_EQ(store().get(), expected);
}

TEST_F(SettingsFile, SnapDirectoryWinsOverHome) {
    TempTree snap;
    m_home.write(FILE_PATH, R"({"theme": "light"})");
    // The path lies directly below the snap directory, without the .config part used below HOME.
    // The two files differ in their theme, so the load tells which one was read.
    snap.write("config/settings.json", R"({"theme": "dark"})");
    setenv("SNAP_USER_COMMON", snap.root().c_str(), 1);
    store().load(I18n::codes());
    EXPECT_EQ(store().get().theme, "dark");
    store().mutable_get().total = "#ABCDEF";
    store().save();
    unsetenv("SNAP_USER_COMMON");
    EXPECT_NE(snap.read("config/settings.json").find("#ABCDEF"), std::string::npos);
    // The home file still has its original text, so the save went to the snap directory alone.
    EXPECT_EQ(m_home.read(FILE_PATH), R"({"theme": "light"})");
}

// An unset or empty HOME takes the home from the password database, never the working
// directory, and an empty SNAP_USER_COMMON is no snap. Run as another user, whose home the
// test process may not touch.
TEST_F(SettingsFile, WithoutAHomeTheFilesGoToTheHomeOfThePasswordDatabase) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs root, to run the store as the user nobody";
    // getpwnam returns storage that a later call may overwrite, so the fields needed are copied
    // out here.
    const std::string nobody_file = std::string(nobody->pw_dir) + "/" + FILE_PATH;
    const uid_t nobody_uid = nobody->pw_uid;
    const gid_t nobody_gid = nobody->pw_gid;
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> snap;
        std::string file;
    };
    // nullopt leaves a variable unset, an empty string sets it to nothing; the two must act alike.
    // The last row has a real HOME, which an empty snap variable must not override.
    const Case cases[] = {
        {std::nullopt, std::nullopt, nobody_file},
        {"", std::nullopt, nobody_file},
        {std::nullopt, "", nobody_file},
        {"", "", nobody_file},
        {m_home.path("elsewhere"), "", m_home.path("elsewhere/") + FILE_PATH},
    };
    // The user nobody could write here, as a working directory that the store must not use.
    TempTree working;
    // If the user could not write here, a save that wrongly used a relative path would fail unseen
    // and the check for an empty directory would pass.
    std::filesystem::permissions(working.root(), std::filesystem::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ordinary_user::Result run = ordinary_user::run([&] {
            // The group is changed first: after setuid the process is no longer root and could not
            // change it any more.
            if (chdir(working.root().c_str()) != 0 || setgid(nobody_gid) != 0 ||
                setuid(nobody_uid) != 0)
                return 1;
            for (const auto& [name, value] :
                 {std::pair{"HOME", c.home}, std::pair{"SNAP_USER_COMMON", c.snap}}) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
            SettingsStore::instance().save();
            // The path goes back through the output, so the choice can be checked even where that
            // user's home does not exist or cannot be written.
            std::printf("%s", config_path("settings.json").c_str());
            return 0;
        });
        // A negative status is kept apart from the codes 0 and 1 that the function above returns,
        // and skips the test instead of failing it.
        if (run.status < 0)
            GTEST_SKIP() << "cannot drop the capabilities that let root write any file";
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.file);
        EXPECT_TRUE(std::filesystem::is_empty(working.root()));
    }
}

TEST_F(SettingsFile, UnwritableDirectoryKeepsTheProgramsValues) {
    // A regular file where the directory should be stops root too.
    m_home.write(".config", "not a directory");
    store().mutable_get().theme = "dark";
    store().save();
    // There is still no file to read, so the load has to leave "dark" in the store.
    store().load(I18n::codes());
    EXPECT_EQ(store().get().theme, "dark");
    EXPECT_EQ(m_home.read(".config"), "not a directory");
}

// Looks for ".tmp" anywhere in a name, so a temporary file with something after that part is found
// too. The directory must exist, or the iterator throws.
bool has_temporary_file(const std::string& dir) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(SettingsFile, FailedOrRefusedWriteLeavesTheOldFileWhole) {
    const std::string config = m_home.path(".config");
    // Both loops end with this. The old bytes must be in place with no temporary file beside them,
    // and the file must still load; the "dark" that was never written must be gone.
    auto expect_old_file_kept = [&] {
        EXPECT_EQ(m_home.read(FILE_PATH), DEFAULT_FILE);
        EXPECT_FALSE(has_temporary_file(config));
        store().mutable_get() = Settings{};
        store().load(I18n::codes());
        EXPECT_EQ(store().get().theme, "auto");
    };
    for (const BlockedWrite& c : BLOCKED_WRITES) {
        SCOPED_TRACE(c.name);
        // Removes the whole directory, so that what the previous case left at the temporary path
        // cannot affect this one.
        std::filesystem::remove_all(config);
        m_home.write(FILE_PATH, DEFAULT_FILE);
        // Gets the path with .tmp added, not that of the settings file, whose content has to
        // survive.
        c.block(m_home.path(FILE_PATH) + ".tmp");
        store().load(I18n::codes());
        store().mutable_get().theme = "dark";
        store().save();
        expect_old_file_kept();
    }
    for (const WriteLimit& limit : WRITE_LIMITS) {
        SCOPED_TRACE(limit.name);
        std::filesystem::remove_all(config);
        m_home.write(FILE_PATH, DEFAULT_FILE);
        store().load(I18n::codes());
        store().mutable_get().theme = "dark";
        {
            // The inner block bounds the lifetime of the limit, so the checks after it read and
            // load files without the limit.
            const ScopedWriteLimit lowered(limit.resource, limit.limit);
            store().save();
        }
        expect_old_file_kept();
    }
}

// ---- both stores under SIGKILL ----

void expect_one_of_the_variants(int round) {
    // Keeps the settings of an earlier round from standing in for what the file holds now.
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().load(I18n::codes());
    const Settings& s = SettingsStore::instance().get();
    // The kill may fall before or after a write is finished, so either variant is right. Fields
    // from both in one file would mean a torn write.
    EXPECT_TRUE(s == kill_settings(0) || s == kill_settings(1))
        << "round " << round << ": settings are neither the old nor the new values";
    // Each layout is matched by itself: a vertical set of one variant beside a horizontal set of
    // the other is no tear, because they are saved one after the other.
    for (bool horizontal : {false, true}) {
        const WindowGeometry g = GeometryStore::instance().load(horizontal);
        bool matched = false;
        for (int variant : {0, 1}) {
            const WindowGeometry want = kill_geometry(variant, horizontal);
            // An entry that could not be read is not valid and matches neither variant, whatever
            // numbers it holds.
            matched =
                matched || (g.valid && g.x == want.x && g.y == want.y && g.width == want.width &&
                            g.height == want.height && g.num_columns == want.num_columns);
        }
        EXPECT_TRUE(matched) << "round " << round << (horizontal ? ": horizontal" : ": vertical")
                             << " geometry torn: " << g.x << ',' << g.y << ' ' << g.width << 'x'
                             << g.height << " cols " << g.num_columns;
    }
}

// A child that saves both stores without end, once it has saved them the first time; -1 if
// it could not start or ended before.
pid_t spawn_ready_writer() {
    char* argv[] = {const_cast<char*>(SETTINGS_KILL_CHILD), nullptr};
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. One byte from it tells that
    // the first save is done.
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Has to come before the read: while this process held a write end open, a child that ended
    // early would bring no end of file and the read would wait forever.
    close(ready[1]);
    char byte = 0;
    // Anything but one byte means that no first save was reported. The child is waited for so that
    // it does not remain as a zombie, and the caller gets -1.
    if (child > 0 && read(ready[0], &byte, 1) != 1) {
        waitpid(child, nullptr, 0);
        child = -1;
    }
    close(ready[0]);
    return child;
}

TEST_F(SettingsFile, KilledWritersNeverLeaveTornFiles) {
    constexpr int ROUNDS = 200;
    for (int round = 0; round < ROUNDS; ++round) {
        const pid_t child = spawn_ready_writer();
        ASSERT_GT(child, 0) << SETTINGS_KILL_CHILD << " ended before its first save";
        // Spread the kills over several loop passes, at a different point in each round.
        const long delay_us = (round * 7919L) % 3000;
        // Microseconds become nanoseconds, at most 2,999,000, which tv_nsec can hold. Round 1
        // waits 7919 % 3000 = 1919 microseconds, round 2 waits 838.
        timespec pause{0, delay_us * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        // The kill takes effect at some later moment, so the files may be looked at only once the
        // child is known to be gone.
        waitpid(child, &status, 0);
        // The child saves without end; if it exited by itself, the round would not have tested a
        // kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
        expect_one_of_the_variants(round);
        // One torn round is enough. Further rounds would write over its files and repeat the
        // message.
        if (HasFailure())
            return;
    }
}

// ---- several copies sharing one home ----

struct SavedTexts {
    // Indexed by variant, as in kill_settings.
    std::string settings[2];
    // By the variants of the vertical and of the horizontal set: a copy that saves one layout
    // keeps the other as it finds it, which another copy may have written.
    std::string geometry[2][2];

    // The whole text has to equal one of the four combinations; a file cut short or put together
    // from two writes equals none.
    bool known_geometry(const std::string& text) const {
        for (const auto& by_vertical : geometry)
            for (const std::string& known : by_vertical)
                if (text == known)
                    return true;
        return false;
    }
};

// Each variant's files as a save writes them, from saves in a home of their own.
SavedTexts saved_texts() {
    TempTree home;
    // Copied, because the setenv below may make the pointer from getenv invalid. SetUp has set
    // HOME, so it is not null here.
    const std::string before = std::getenv("HOME");
    setenv("HOME", home.root().c_str(), 1);
    SavedTexts texts;
    for (int variant : {0, 1}) {
        save_kill_variant(variant);
        texts.settings[variant] = home.read(FILE_PATH);
    }
    for (int vertical : {0, 1})
        for (int horizontal : {0, 1}) {
            // For vertical 1 and horizontal 0 this saves the vertical set of variant 1 and the
            // horizontal set of variant 0 into the same file.
            for (const auto& [variant, is_horizontal] :
                 {std::pair{vertical, false}, std::pair{horizontal, true}}) {
                const WindowGeometry g = kill_geometry(variant, is_horizontal);
                GeometryStore::instance().save(g.x, g.y, g.width, g.height, g.num_columns,
                                               is_horizontal);
            }
            // The file is read after the flush, so that both saves above are in the text.
            GeometryStore::instance().flush();
            texts.geometry[vertical][horizontal] = home.read(".config/Vantorel/geometry.json");
        }
    // Back to the tree of the fixture, which the copies started later have to inherit.
    setenv("HOME", before.c_str(), 1);
    return texts;
}

// Copies that run without a session bus each write both files all the time; every version a
// reader meets must be one that a copy wrote whole.
TEST_F(SettingsFile, SeveralCopiesNeverTearAFile) {
    constexpr int COPIES = 20;
    constexpr int READS = 6000;
    // Comes before the first copy starts, because it points HOME elsewhere for a while.
    const SavedTexts texts = saved_texts();
    std::vector<pid_t> copies;
    for (int i = 0; i < COPIES; ++i) {
        const pid_t copy = spawn_ready_writer();
        // A failed start is just left out of the list. An ASSERT here would leave the test while
        // the copies already started kept writing.
        if (copy > 0)
            copies.push_back(copy);
    }
    int torn_settings = 0;
    int torn_geometry = 0;
    // The reads are skipped unless all copies run. Each one has reported its first save by then,
    // so both files exist.
    for (int i = 0; i < READS && copies.size() == COPIES; ++i) {
        const std::string settings = m_home.read(FILE_PATH);
        const std::string geometry = m_home.read(".config/Vantorel/geometry.json");
        // The comparison counts as 0 or 1. One read must equal one variant as a whole, since the
        // text may change again before the next read.
        torn_settings += settings != texts.settings[0] && settings != texts.settings[1];
        torn_geometry += !texts.known_geometry(geometry);
        // A tenth of a millisecond, so the 6000 reads spread over at least 0.6 seconds of writing.
        const timespec pause{0, 100'000};
        nanosleep(&pause, nullptr);
    }
    // Runs before any ASSERT, which would return from the test and leave endless writers behind.
    for (pid_t copy : copies) {
        kill(copy, SIGKILL);
        waitpid(copy, nullptr, 0);
    }
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(COPIES)) << SETTINGS_KILL_CHILD;
    // Puts the counts into the test report, also when the test passes.
    RecordProperty("torn_settings_reads", torn_settings);
    RecordProperty("torn_geometry_reads", torn_geometry);
    std::printf("torn reads of %d: settings.json %d, geometry.json %d\n", READS, torn_settings,
                torn_geometry);
    EXPECT_EQ(torn_settings, 0);
    EXPECT_EQ(torn_geometry, 0);
}

} // namespace
