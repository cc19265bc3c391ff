/*
 * Reads a text that is one JSON object into its members, and helps write such an object back. The
 * recursive-descent parser checks the whole text, but keeps only the outermost object's members,
 * each with its source text and, for strings and numbers, the decoded value. find_string() and
 * find_int() pick out members by name and kind, while other_members() hands on the rest in their
 * source form, so that a rewrite need not understand them.
 */
#include "store/json_object.h"

#include <glib.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Bounds the recursion, so that deep nesting fails the parse instead of exhausting the stack. The
// outermost object has depth 0: 64 levels pass, a 65th fails.
constexpr int MAX_DEPTH = 64;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// One pass over a text that must outlive the parser. A grammar method that returns false may leave
// m_at midway, so its callers give up the document; take() and take_word() move only on a match
// and can be used to probe.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<JsonMembers> object_document() {
        if (m_text.starts_with(BYTE_ORDER_MARK))
            m_at = BYTE_ORDER_MARK.size();
        skip_space();
        JsonMembers members;
        if (!object(&members, 0))
            return std::nullopt;
        skip_space();
        // Anything but blanks after the closing brace fails the whole document.
        if (m_at != m_text.size())
            return std::nullopt;
        return members;
    }

private:
    bool at_end() const { return m_at >= m_text.size(); }
    char peek() const { return at_end() ? '\0' : m_text[m_at]; }

    bool take(char expected) {
        // peek() gives '\0' at the end of the text as well, so at_end() has to tell the two apart.
        if (peek() != expected || at_end())
            return false;
        ++m_at;
        return true;
    }

    bool take_word(std::string_view word) {
        // Matches a prefix only: "truex" passes here and fails in the caller, which then wants a
        // comma or a closing bracket.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }

    // `members` may be null when the object's content is not kept.
    bool object(JsonMembers* members, int depth) {
        if (depth >= MAX_DEPTH || !take('{'))
            return false;
        skip_space();
        // The empty object is settled before the loop, so a closing brace after a comma, as in
        // {"a":1,}, fails for want of a name.
        if (take('}'))
            return true;
        for (;;) {
            std::string name;
            JsonValue value;
            skip_space();
            if (!string(name))
                return false;
            skip_space();
            if (!take(':'))
                return false;
            skip_space();
            // Blanks are skipped before this and after the value, so the raw text of 12 in {"x":
            // 12 } is exactly "12". A repeated name takes its last value.
            const std::size_t start = m_at;
            if (!any_value(value, depth))
                return false;
            if (members) {
                value.raw = m_text.substr(start, m_at - start);
                (*members)[name] = std::move(value);
            }
            skip_space();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool array(int depth) {
        if (depth >= MAX_DEPTH || !take('['))
            return false;
        skip_space();
        if (take(']'))
            return true;
        for (;;) {
            JsonValue ignored;
            skip_space();
            if (!any_value(ignored, depth))
                return false;
            skip_space();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    // Containers, true, false and null leave `kind` as it was constructed; their content is
    // checked and survives as raw text. The end of the text falls through to number(), which
    // refuses it.
    bool any_value(JsonValue& value, int depth) {
        switch (peek()) {
        case '"':
            value.kind = JsonValue::Kind::STRING;
            return string(value.text);
        case '{':
            return object(nullptr, depth + 1);
        case '[':
            return array(depth + 1);
        case 't':
            return take_word("true");
        case 'f':
            return take_word("false");
        case 'n':
            return take_word("null");
        default:
            return number(value);
        }
    }

    bool digits() {
        const std::size_t start = m_at;
        while (!at_end() && peek() >= '0' && peek() <= '9')
            ++m_at;
        return m_at > start;
    }

    bool number(JsonValue& value) {
        const std::size_t start = m_at;
        take('-');
        // A leading 0 stands alone: of 01 only the 0 is taken, and the caller fails on the 1.
        if (!take('0') && !(peek() >= '1' && peek() <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        // from_chars ignores the locale, which the toolkit sets from the environment.
        double parsed = 0.0;
        // The grammar is checked before the conversion because from_chars also takes forms that
        // JSON forbids, such as 01 or inf.
        const char* first = m_text.data() + start;
        const auto [end, error] = std::from_chars(first, m_text.data() + m_at, parsed);
        // Beyond the range of a double: valid JSON, but no number any member can use.
        if (error == std::errc() && end == m_text.data() + m_at) {
            value.kind = JsonValue::Kind::NUMBER;
            value.number = parsed;
        }
        return true;
    }

    bool hex4(std::uint32_t& code) {
        // m_at never passes the end, so the subtraction cannot wrap.
        if (m_text.size() - m_at < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = g_ascii_xdigit_value(m_text[m_at++]);
            if (digit < 0)
                return false;
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool escaped_code_point(std::string& out) {
        std::uint32_t code = 0;
        if (!hex4(code))
            return false;
        const std::size_t after = m_at;
        std::uint32_t low = 0;
        if (code >= 0xD800 && code <= 0xDBFF && take_word("\\u") && hex4(low) && low >= 0xDC00 &&
            low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A lone surrogate is valid JSON but no character; what follows it is read on its
            // own, as JSON readers do.
            m_at = after;
            code = 0xFFFD;
        }
        char utf8[6];
        out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(code, utf8)));
        return true;
    }

    // Appends to `out` without clearing it, so callers pass an empty string; after a failure it
    // may hold part of the text.
    bool string(std::string& out) {
        if (!take('"'))
            return false;
        while (!at_end()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // Without the cast, bytes of multi-byte characters would be negative where char is
            // signed, and refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end())
                return false;
            switch (m_text[m_at++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!escaped_code_point(out))
                    return false;
                break;
            default:
                return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<JsonMembers> parse_json_object(std::string_view text) {
    // Checked once up front, so that string() can copy bytes singly and still yield valid UTF-8.
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
        return std::nullopt;
    return Parser(text).object_document();
}

std::string json_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            g_snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Names were decoded by the parser and are quoted again; values are still JSON. Each pair can thus
// be joined with a colon as it is, and a number too large for a double, such as 1e400, is kept
// digit for digit.
std::vector<std::pair<std::string, std::string>>
other_members(const JsonMembers& members, const std::function<bool(std::string_view)>& known) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : members) {
        if (!known(name))
            out.emplace_back(json_quoted(name), value.raw);
    }
    return out;
}

// The pointer leads into `members` and lasts no longer than the entry there.
const std::string* find_string(const JsonMembers& members, std::string_view name) {
    const auto found = members.find(name);
    if (found == members.end() || found->second.kind != JsonValue::Kind::STRING)
        return nullptr;
    return &found->second.text;
}

std::optional<int> find_int(const JsonMembers& members, std::string_view name) {
    const auto found = members.find(name);
    if (found == members.end() || found->second.kind != JsonValue::Kind::NUMBER)
        return std::nullopt;
    // Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3. The range is tested before
    // the cast, since converting a double that does not fit an int is undefined.
    const double whole = std::trunc(found->second.number);
    if (whole < INT_MIN || whole > INT_MAX)
        return std::nullopt;
    return static_cast<int>(whole);
}
