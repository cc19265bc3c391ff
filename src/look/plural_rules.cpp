#include "look/plural_rules.h"

#include <cstdlib>

namespace plural_rules {

namespace {

bool in(long value, long low, long high) {
    return value >= low && value <= high;
}

// Each rule numbers the categories its languages have, in CLDR's order.
int one_other(long n) {
    return n == 1 ? 0 : 1;
}

// French, Portuguese, Hindi, Bengali and Persian: 0 and 1 are singular.
int zero_one_other(long n) {
    return n <= 1 ? 0 : 1;
}

// Filipino: 1, 2, 3 and whatever does not end in 4, 6 or 9.
int filipino(long n) {
    const long last = n % 10;
    return in(n, 1, 3) || (last != 4 && last != 6 && last != 9) ? 0 : 1;
}

int hebrew(long n) {
    return n == 1 ? 0 : n == 2 ? 1 : 2;
}

// Russian, Ukrainian (one, few, many), Croatian and Serbian (one, few, other).
int one_few_rest(long n) {
    if (n % 10 == 1 && n % 100 != 11)
        return 0;
    if (in(n % 10, 2, 4) && !in(n % 100, 12, 14))
        return 1;
    return 2;
}

// Czech and Slovak: one, few, other.
int west_slavic(long n) {
    return n == 1 ? 0 : in(n, 2, 4) ? 1 : 2;
}

// Polish: one, few, many.
int polish(long n) {
    if (n == 1)
        return 0;
    return in(n % 10, 2, 4) && !in(n % 100, 12, 14) ? 1 : 2;
}

// Slovenian: one, two, few, other.
int slovenian(long n) {
    const long tail = n % 100;
    return tail == 1 ? 0 : tail == 2 ? 1 : in(tail, 3, 4) ? 2 : 3;
}

// Lithuanian: one, few, other.
int lithuanian(long n) {
    if (in(n % 100, 11, 19))
        return 2;
    return n % 10 == 1 ? 0 : n % 10 == 0 ? 2 : 1;
}

// Latvian: zero, one, other.
int latvian(long n) {
    if (n % 10 == 0 || in(n % 100, 11, 19))
        return 0;
    return n % 10 == 1 ? 1 : 2;
}

// Romanian: one, few, other.
int romanian(long n) {
    return n == 1 ? 0 : n == 0 || in(n % 100, 1, 19) ? 1 : 2;
}

// Arabic: zero, one, two, few, many, other.
int arabic(long n) {
    if (n <= 2)
        return static_cast<int>(n);
    return in(n % 100, 3, 10) ? 3 : in(n % 100, 11, 99) ? 4 : 5;
}

int no_forms(long) {
    return 0;
}

struct Rule {
    std::string_view language;
    int forms;
    int (*form)(long);
};

constexpr Rule RULES[] = {
    {"ar", 6, arabic},         {"bg", 2, one_other},      {"bn", 2, zero_one_other},
    {"ca", 2, one_other},      {"cs", 3, west_slavic},    {"da", 2, one_other},
    {"de", 2, one_other},      {"el", 2, one_other},      {"en", 2, one_other},
    {"es", 2, one_other},      {"fa", 2, zero_one_other}, {"fi", 2, one_other},
    {"fr", 2, zero_one_other}, {"he", 3, hebrew},         {"hi", 2, zero_one_other},
    {"hr", 3, one_few_rest},   {"hu", 2, one_other},      {"id", 1, no_forms},
    {"it", 2, one_other},      {"ja", 1, no_forms},       {"ko", 1, no_forms},
    {"lt", 3, lithuanian},     {"lv", 3, latvian},        {"ms", 1, no_forms},
    {"nb", 2, one_other},      {"ne", 2, one_other},      {"nl", 2, one_other},
    {"pl", 3, polish},         {"pt", 2, zero_one_other}, {"ro", 3, romanian},
    {"ru", 3, one_few_rest},   {"sk", 3, west_slavic},    {"sl", 4, slovenian},
    {"sr", 3, one_few_rest},   {"sv", 2, one_other},      {"sw", 2, one_other},
    {"th", 1, no_forms},       {"tl", 2, filipino},       {"tr", 2, one_other},
    {"uk", 3, one_few_rest},   {"ur", 2, one_other},      {"vi", 1, no_forms},
    {"zh", 1, no_forms},       {"zh_TW", 1, no_forms},
};

const Rule* rule_of(std::string_view language) {
    for (const Rule& rule : RULES) {
        if (rule.language == language)
            return &rule;
    }
    return nullptr;
}

} // namespace

int form_count(std::string_view language) {
    const Rule* rule = rule_of(language);
    return rule ? rule->forms : 1;
}

int form_of(std::string_view language, long count) {
    const Rule* rule = rule_of(language);
    // The rules are those of whole numbers counted up from 0.
    return rule ? rule->form(std::labs(count)) : 0;
}

} // namespace plural_rules
