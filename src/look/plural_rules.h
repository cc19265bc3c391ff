#pragma once

#include <string_view>

// How a count chooses the form of the word it counts, after CLDR's cardinal plural rules for
// whole numbers. A catalogue value with plural forms lists them, separated by '|', in CLDR's
// order of the categories the language has: zero, one, two, few, many, other.
namespace plural_rules {

// The forms a language has for whole numbers; 1 for a code it does not know.
int form_count(std::string_view language);
// The form that `count` takes in `language`, from 0 to form_count() - 1.
int form_of(std::string_view language, long count);

} // namespace plural_rules
