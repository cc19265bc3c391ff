/*
 * Turns a colour's hex text into channel fractions by gathering six digits into one 24-bit number
 * and splitting that into bytes.
 */
#include "store/colour_text.h"

#include <string_view>

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool hex_to_rgb(const std::string& hex, Rgb& out) {
    std::string_view digits = hex;
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = hex_digit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    // "#CC3326" gives r = 204 / 255 = 0.8 and g = 51 / 255 = 0.2.
    out.r = ((value >> 16) & 0xFF) / 255.0;
    out.g = ((value >> 8) & 0xFF) / 255.0;
    out.b = (value & 0xFF) / 255.0;
    return true;
}
