// Colour texts: hex_to_rgb and normalized_hex on any text, rgb_to_hex on any three doubles, and
// both round trips; mix_hex on any two texts.
#include "fuzz_check.h"
#include "look/theme.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Exact equality without a tolerance: a rejected text must not move a channel at all, and a colour
// printed and parsed again must give equal doubles.
bool same(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// NaN fails both comparisons and so counts as out of range.
bool in_unit_range(const Rgb& c) {
    auto unit = [](double v) { return v >= 0.0 && v <= 1.0; };
    return unit(c.r) && unit(c.g) && unit(c.b);
}

bool is_printed_colour(const std::string& hex) {
    // The size is tested first, so hex[0] and the digits are read only from a text of seven
    // characters. The cast matters because isdigit() is undefined for negative char values.
    return hex.size() == 7 && hex[0] == '#' && std::all_of(hex.begin() + 1, hex.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
           });
}

void check_parsed_text(const std::string& text) {
    // No valid colour has negative channels, so these values show any write to a rejected colour;
    // being different, they also show swapped channels.
    const Rgb untouched{-1.0, -2.0, -3.0};
    Rgb parsed = untouched;
    if (!hex_to_rgb(text, parsed)) {
        fuzz_check(same(parsed, untouched), "a rejected text leaves the colour as it was");
        fuzz_check(normalized_hex(text) == text, "a rejected text is not normalised");
        return;
    }
    fuzz_check(normalized_hex(text) == rgb_to_hex(parsed), "an accepted text is normalised");
    fuzz_check(in_unit_range(parsed), "parsed channels lie in 0..1");
    const std::string hex = rgb_to_hex(parsed);
    fuzz_check(is_printed_colour(hex), "rgb_to_hex prints # and six upper-case digits");
    // The # may be absent from an accepted text: "1a2b3c" and "#1a2b3c" must both print as
    // "#1A2B3C".
    std::string digits = text.substr(text.starts_with('#') ? 1 : 0);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    fuzz_check(hex == "#" + digits, "an accepted text prints back as itself in upper case");
    Rgb back = untouched;
    fuzz_check(hex_to_rgb(hex, back) && same(back, parsed), "hex_to_rgb(rgb_to_hex(c)) == c");
}

// Where rgb_to_hex puts a channel: clamped to 0..1, NaN at 0.
double clamped(double v) {
    // NaN is tested first because std::clamp would hand it back: every comparison with it is
    // false.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

void check_printed_doubles(const Rgb& colour) {
    const std::string hex = rgb_to_hex(colour);
    fuzz_check(is_printed_colour(hex), "any three doubles print as a colour");
    Rgb back;
    fuzz_check(hex_to_rgb(hex, back), "every printed colour parses");
    // Levels lie 1/255 apart, so the nearest is at most half a step, about 0.00196, away. A
    // channel of 0.5 is 127.5 levels, exactly that far from both 127 and 128; the 1e-9 absorbs
    // floating-point error.
    const double tolerance = 0.5 / 255.0 + 1e-9;
    fuzz_check(std::abs(back.r - clamped(colour.r)) <= tolerance &&
                   std::abs(back.g - clamped(colour.g)) <= tolerance &&
                   std::abs(back.b - clamped(colour.b)) <= tolerance,
               "printing rounds each clamped channel to the nearest level");
}

void check_mix(std::string_view input) {
    // The input is read as first text, comma, up to seven bytes of second text, then the raw bytes
    // of alpha. With "#102030" in front the comma is at 7, the second text takes bytes 8 to 14 and
    // alpha starts at 15, so it needs 23 bytes in all; a shorter input keeps 0.5.
    const size_t comma = input.find(',');
    if (comma == std::string_view::npos)
        return;
    const std::string fg(input.substr(0, comma));
    const std::string bg(input.substr(comma + 1, 7));
    double alpha = 0.5;
    if (input.size() >= comma + 8 + sizeof alpha)
        std::memcpy(&alpha, input.data() + comma + 8, sizeof alpha);
    const std::string mixed = mix_hex(fg, bg, alpha);
    Rgb ignored;
    if (hex_to_rgb(fg, ignored) && hex_to_rgb(bg, ignored))
        fuzz_check(is_printed_colour(mixed), "a blend of two colours is a colour");
    else
        fuzz_check(mixed == fg, "a blend with a text that does not parse hands back the first");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_parsed_text(std::string(input));
    // Needs 24 bytes, one double per channel. memcpy is used because the data may not be aligned
    // for a double; any bit pattern can arrive, NaN and infinities included.
    if (size >= 3 * sizeof(double)) {
        Rgb colour;
        std::memcpy(&colour.r, data, sizeof(double));
        std::memcpy(&colour.g, data + sizeof(double), sizeof(double));
        std::memcpy(&colour.b, data + 2 * sizeof(double), sizeof(double));
        check_printed_doubles(colour);
    }
    check_mix(input);
    return 0;
}
