/*
 * Checks the translation tables and the lookup code that serves them, from raw data up to the text
 * a user would read. The catalogue tests look at the tables directly and establish the key order,
 * row order and conversions that the later tests rely on when they index a row by key position.
 * The lookup, plural and direction tests go through the one shared I18n instance, so each of them
 * sets its language before it reads a text. Expected plurals come from small grammar functions
 * written here, separate from the program's own rules. Locale detection runs in a child process
 * for each environment.
 */
#include "look/cluster_name.h"
#include "look/i18n.h"
#include "look/i18n_data.h"
#include "look/i18n_direction.h"
#include "look/plural_rules.h"
#include "machine/cpu_topology.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The printf conversions of a pattern, e.g. "%d of %5.2f%%" -> {"d", "f"}.
std::vector<std::string> conversions(const char* pattern) {
    std::vector<std::string> out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        // For "%%" the step lands on the second percent sign, and the loop's own increment then
        // passes it, so a literal percent is never taken for the start of a conversion.
        ++p;
        if (*p == '%') {
            continue;
        }
        std::string specifier;
        // The test for the terminator has to come first, because strchr also finds the '\0' that
        // ends its set. Flags, width, precision and length stay in the result: "%5.2f" gives
        // "5.2f", so a translation that changes the precision compares as different.
        while (*p != '\0' && std::strchr("-+ #0123456789.*hlLqjzt", *p) != nullptr) {
            specifier += *p++;
        }
        // A pattern that stops inside a conversion is recorded as "<end>", which no complete
        // conversion equals. The loop must be left here, since its increment would step past the
        // terminator.
        if (*p == '\0') {
            out.push_back(specifier + "<end>");
            break;
        }
        out.push_back(specifier + *p);
    }
    return out;
}

// A value's plural forms; a value without them is its one form.
std::vector<std::string> forms(const std::string& value) {
    std::vector<std::string> out;
    // The loop has no condition because the last form has no bar after it: "a|b" gives "a", then
    // "b" and the return. An empty value still gives one empty form, and a trailing bar adds an
    // empty last one, so the result is never empty.
    for (size_t start = 0;;) {
        const size_t end = value.find('|', start);
        out.push_back(value.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// The position found here also indexes a language's values, which run parallel to the keys. An
// absent key gives -1, which must not be used as an index.
int key_index(const char* key) {
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        if (std::strcmp(i18n_data::KEYS[i], key) == 0) {
            return i;
        }
    }
    return -1;
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The length test guards the subtraction, which is unsigned and would wrap around for a tail
    // longer than the text.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How a count reads in the languages whose nouns change with it. The categories are CLDR's
// cardinal plural categories; each noun gives the form that follows a numeral in each
// category (a category may have two correct forms, or none where the language leaves the
// numeral out, as Arabic does for 1 and 2), and the label forms that read right before
// ": N" for any N.
enum Plural { ZERO, ONE, TWO, FEW, MANY, OTHER };

struct Noun {
    std::vector<std::string> labels;
    // Pairs rather than a map, since a category may appear twice: Croatian lists two OTHER forms
    // for cores, and either is accepted.
    std::vector<std::pair<Plural, std::string>> after_numeral;
};

struct Grammar {
    const char* code;
    // Picks the category from the number alone. It does not call the program's plural rules, so an
    // error there cannot hide itself by also changing what the test expects.
    Plural (*plural)(int n);
    Noun cores;
    Noun threads;
    // A number after it names the cluster and does not count, so it stays in the
    // nominative singular.
    std::string cluster;
};

// Both ends are included.
bool in(int value, int low, int high) {
    return value >= low && value <= high;
}

// Russian, Ukrainian, Croatian and Serbian: 1, 21, 31 ...; 2-4, 22-24 ...; the rest.
Plural one_few_rest(int n, Plural rest) {
    // The last digit decides, except in the teens: 21 and 101 are ONE, while 11 and 111 go on to
    // the rest.
    if (n % 10 == 1 && n % 100 != 11)
        return ONE;
    // 22 to 24 are FEW, but 12 to 14 and 112 to 114 are not, which is why the last two digits are
    // looked at as well.
    if (in(n % 10, 2, 4) && !in(n % 100, 12, 14))
        return FEW;
    return rest;
}

Plural east_slavic(int n) {
    // CLDR puts the remaining whole numbers of these languages under MANY and keeps OTHER for
    // fractions.
    return one_few_rest(n, MANY);
}

Plural serbo_croatian(int n) {
    // Here the remaining whole numbers are OTHER, as these languages have no MANY. Only the name
    // of the category differs from the East Slavic rule.
    return one_few_rest(n, OTHER);
}

// Czech and Slovak: 1; 2-4; the rest.
Plural west_slavic(int n) {
    // The whole number is compared, not its last digit, so 22 is OTHER here although Russian
    // counts it as FEW.
    return n == 1 ? ONE : in(n, 2, 4) ? FEW : OTHER;
}

Plural polish(int n) {
    // Only FEW is borrowed from the shared rule. For 21 that rule says ONE, but Polish keeps ONE
    // for 1 itself, so 21 becomes MANY, while 22 stays FEW.
    return n == 1 ? ONE : one_few_rest(n, MANY) == FEW ? FEW : MANY;
}

Plural slovenian(int n) {
    // The last two digits decide, so 101 is ONE and 102 is TWO, but 11 and 21 are OTHER.
    const int tail = n % 100;
    return tail == 1 ? ONE : tail == 2 ? TWO : in(tail, 3, 4) ? FEW : OTHER;
}

Plural lithuanian(int n) {
    // The teens must be taken out before the last digit is read, or 11 would become ONE and 12
    // would become FEW. After that 21 is ONE, 22 is FEW and 20 is OTHER.
    if (in(n % 100, 11, 19))
        return OTHER;
    return n % 10 == 1 ? ONE : n % 10 == 0 ? OTHER : FEW;
}

Plural latvian(int n) {
    // ZERO covers far more than 0: 10, 11 to 19, 20 and 100 all belong to it. Of the numbers left,
    // 21 is ONE and 22 is OTHER.
    if (n % 10 == 0 || in(n % 100, 11, 19))
        return ZERO;
    return n % 10 == 1 ? ONE : OTHER;
}

Plural romanian(int n) {
    // The test for 1 comes first because the range of FEW also starts at 1, for numbers such as
    // 101. So 0, 19 and 101 are FEW, while 20 and 100 are OTHER.
    return n == 1 ? ONE : n == 0 || in(n % 100, 1, 19) ? FEW : OTHER;
}

Plural arabic(int n) {
    // 0, 1 and 2 are matched as whole numbers, not as endings: 102 falls through both ranges below
    // and is OTHER, while 103 is FEW and 111 is MANY.
    if (n <= 2)
        return n == 0 ? ZERO : n == 1 ? ONE : TWO;
    return in(n % 100, 3, 10) ? FEW : in(n % 100, 11, 99) ? MANY : OTHER;
}

// A category that an entry leaves out accepts the label reading only, as with Arabic for 1 and 2.
// Words that belong between numeral and noun are part of the form, like the Romanian "de". Each
// code must be one the catalogue has, as the test stops when another language takes effect.
const Grammar GRAMMARS[] = {
    {"ar",
     arabic,
     {{"الأنوية"}, {{FEW, "أنوية"}, {MANY, "نواة"}, {OTHER, "نواة"}}},
     {{"الخيوط"}, {{FEW, "خيوط"}, {MANY, "خيطًا"}, {MANY, "خيطا"}, {OTHER, "خيط"}}},
     "المجموعة"},
    {"cs",
     west_slavic,
     {{"Jádra"}, {{ONE, "jádro"}, {FEW, "jádra"}, {OTHER, "jader"}}},
     {{"Vlákna"}, {{ONE, "vlákno"}, {FEW, "vlákna"}, {OTHER, "vláken"}}},
     "Klastr"},
    {"hr",
     serbo_croatian,
     {{"Jezgre"}, {{ONE, "jezgra"}, {FEW, "jezgre"}, {OTHER, "jezgri"}, {OTHER, "jezgara"}}},
     {{"Niti"}, {{ONE, "nit"}, {FEW, "niti"}, {OTHER, "niti"}}},
     "Skupina"},
    {"lt",
     lithuanian,
     {{"Branduoliai"}, {{ONE, "branduolys"}, {FEW, "branduoliai"}, {OTHER, "branduolių"}}},
     {{"Gijos"}, {{ONE, "gija"}, {FEW, "gijos"}, {OTHER, "gijų"}}},
     "Klasteris"},
    {"lv",
     latvian,
     {{"Kodoli"}, {{ONE, "kodols"}, {ZERO, "kodoli"}, {OTHER, "kodoli"}}},
     {{"Pavedieni"}, {{ONE, "pavediens"}, {ZERO, "pavedieni"}, {OTHER, "pavedieni"}}},
     "Klasteris"},
    {"pl",
     polish,
     {{"Rdzenie"}, {{ONE, "rdzeń"}, {FEW, "rdzenie"}, {MANY, "rdzeni"}}},
     {{"Wątki"}, {{ONE, "wątek"}, {FEW, "wątki"}, {MANY, "wątków"}}},
     "Klaster"},
    {"ro",
     romanian,
     {{"Nuclee"}, {{ONE, "nucleu"}, {FEW, "nuclee"}, {OTHER, "de nuclee"}}},
     {{"Fire"}, {{ONE, "fir"}, {FEW, "fire"}, {OTHER, "de fire"}}},
     "Cluster"},
    {"ru",
     east_slavic,
     {{"Ядра", "Ядер"}, {{ONE, "ядро"}, {FEW, "ядра"}, {MANY, "ядер"}}},
     {{"Потоки", "Потоков"}, {{ONE, "поток"}, {FEW, "потока"}, {MANY, "потоков"}}},
     "Кластер"},
    {"sk",
     west_slavic,
     {{"Jadrá"}, {{ONE, "jadro"}, {FEW, "jadrá"}, {OTHER, "jadier"}}},
     {{"Vlákna"}, {{ONE, "vlákno"}, {FEW, "vlákna"}, {OTHER, "vlákien"}}},
     "Klaster"},
    {"sl",
     slovenian,
     {{"Jedra"}, {{ONE, "jedro"}, {TWO, "jedri"}, {FEW, "jedra"}, {OTHER, "jeder"}}},
     {{"Niti"}, {{ONE, "nit"}, {TWO, "niti"}, {FEW, "niti"}, {OTHER, "niti"}}},
     "Gruča"},
    {"sr",
     serbo_croatian,
     {{"Језгра"}, {{ONE, "језгро"}, {FEW, "језгра"}, {OTHER, "језгара"}}},
     {{"Нити"}, {{ONE, "нит"}, {FEW, "нити"}, {OTHER, "нити"}}},
     "Кластер"},
    {"uk",
     east_slavic,
     {{"Ядра", "Ядер"}, {{ONE, "ядро"}, {FEW, "ядра"}, {MANY, "ядер"}}},
     {{"Потоки", "Потоків"}, {{ONE, "потік"}, {FEW, "потоки"}, {MANY, "потоків"}}},
     "Кластер"},
};

// Counts where the forms part: the first of each category and the teens that break the rule.
const int COUNTS[] = {1, 2, 3, 4, 5, 11, 12, 21, 22, 25, 100, 101};

// Every way of writing n of `noun` that the language's grammar accepts.
std::set<std::string> readings(const Grammar& grammar, const Noun& noun, int n) {
    const std::string number = std::to_string(n);
    std::set<std::string> out;
    for (const std::string& label : noun.labels)
        out.insert(label + ": " + number);
    // Every form of the matching category is added, not just the first. For 21 Russian cores the
    // result is "Ядра: 21", "Ядер: 21" and "21 ядро".
    for (const auto& [category, form] : noun.after_numeral) {
        if (category == grammar.plural(n))
            out.insert(number + " " + form);
    }
    return out;
}

std::string joined(const std::set<std::string>& texts) {
    std::string out;
    // Builds the list for a failure message. The first text opens with a plain quote and later
    // ones with " or ", giving "a" or "b" with the quotes kept.
    for (const std::string& text : texts)
        out += (out.empty() ? "\"" : " or \"") + text + "\"";
    return out;
}

} // namespace

TEST(I18nCatalogue, KeysAreSortedForBinarySearch) {
    // The size is pinned, so adding or removing a key means changing this number too.
    ASSERT_EQ(i18n_data::KEY_COUNT, 76);
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        // Fatal on null, because the strcmp below would read through the pointer in this pass or
        // the next.
        ASSERT_NE(i18n_data::KEYS[i], nullptr) << i;
        if (i > 0) {
            // The order is that of strcmp, by bytes and not by any locale's alphabet. Strictly
            // less also rules out a key that appears twice.
            EXPECT_LT(std::strcmp(i18n_data::KEYS[i - 1], i18n_data::KEYS[i]), 0)
                << "\"" << i18n_data::KEYS[i - 1] << "\" before \"" << i18n_data::KEYS[i] << "\"";
        }
    }
}

TEST(I18nCatalogue, LanguageTableOrderAndDirection) {
    ASSERT_EQ(i18n_data::LANG_COUNT, 44);
    EXPECT_STREQ(i18n_data::LANGS[0].code, "ar");
    // The comparison with English further down takes its row by this position, so a language added
    // before "en" moves both.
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
    // Comparing whole sets catches a language wrongly marked right-to-left as well as one that
    // lost its mark.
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
            const std::vector<std::string> key_forms = forms(i18n_data::KEYS[i]);
            const std::vector<std::string> value_forms = forms(value);
            // A key with plural forms has the language's own number of them.
            const size_t expected = key_forms.size() == 1
                                        ? 1u
                                        : static_cast<size_t>(plural_rules::form_count(lang.code));
            EXPECT_EQ(value_forms.size(), expected)
                << lang.code << " [" << i << "] \"" << value << "\"";
            // Each form is held against the key's first form, so every plural form must carry the
            // number too. A form that spells out "one minute" without its %d would fail.
            for (const std::string& form : value_forms)
                EXPECT_EQ(conversions(form.c_str()), conversions(key_forms.front().c_str()))
                    << lang.code << " [" << i << "] \"" << value << "\"";
        }
        // The suffix is required in every language, so the two balanced entries stay apart even
        // where the words before it are the same.
        EXPECT_TRUE(ends_with(lang.values[balanced_h], " (H)")) << lang.code;
        EXPECT_TRUE(ends_with(lang.values[balanced_l], " (L)")) << lang.code;
    }
}

TEST(I18nCatalogue, EnglishIsTheKeyAndOtherLanguagesAreTranslated) {
    const auto& en = i18n_data::LANGS[8];
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
        const std::string key = i18n_data::KEYS[i];
        // These two keys are not themselves the English text: their values read "Balanced (H)" and
        // "Balanced (L)".
        if (key == "Balanced-H" || key == "Balanced-L") {
            continue;
        }
        EXPECT_EQ(key, en.values[i]);
    }
    // A table left as a copy of English would pass every other check.
    for (const auto& lang : i18n_data::LANGS) {
        // English is recognised by its address in the table, which works only while both names are
        // references and not copies.
        if (&lang == &en) {
            continue;
        }
        int differing = 0;
        for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
            differing += std::strcmp(lang.values[i], en.values[i]) != 0;
        }
        // With 76 keys at least 39 values must differ, which leaves room for words that are
        // spelled the same as in English.
        EXPECT_GT(differing, i18n_data::KEY_COUNT / 2) << lang.code;
    }
}

TEST(I18nLookup, KeysWithoutTranslationComeBackUnchanged) {
    I18n& i18n = I18n::instance();
    i18n.set_language("de");
    // These comparisons are of pointers, not of text: a key that is not found must come back as
    // the very pointer passed in.
    EXPECT_EQ(i18n.tr(nullptr), nullptr);
    const char* empty = "";
    EXPECT_EQ(i18n.tr(empty), empty);
    const char* unknown = "Not in the catalogue";
    EXPECT_EQ(i18n.tr(unknown), unknown);
    const char* before_first = "!";
    EXPECT_EQ(i18n.tr(before_first), before_first);
    const char* after_last = "~";
    EXPECT_EQ(i18n.tr(after_last), after_last);
    // The start of a real key, "Balanced-H", which a search comparing only the length of its
    // argument would wrongly accept.
    const char* prefix = "Balance";
    EXPECT_EQ(i18n.tr(prefix), prefix);
    // A null pattern must not reach printf or a std::string constructor. The compilers
    // rightly warn of a pattern that is no literal, which is what this case is about.
    const char* none = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    EXPECT_EQ(i18n.trf(none), "");
#pragma GCC diagnostic pop
}

TEST(I18nLookup, TranslatesAndFormatsInTheLanguageInEffect) {
    I18n& i18n = I18n::instance();
    i18n.set_language("de");
    EXPECT_STREQ(i18n.tr("Orientation"), "Ausrichtung");
    EXPECT_STREQ(i18n.tr("%d Cores"), "%d Kerne");
    EXPECT_STREQ(i18n.tr("Vertical"), "Vertikal");
    EXPECT_EQ(i18n.trf("Core %d", 3), "Kern 3");
    EXPECT_EQ(i18n.trf("%d Cores / %d Threads", 8, 16), "8 Kerne / 16 Threads");
    // A pattern without a translation is still filled in with its arguments.
    EXPECT_EQ(i18n.trf("Unknown %d of %d", 1, 2), "Unknown 1 of 2");

    i18n.set_language("en");
    EXPECT_STREQ(i18n.tr("Balanced-H"), "Balanced (H)");
    EXPECT_STREQ(i18n.tr("Balanced-L"), "Balanced (L)");
    EXPECT_EQ(i18n.trf("Core %d", 12), "Core 12");
}

// The info line's counts and the numbered cluster headers, as the window shows them.
TEST(I18nPlurals, CountsReadRightForEveryNumber) {
    I18n& i18n = I18n::instance();
    for (const Grammar& grammar : GRAMMARS) {
        i18n.set_language(grammar.code);
        // Fatal, since a code that fell back to English would make every comparison below fail
        // with a misleading message.
        ASSERT_EQ(i18n.effective_language(), grammar.code);
        for (int cores : COUNTS) {
            const std::set<std::string> core_readings = readings(grammar, grammar.cores, cores);
            const std::string alone = i18n.trf("%d Cores", cores);
            EXPECT_TRUE(core_readings.count(alone))
                << grammar.code << ": \"" << alone << "\", not " << joined(core_readings);

            for (int threads : COUNTS) {
                // Any core reading may go with any thread reading. For 1 core and 2 threads in
                // Russian, three readings of each give nine accepted texts, "1 ядро / 2 потока"
                // among them.
                std::set<std::string> pairs;
                for (const std::string& c : core_readings) {
                    for (const std::string& t : readings(grammar, grammar.threads, threads))
                        pairs.insert(c + " / " + t);
                }
                const std::string both = i18n.trf("%d Cores / %d Threads", cores, threads);
                EXPECT_TRUE(pairs.count(both))
                    << grammar.code << ": \"" << both << "\", not " << joined(pairs);
            }

            // The counts serve as cluster numbers here, to show that the word before the number
            // stays the same where a counted noun would change.
            CpuCluster numbered;
            numbered.name_key = "Cluster %d";
            numbered.name_index = cores;
            EXPECT_EQ(cluster_name(numbered, i18n), grammar.cluster + " " + std::to_string(cores))
                << grammar.code;
        }
    }
}

// A duration as the alerts and their settings show it: the minute's form that follows each
// number in the languages whose nouns change with it.
TEST(I18nPlurals, DurationsTakeTheFormOfTheirNumber) {
    // Unlike the nouns above, a duration has exactly one accepted text for each number, with no
    // label reading.
    struct Minutes {
        const char* code;
        Plural (*plural)(int n);
        std::vector<std::pair<Plural, std::string>> forms;
    };
    // French takes the singular for 0 as well as for 1. The empty Japanese form stands for a
    // counter written right after the number without a space. The lambdas capture nothing, which
    // is what lets them convert to a plain function pointer.
    const Minutes table[] = {
        {"ar",
         arabic,
         {{ZERO, "دقيقة"},
          {ONE, "دقيقة"},
          {TWO, "دقيقتان"},
          {FEW, "دقائق"},
          {MANY, "دقيقة"},
          {OTHER, "دقيقة"}}},
        {"cs", west_slavic, {{ONE, "minuta"}, {FEW, "minuty"}, {OTHER, "minut"}}},
        {"de", [](int n) { return n == 1 ? ONE : OTHER; }, {{ONE, "Minute"}, {OTHER, "Minuten"}}},
        {"en", [](int n) { return n == 1 ? ONE : OTHER; }, {{ONE, "minute"}, {OTHER, "minutes"}}},
        {"fr", [](int n) { return n <= 1 ? ONE : OTHER; }, {{ONE, "minute"}, {OTHER, "minutes"}}},
        {"hr", serbo_croatian, {{ONE, "minuta"}, {FEW, "minute"}, {OTHER, "minuta"}}},
        {"lt", lithuanian, {{ONE, "minutė"}, {FEW, "minutės"}, {OTHER, "minučių"}}},
        {"lv", latvian, {{ZERO, "minūšu"}, {ONE, "minūte"}, {OTHER, "minūtes"}}},
        {"pl", polish, {{ONE, "minuta"}, {FEW, "minuty"}, {MANY, "minut"}}},
        {"ro", romanian, {{ONE, "minut"}, {FEW, "minute"}, {OTHER, "de minute"}}},
        {"ru", east_slavic, {{ONE, "минута"}, {FEW, "минуты"}, {MANY, "минут"}}},
        {"sk", west_slavic, {{ONE, "minúta"}, {FEW, "minúty"}, {OTHER, "minút"}}},
        {"sl", slovenian, {{ONE, "minuta"}, {TWO, "minuti"}, {FEW, "minute"}, {OTHER, "minut"}}},
        {"sr", serbo_croatian, {{ONE, "минут"}, {FEW, "минута"}, {OTHER, "минута"}}},
        {"uk", east_slavic, {{ONE, "хвилина"}, {FEW, "хвилини"}, {MANY, "хвилин"}}},
        {"ja", [](int) { return OTHER; }, {{OTHER, ""}}},
    };
    I18n& i18n = I18n::instance();
    for (const Minutes& language : table) {
        i18n.set_language(language.code);
        for (int n : {0, 1, 2, 3, 4, 5, 10, 11, 12, 14, 19, 21, 22, 25, 100, 101, 102, 111}) {
            const Plural category = language.plural(n);
            // Stays in place if the table has no form for the category, so a gap in the table
            // fails the test and does not pass unnoticed.
            std::string expected = "?";
            for (const auto& [form_category, form] : language.forms)
                if (form_category == category)
                    expected =
                        form.empty() ? std::to_string(n) + "分" : std::to_string(n) + " " + form;
            EXPECT_EQ(i18n.trn("%d minute|%d minutes", n), expected) << language.code << " " << n;
        }
    }
    // A key the catalogue lacks has the English forms, whatever the language.
    i18n.set_language("ru");
    // Russian is in effect on purpose: its own rule would ask for a third form at 5, and this key
    // has only two.
    EXPECT_EQ(i18n.trn("%d hour|%d hours", 1), "1 hour");
    EXPECT_EQ(i18n.trn("%d hour|%d hours", 5), "5 hours");
    // The instance outlives the test, so it is put back to English.
    i18n.set_language("en");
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
        // Both sides are C strings, so this compares addresses: the lookup must hand back the
        // string held in this language's row.
        EXPECT_EQ(i18n.tr("Settings"), i18n_data::LANGS[i].values[settings]) << langs[i].code;
    }
}

TEST(I18nLanguage, DirectionAndFontFamily) {
    struct Case {
        const char* code;
        bool rtl;
        const char* font;
    };
    // The font does not follow from the direction: Japanese, Traditional Chinese and Thai run left
    // to right and still take the sans-serif family, while Russian keeps the monospace one.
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

// Where a paragraph's direction comes from, as the toolkit finds it.
TEST(I18nDirection, FirstStrongLetter) {
    using i18n_direction::Strong;
    // Digits, Arabic ones included, and punctuation are not strong, so "3 CPU" is decided by its
    // C. The invisible direction marks do count and outrank the letters after them. Bytes that are
    // not valid UTF-8 are passed over.
    const std::pair<const char*, Strong> cases[] = {
        {"", Strong::NONE},
        {"12.5% (3) – :", Strong::NONE},
        {"CPU 3", Strong::LEFT_TO_RIGHT},
        {"3 CPU", Strong::LEFT_TO_RIGHT},
        {"(0) ליבה", Strong::RIGHT_TO_LEFT},
        {"build کا پاس ورڈ:", Strong::LEFT_TO_RIGHT},
        {"کا پاس ورڈ: build", Strong::RIGHT_TO_LEFT},
        {"\u200F"
         "CPU 3",
         Strong::RIGHT_TO_LEFT},
        {"\u200E"
         "ليبة",
         Strong::LEFT_TO_RIGHT},
        {"٣ ٤ CPU", Strong::LEFT_TO_RIGHT},
        {"\xff\xfe CPU", Strong::LEFT_TO_RIGHT},
        {"Ω", Strong::LEFT_TO_RIGHT},
    };
    for (const auto& [text, strong] : cases)
        EXPECT_EQ(i18n_direction::first_strong(text), strong) << text;
}

// Every value of every language as the program shows it, filled with a Latin host name and
// numbers: a right-to-left translation reads right to left even where a Latin word or
// argument leads it, and a value of Latin letters and digits only, or any value of a
// left-to-right language, is exactly as written.
TEST(I18nDirection, TranslatedLinesReadInTheInterfacesDirection) {
    const char* host = "build.example:9";
    I18n& i18n = I18n::instance();
    for (const auto& lang : i18n_data::LANGS) {
        i18n.set_language(lang.code);
        for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
            const char* key = i18n_data::KEYS[i];
            const char* value = lang.values[i];
            // Counted texts are shown one form at a time, as their own test checks.
            if (std::strchr(key, '|') != nullptr)
                continue;
            // The arguments must match the conversions in type, as printf cannot check them, so
            // the key's own conversions choose the branch.
            const std::vector<std::string> kinds = conversions(key);
            std::string shown;
            char written[4096];
            if (kinds.empty()) {
                shown = i18n.tr(key);
                // Copied through "%s" because tr does not format: a doubled percent sign in the
                // value has to stay doubled on both sides.
                std::snprintf(written, sizeof written, "%s", value);
            } else if (kinds == std::vector<std::string>{"s"} ||
                       kinds == std::vector<std::string>{"s", "s"}) {
                // Both arguments are passed even where the pattern has one conversion, since
                // printf ignores surplus arguments. That lets one branch serve both shapes.
                shown = i18n.trf(key, host, host);
                std::snprintf(written, sizeof written, value, host, host);
            } else if (kinds == std::vector<std::string>{"d"} ||
                       kinds == std::vector<std::string>{"d", "d"}) {
                shown = i18n.trf(key, 3, 4);
                std::snprintf(written, sizeof written, value, 3, 4);
            } else if (kinds == std::vector<std::string>{"s", "d", "s"}) {
                shown = i18n.trf(key, "bash", 12, "5.0%");
                std::snprintf(written, sizeof written, value, "bash", 12, "5.0%");
            } else {
                // A key with a new mix of conversions fails here until it gets a branch with
                // fitting arguments.
                ADD_FAILURE() << "no arguments for " << key;
                continue;
            }
            const std::string where = std::string(lang.code) + " " + key + ": " + shown;
            // The value is examined, not the finished line, so the Latin host name has no say. A
            // right-to-left language whose value is all Latin goes to the other branch and must
            // come out unchanged.
            if (lang.rtl && i18n_direction::has_right_to_left(value)) {
                EXPECT_EQ(i18n_direction::first_strong(shown),
                          i18n_direction::Strong::RIGHT_TO_LEFT)
                    << where;
                // The mark leads it, or nothing was added.
                const std::string mark(i18n_direction::RIGHT_TO_LEFT_MARK);
                EXPECT_TRUE(shown == written || shown == mark + written) << where;
            } else {
                EXPECT_EQ(shown, written) << where;
            }
        }
    }
    i18n.set_language("en");
}

TEST(I18nLanguage, UnknownCodeIsKeptButEnglishIsUsed) {
    I18n& i18n = I18n::instance();
    // Starting from a right-to-left language shows that the unknown code resets the direction and
    // font too, and not just the name.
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
    // The expected value is asked for and not written out, because it depends on the environment
    // the tests run in.
    EXPECT_EQ(i18n.effective_language(), I18n::detect_system_language());
}

// GLib reads the language names once per process, so each environment gets a fresh one.
TEST(I18nDetect, LocaleEnvironmentChoosesTheLanguage) {
    struct Case {
        std::vector<std::string> env;
        const char* expected;
    };
    // A region is kept only where the table has it: zh_TW stays whole, while zh_HK becomes "zh".
    // LANGUAGE is a list in order of preference, so the unknown xx is passed over for fr, and it
    // wins over LANG, as do LC_ALL and LC_MESSAGES.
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
            // The helper's standard output becomes the pipe. Both original descriptors can then be
            // closed, as the duplicate keeps the write end open across the exec.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // The pointers refer to the strings of the case, which stay alive until the exec
            // replaces the process. The list must end in a null pointer, and it is the helper's
            // whole environment, so nothing set for the tests reaches it.
            std::vector<char*> envp;
            for (const auto& e : c.env) {
                envp.push_back(const_cast<char*>(e.c_str()));
            }
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(I18N_DETECT_HELPER), nullptr};
            execve(I18N_DETECT_HELPER, argv, envp.data());
            // Reached only if the exec failed. _exit skips the exit handlers and stream buffers
            // inherited from the test process, and the status 127 makes the parent's check fail.
            _exit(127);
        }
        // The parent must give up its write end before reading, or the read below would never see
        // the end of the output and would wait forever.
        close(out[1]);
        std::string printed;
        char buf[64];
        ssize_t n;
        // One read may return only part of the output, so the pieces are joined until the end of
        // the pipe. Waiting for the child comes after this, since a child blocked on a full pipe
        // would never exit.
        while ((n = read(out[0], buf, sizeof buf)) > 0) {
            printed.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
        // The newline is part of the comparison, so the helper must print the code on one line and
        // nothing else.
        EXPECT_EQ(printed, std::string(c.expected) + "\n") << label;
    }
}
