// Host strings as a user types them or a client of the session bus hands them over: the
// checks before libpcp sees one, and the password put among its attributes. The input's
// first line is the host string, the rest a password.
#include "fuzz_check.h"
#include "machine/pcp_host.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// What libpcp reads back of a value the program encoded: %XX decoded, nothing else there.
bool decodes_to(std::string_view encoded, std::string_view value) {
    std::string decoded;
    for (size_t at = 0; at < encoded.size(); ++at) {
        const char c = encoded[at];
        // These characters must arrive as %XX. A bare one fails the check even if the rest would
        // decode to the value, as it could end or split the attribute.
        if (c == '&' || c == '/' || c == '?' || c == '=' || c == ' ')
            return false;
        if (c != '%') {
            decoded += c;
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with at 0 and size 3, while "%4" is
        // cut short and fails.
        if (at + 2 >= encoded.size())
            return false;
        // g_ascii_xdigit_value gives -1 for a character that is no hex digit.
        const int high = g_ascii_xdigit_value(encoded[at + 1]);
        const int low = g_ascii_xdigit_value(encoded[at + 2]);
        if (high < 0 || low < 0)
            return false;
        // "%3F" gives 3 * 16 + 15 = 63, a question mark. Values above 127 become single raw bytes,
        // so the comparison is by byte, not by UTF-8 character.
        decoded += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return decoded == value;
}

void check_host_string(std::string_view host) {
    const std::string fault = pcp_host::fault(host);
    fuzz_check(fault.size() < 120, "a fault is a short sentence, never the string itself");
    const std::string shown = pcp_host::shown_name(host);
    fuzz_check(shown.find('?') == std::string::npos, "the shown name carries no attributes");
    fuzz_check(shown.size() <= host.size(), "the shown name is a part of the host string");
    fuzz_check(pcp_host::name_to_resolve(host).size() <= host.size(),
               "the name to resolve is a part of the host string");
    // The checks so far hold for refused strings too; those below only for a string without a
    // fault.
    if (!fault.empty())
        return;
    fuzz_check(host.size() <= pcp_host::MAX_HOST_STRING, "a host string taken is bounded");
    for (std::string_view spelling : pcp_host::PASSWORD_SPELLINGS)
        fuzz_check(!pcp_host::has_attribute(host, spelling), "a host string taken has no password");
}

void check_password(std::string_view host, std::string_view password) {
    const std::string with = pcp_host::with_attribute(host, pcp_host::PASSWORD_ATTRIBUTE, password);
    fuzz_check(with.starts_with(host), "the password follows the host string");
    // The check above aborts unless the host is a prefix, so substr cannot start past the end.
    const std::string_view added = std::string_view(with).substr(host.size());
    // The separator is taken from the result, since either is allowed. If nothing was added, the
    // NUL stands in and the next check fails.
    const std::string prefix = std::string(1, added.empty() ? '\0' : added[0]) + "password=";
    fuzz_check(added.starts_with(prefix) && (prefix[0] == '?' || prefix[0] == '&'),
               "the password is one more attribute");
    fuzz_check(decodes_to(added.substr(prefix.size()), password),
               "libpcp reads back the password, whatever its characters");
    fuzz_check(!pcp_host::needs_password(with), "a host string with its password needs none");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t line_end = input.find('\n');
    const std::string_view host = input.substr(0, line_end);
    check_host_string(host);
    // Without a line feed the host is the whole input. npos + 1 would wrap to 0 and make the
    // password the whole input as well.
    const std::string_view password =
        line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
    check_password(host, password);
    return 0;
}
