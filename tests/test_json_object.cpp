#include "store/json_object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A string member's escapes decode as in JSON readers: a surrogate pair is one character, a
// lone surrogate is U+FFFD and takes nothing that follows it.
TEST(JsonObject, EscapesDecodeAsJsonReadersDecodeThem) {
    struct Case {
        const char* escaped;
        const char* decoded;
    };
    const Case cases[] = {
        {R"(\u0041)", "A"},
        {R"(\u00e9\u00E9)", "\u00e9\u00e9"},
        {R"(\u20ac)", "\u20ac"},
        {R"(\ud83d\ude00)", "\U0001F600"},
        {R"(\uD800\uDC00)", "\U00010000"},
        {R"(\ud800\u0041)", "\uFFFDA"},
        {R"(\ud800\ud800\udc00)", "\uFFFD\U00010000"},
        {R"(\ud800)", "\uFFFD"},
        {R"(\ud800x)", "\uFFFDx"},
        {R"(\ud800\n)", "\uFFFD\n"},
        {R"(\udc00\ud800)", "\uFFFD\uFFFD"},
        {R"(\udfff\u0041)", "\uFFFDA"},
        {R"(\ud800\ud800)", "\uFFFD\uFFFD"},
        {R"(a\ud800\"b)", "a\uFFFD\"b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        const auto members = parse_json_object(std::string(R"({"s":")") + c.escaped + "\"}");
        ASSERT_TRUE(members.has_value());
        const std::string* text = find_string(*members, "s");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.decoded);
    }
    // A broken escape after a lone surrogate is still no JSON.
    for (const char* broken : {R"(\ud800\u00)", R"(\ud800\uZZZZ)", R"(\ud800\)"})
        EXPECT_FALSE(parse_json_object(std::string(R"({"s":")") + broken + "\"}")) << broken;
}

} // namespace
