#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One member's value as the stores need it: text, a number, or anything else.
struct JsonValue {
    enum class Kind { STRING, NUMBER, OTHER };
    Kind kind = Kind::OTHER;
    // A string's text with its escapes decoded.
    std::string text;
    double number = 0.0;
    // The value as the text has it, so that a rewrite can keep members it does not know.
    std::string raw;
};

using JsonMembers = std::map<std::string, JsonValue, std::less<>>;

// The members of a JSON text (RFC 8259, UTF-8) that is one object; of members with the same
// name the last wins, as in common JSON readers. Nothing when the text is not JSON, is not an
// object, or nests deeper than any file of this program could.
std::optional<JsonMembers> parse_json_object(std::string_view text);

// `text` as a JSON string, quotes included.
std::string json_quoted(std::string_view text);

// The members that `known` does not take, as JSON texts of their names and values, in order.
std::vector<std::pair<std::string, std::string>>
other_members(const JsonMembers& members, const std::function<bool(std::string_view)>& known);

// A string member, or nothing when it is missing or of another type.
const std::string* find_string(const JsonMembers& members, std::string_view name);

// A number member that is a 32-bit integer once its fraction is dropped, or nothing.
std::optional<int> find_int(const JsonMembers& members, std::string_view name);
