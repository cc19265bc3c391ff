#include "i18n.h"
#include "i18n_data.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The printf conversions of a pattern, e.g. "%d of %5.2f%%" -> {"d", "f"}.
std::vector<std::string> conversions(const char* pattern) {
    std::vector<std::string> out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p == '%') {
            continue;
        }
        std::string specifier;
        while (*p != '\0' && std::strchr("-+ #0123456789.*hlLqjzt", *p) != nullptr) {
            specifier += *p++;
        }
        if (*p == '\0') {
            out.push_back(specifier + "<end>");
            break;
        }
        out.push_back(specifier + *p);
    }
    return out;
}

int key_index(const char* key) {
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        if (std::strcmp(i18n_data::KEYS[i], key) == 0) {
            return i;
        }
    }
    return -1;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(I18nCatalogue, KeysAreSortedForBinarySearch) {
    ASSERT_EQ(i18n_data::KEY_COUNT, 34);
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        ASSERT_NE(i18n_data::KEYS[i], nullptr) << i;
        if (i > 0) {
            EXPECT_LT(std::strcmp(i18n_data::KEYS[i - 1], i18n_data::KEYS[i]), 0)
                << "\"" << i18n_data::KEYS[i - 1] << "\" before \"" << i18n_data::KEYS[i] << "\"";
        }
    }
}

TEST(I18nCatalogue, LanguageTableOrderAndDirection) {
    ASSERT_EQ(i18n_data::LANG_COUNT, 44);
    EXPECT_STREQ(i18n_data::LANGS[0].code, "ar");
    EXPECT_STREQ(i18n_data::LANGS[8].code, "en");
    EXPECT_STREQ(i18n_data::LANGS[43].code, "zh_TW");
    std::set<std::string> rtl;
    for (int i = 0; i < i18n_data::LANG_COUNT; ++i) {
        const auto& lang = i18n_data::LANGS[i];
        if (i > 0) {
            EXPECT_LT(std::strcmp(i18n_data::LANGS[i - 1].code, lang.code), 0) << lang.code;
        }
        EXPECT_NE(std::strlen(lang.native_name), 0u) << lang.code;
        if (lang.rtl) {
            rtl.insert(lang.code);
        }
    }
    EXPECT_EQ(rtl, (std::set<std::string>{"ar", "fa", "he", "ur"}));
}

// Every value goes to printf with the key's arguments, so a lost, extra or reordered
// specifier would read the wrong argument.
TEST(I18nCatalogue, EveryValueIsCompleteAndKeepsItsSpecifiers) {
    const int balanced_h = key_index("Balanced-H");
    const int balanced_l = key_index("Balanced-L");
    ASSERT_GE(balanced_h, 0);
    ASSERT_GE(balanced_l, 0);
    for (const auto& lang : i18n_data::LANGS) {
        ASSERT_NE(lang.values, nullptr) << lang.code;
        for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
            const char* value = lang.values[i];
            ASSERT_NE(value, nullptr) << lang.code << " [" << i << "]";
            EXPECT_NE(value[0], '\0') << lang.code << " [" << i << "]";
            EXPECT_EQ(conversions(value), conversions(i18n_data::KEYS[i]))
                << lang.code << " [" << i << "] \"" << value << "\"";
        }
        EXPECT_TRUE(ends_with(lang.values[balanced_h], " (H)")) << lang.code;
        EXPECT_TRUE(ends_with(lang.values[balanced_l], " (L)")) << lang.code;
    }
}

TEST(I18nCatalogue, EnglishIsTheKeyAndOtherLanguagesAreTranslated) {
    const auto& en = i18n_data::LANGS[8];
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        const std::string key = i18n_data::KEYS[i];
        if (key == "Balanced-H" || key == "Balanced-L") {
            continue;
        }
        EXPECT_EQ(key, en.values[i]);
    }
    // A table left as a copy of English would pass every other check.
    for (const auto& lang : i18n_data::LANGS) {
        if (&lang == &en) {
            continue;
        }
        int differing = 0;
        for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
            differing += std::strcmp(lang.values[i], en.values[i]) != 0;
        }
        EXPECT_GT(differing, i18n_data::KEY_COUNT / 2) << lang.code;
    }
}

TEST(I18nLookup, KeysWithoutTranslationComeBackUnchanged) {
    I18n& i18n = I18n::instance();
    i18n.set_language("de");
    EXPECT_EQ(i18n.tr(nullptr), nullptr);
    const char* empty = "";
    EXPECT_EQ(i18n.tr(empty), empty);
    const char* unknown = "Not in the catalogue";
    EXPECT_EQ(i18n.tr(unknown), unknown);
    const char* before_first = "!";
    EXPECT_EQ(i18n.tr(before_first), before_first);
    const char* after_last = "~";
    EXPECT_EQ(i18n.tr(after_last), after_last);
    const char* prefix = "Balance";
    EXPECT_EQ(i18n.tr(prefix), prefix);
    // A null pattern must not reach printf or a std::string constructor.
    const char* none = nullptr;
    EXPECT_EQ(i18n.trf(none), "");
}

TEST(I18nLookup, TranslatesAndFormatsInTheLanguageInEffect) {
    I18n& i18n = I18n::instance();
    i18n.set_language("de");
    EXPECT_STREQ(i18n.tr("Orientation"), "Ausrichtung");
    EXPECT_STREQ(i18n.tr("%d Cores"), "%d Kerne");
    EXPECT_STREQ(i18n.tr("Vertical"), "Vertikal");
    EXPECT_EQ(i18n.trf("Core %d", 3), "Kern 3");
    EXPECT_EQ(i18n.trf("%d Cores / %d Threads", 8, 16), "8 Kerne / 16 Threads");
    EXPECT_EQ(i18n.trf("Unknown %d of %d", 1, 2), "Unknown 1 of 2");

    i18n.set_language("en");
    EXPECT_STREQ(i18n.tr("Balanced-H"), "Balanced (H)");
    EXPECT_STREQ(i18n.tr("Balanced-L"), "Balanced (L)");
    EXPECT_EQ(i18n.trf("Core %d", 12), "Core 12");
}

// Each language's own row must be the one in effect, not a neighbour's.
TEST(I18nLanguage, EveryAvailableLanguageCanBeChosen) {
    const auto langs = I18n::available();
    ASSERT_EQ(langs.size(), 44u);
    EXPECT_EQ(langs.front().code, "ar");
    EXPECT_EQ(langs.back().code, "zh_TW");
    I18n& i18n = I18n::instance();
    const int settings = key_index("Settings");
    for (size_t i = 0; i < langs.size(); ++i) {
        EXPECT_EQ(langs[i].native_name, i18n_data::LANGS[i].native_name);
        i18n.set_language(langs[i].code);
        EXPECT_EQ(i18n.language(), langs[i].code);
        EXPECT_EQ(i18n.effective_language(), langs[i].code);
        EXPECT_EQ(i18n.is_rtl(), langs[i].rtl) << langs[i].code;
        EXPECT_EQ(i18n.tr("Settings"), i18n_data::LANGS[i].values[settings]) << langs[i].code;
    }
}

TEST(I18nLanguage, DirectionAndFontFamily) {
    struct Case {
        const char* code;
        bool rtl;
        const char* font;
    };
    const Case cases[] = {
        {"he", true, "sans-serif"},  {"ar", true, "sans-serif"},  {"fa", true, "sans-serif"},
        {"ur", true, "sans-serif"},  {"ja", false, "sans-serif"}, {"zh_TW", false, "sans-serif"},
        {"th", false, "sans-serif"}, {"de", false, "monospace"},  {"en", false, "monospace"},
        {"ru", false, "monospace"},
    };
    I18n& i18n = I18n::instance();
    for (const auto& c : cases) {
        i18n.set_language(c.code);
        EXPECT_EQ(i18n.is_rtl(), c.rtl) << c.code;
        EXPECT_STREQ(i18n.ui_font_family(), c.font) << c.code;
    }
}

TEST(I18nLanguage, UnknownCodeIsKeptButEnglishIsUsed) {
    I18n& i18n = I18n::instance();
    i18n.set_language("he");
    i18n.set_language("xx");
    EXPECT_EQ(i18n.language(), "xx");
    EXPECT_EQ(i18n.effective_language(), "en");
    EXPECT_FALSE(i18n.is_rtl());
    EXPECT_STREQ(i18n.tr("Settings"), "Settings");
    EXPECT_STREQ(i18n.ui_font_family(), "monospace");

    // A code must match exactly: no case folding and no region fallback for a stored setting.
    for (const char* code : {"DE", "de_DE", "zh_tw", "zh_CN"}) {
        i18n.set_language(code);
        EXPECT_EQ(i18n.effective_language(), "en") << code;
    }
}

TEST(I18nLanguage, EmptyCodeMeansAutomatic) {
    I18n& i18n = I18n::instance();
    i18n.set_language("de");
    i18n.set_language("");
    EXPECT_EQ(i18n.language(), "auto");
    EXPECT_EQ(i18n.effective_language(), I18n::detect_system_language());
}

// GLib reads the language names once per process, so each environment gets a fresh one.
TEST(I18nDetect, LocaleEnvironmentChoosesTheLanguage) {
    struct Case {
        std::vector<std::string> env;
        const char* expected;
    };
    const Case cases[] = {
        {{"LANG=zh_TW.UTF-8"}, "zh_TW"},
        {{"LANG=zh_HK.UTF-8"}, "zh"},
        {{"LANG=nb_NO.UTF-8"}, "nb"},
        {{"LANG=pt_BR"}, "pt"},
        {{"LANG=sr_RS@latin"}, "sr"},
        {{"LANG=de_DE.UTF-8@euro"}, "de"},
        {{"LANG=C"}, "en"},
        {{"LANG=C.UTF-8"}, "en"},
        {{}, "en"},
        {{"LANG=xx_YY.UTF-8"}, "en"},
        {{"LANGUAGE=xx:fr", "LANG=de_DE.UTF-8"}, "fr"},
        {{"LC_ALL=ja_JP.UTF-8", "LANG=de_DE.UTF-8"}, "ja"},
        {{"LC_MESSAGES=it_IT.UTF-8", "LANG=de_DE.UTF-8"}, "it"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& e : c.env) {
            label += e + " ";
        }
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> envp;
            for (const auto& e : c.env) {
                envp.push_back(const_cast<char*>(e.c_str()));
            }
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(I18N_DETECT_HELPER), nullptr};
            execve(I18N_DETECT_HELPER, argv, envp.data());
            _exit(127);
        }
        close(out[1]);
        std::string printed;
        char buf[64];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) {
            printed.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
        EXPECT_EQ(printed, std::string(c.expected) + "\n") << label;
    }
}
