/*
 * Takes host strings apart as views into the caller's text: the scheme comes off the front, the
 * attributes start at the first '?', and what lies between is a socket path or hosts with ports
 * and perhaps a proxy. fault() puts the checks on these pieces in order and returns the first
 * complaint, while the other functions pick out or add single parts without checking the string
 * themselves. prepare_library() stands apart and only fills in environment variables.
 */
#include "machine/pcp_host.h"

#include "machine/pcp_config.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace pcp_host {

namespace {

// Neither scheme is a prefix of the other, as they differ at the fourth character, so their order
// does not matter.
constexpr std::string_view SCHEMES[] = {"pcp://", "pcps://"};
constexpr std::string_view SOCKET_PREFIXES[] = {"local:", "unix:"};
// Seconds: an answer, a connection, and the pause before each reconnect.
constexpr const char* REQUEST_TIMEOUT = "2";
constexpr const char* CONNECT_TIMEOUT = "2";
constexpr const char* RECONNECT_TIMEOUT = "1";
constexpr size_t MAX_PORT_DIGITS = 5;
constexpr unsigned long MAX_PORT = 65535;

std::string_view without_scheme(std::string_view host_string) {
    for (std::string_view scheme : SCHEMES)
        if (host_string.starts_with(scheme))
            return host_string.substr(scheme.size());
    return host_string;
}

// Splits at the first '?'; a later one belongs to an attribute. The views here and below point
// into the host string and must not outlive it.
std::string_view attributes_of(std::string_view host_string) {
    const size_t query = host_string.find('?');
    return query == std::string_view::npos ? std::string_view{} : host_string.substr(query + 1);
}

// The hosts and ports before the attributes, without the scheme.
std::string_view hosts_of(std::string_view host_string) {
    const std::string_view rest = without_scheme(host_string);
    return rest.substr(0, rest.find('?'));
}

// The socket path of a local connection, or nothing for a network one.
std::optional<std::string_view> socket_path(std::string_view hosts) {
    // "unix:/run/x" gives "/run/x", while a bare "/run/x" is taken whole below. "local:" alone
    // gives an empty path, which still differs from nothing and so marks a socket.
    for (std::string_view prefix : SOCKET_PREFIXES)
        if (hosts.starts_with(prefix))
            return hosts.substr(prefix.size());
    if (hosts.starts_with('/'))
        return hosts;
    return std::nullopt;
}

template <typename Spellings>
bool has_any_attribute(std::string_view host_string, const Spellings& spellings) {
    return std::any_of(std::begin(spellings), std::end(spellings),
                       [&](std::string_view name) { return has_attribute(host_string, name); });
}

// libpcp fails the whole host string on a '%' without two hex digits after it.
bool escapes_valid(std::string_view text) {
    // Both digits must lie inside the text: "%4" has size 2 and fails at 0 + 2 >= 2, before
    // text[at + 2] is read.
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1))
        if (at + 2 >= text.size() || !g_ascii_isxdigit(text[at + 1]) ||
            !g_ascii_isxdigit(text[at + 2]))
            return false;
    return true;
}

// The limit on digits also keeps std::stoul from throwing on overflow. "99999" passes it and fails
// the range test; "00080" counts as 80.
bool port_valid(std::string_view port) {
    if (port.empty() || port.size() > MAX_PORT_DIGITS ||
        !std::all_of(port.begin(), port.end(), [](char c) { return g_ascii_isdigit(c); }))
        return false;
    const unsigned long value = std::stoul(std::string(port));
    return value >= 1 && value <= MAX_PORT;
}

bool name_valid(std::string_view name) {
    // One closing dot is not counted, so a name of 253 characters may carry it as a 254th.
    if (name.ends_with('.'))
        name.remove_suffix(1);
    if (name.empty() || name.size() > MAX_NAME)
        return false;
    while (!name.empty()) {
        // Without a further dot, substr(0, npos) takes the rest, so the last label is measured too
        // before the loop ends.
        const size_t dot = name.find('.');
        if (name.substr(0, dot).size() > MAX_LABEL)
            return false;
        if (dot == std::string_view::npos)
            break;
        name.remove_prefix(dot + 1);
    }
    return true;
}

// One host of "NAME[:PORT[,PORT...]]" or "[ADDRESS][:PORT...]", as libpcp reads it.
std::string host_fault(std::string_view host) {
    std::string_view name;
    std::string_view rest;
    if (host.starts_with('[')) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return "takes an address opened with '[' only when closed with ']'";
        name = host.substr(1, close - 1);
        rest = host.substr(close + 1);
    } else {
        // "build:44321,44322" splits into "build" and ":44321,44322"; the separator stays in front
        // of the rest and decides the branch below.
        const size_t end = host.find_first_of(":,");
        name = host.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : host.substr(end);
    }
    // "::1" without brackets ends up here, since its name stops at the first colon. Its two colons
    // bring the hint about brackets, while ":44321" has one and gets the general answer.
    if (name.empty())
        return std::count(host.begin(), host.end(), ':') > 1
                   ? "takes an IPv6 address in brackets, as [::1]:44321"
                   : "needs the name of a machine";
    if (!name_valid(name))
        return "takes a machine's name of at most 253 characters, 63 between two dots";
    // A comma right after the name starts another host, checked by the same rules: "a,b:44321"
    // checks "a", then "b:44321". The recursion goes one level deeper per host, bounded by the
    // length limit that fault() tests first.
    if (rest.starts_with(',')) {
        // Further hosts to try in turn.
        return host_fault(rest.substr(1));
    }
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        // After a colon, commas separate ports and no longer hosts, so "a:44321,b" fails on "b" as
        // a port. An empty piece, as after a closing comma, fails too.
        while (true) {
            const size_t comma = rest.find(',');
            if (!port_valid(rest.substr(0, comma)))
                return "takes a port from 1 to 65535";
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return {};
    }
    // Text can be left here only after a bracketed address, as in "[::1]x"; a plain name ends at
    // ':', ',' or the end of the host.
    return rest.empty() ? std::string{} : "takes an address followed by ':' and its ports only";
}

} // namespace

std::string fault(std::string_view host_string) {
    if (host_string.empty())
        return "needs the name of a machine";
    // Comes before the scans below, so their work is bounded.
    if (host_string.size() > MAX_HOST_STRING)
        return "takes a host string of at most " + std::to_string(MAX_HOST_STRING) + " characters";
    if (has_any_attribute(host_string, PASSWORD_SPELLINGS))
        return "takes no password, which other users could read in the list of processes: "
               "Vantorel asks for it";
    if (!escapes_valid(attributes_of(host_string)))
        return "takes a '%' in an attribute only before two hex digits";
    const std::string_view hosts = hosts_of(host_string);
    // Returns before the host checks, because '@', ',' and ':' are ordinary characters in a path.
    if (const std::optional<std::string_view> path = socket_path(hosts))
        return path->size() > MAX_SOCKET_PATH ? "takes a socket's path of at most 107 bytes"
                                              : std::string{};
    // A host, perhaps reached through a proxy after '@'.
    const size_t at = hosts.find('@');
    // In "build@gate:44322" the host is "build" and the proxy "gate:44322", both held to the same
    // rules. The proxy is looked at only once the host has passed.
    std::string why = host_fault(hosts.substr(0, at));
    if (why.empty() && at != std::string_view::npos) {
        const std::string_view proxy = hosts.substr(at + 1);
        why = proxy.find('@') != std::string_view::npos ? "takes one proxy after '@' at most"
                                                        : host_fault(proxy);
    }
    return why;
}

std::string name_to_resolve(std::string_view host_string) {
    const std::string_view rest = hosts_of(host_string);
    if (socket_path(rest))
        return {};
    // An address keeps its inner colons: "[::1]:44321" gives "::1". A missing ']' is tolerated, as
    // the string may not have gone through fault().
    if (rest.starts_with('[')) {
        const size_t close = rest.find(']');
        return std::string(close == std::string_view::npos ? rest.substr(1)
                                                           : rest.substr(1, close - 1));
    }
    // A port, a proxy after '@' or further hosts after ',' follow the first name.
    return std::string(rest.substr(0, rest.find_first_of(":@,")));
}

std::string shown_name(std::string_view host_string) {
    return std::string(host_string.substr(0, host_string.find('?')));
}

bool has_attribute(std::string_view host_string, std::string_view name) {
    std::string_view attributes = attributes_of(host_string);
    while (!attributes.empty()) {
        const size_t end = attributes.find('&');
        const std::string_view attribute = attributes.substr(0, end);
        // Compares the whole name, so "username=me" does not count as "user". An attribute without
        // '=' is compared in full.
        if (attribute.substr(0, attribute.find('=')) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        attributes.remove_prefix(end + 1);
    }
    return false;
}

std::string with_attribute(std::string_view host_string, std::string_view name,
                           std::string_view value) {
    std::string result(host_string);
    // The first attribute opens the list and later ones join it: "build" with a password of "a&b"
    // becomes "build?password=a%26b".
    result += host_string.find('?') == std::string_view::npos ? '?' : '&';
    result.append(name);
    result += '=';
    for (const char c : value) {
        if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += c;
        } else {
            constexpr char HEX[] = "0123456789ABCDEF";
            // char may be signed; a byte such as 0xC3 would then turn negative and index outside
            // HEX. Unsigned, it gives 'C' and '3'.
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += HEX[byte >> 4];
            result += HEX[byte & 0x0f];
        }
    }
    return result;
}

bool needs_password(std::string_view host_string) {
    return has_any_attribute(host_string, USER_SPELLINGS) &&
           !has_any_attribute(host_string, PASSWORD_SPELLINGS);
}

void prepare_library() {
    // FALSE leaves a timeout from the user's environment alone. As these are set before pcp.conf
    // is exported, they also win over timeouts named in that file.
    g_setenv("PMCD_REQUEST_TIMEOUT", REQUEST_TIMEOUT, FALSE);
    g_setenv("PMCD_CONNECT_TIMEOUT", CONNECT_TIMEOUT, FALSE);
    g_setenv("PMCD_RECONNECT_TIMEOUT", RECONNECT_TIMEOUT, FALSE);
    // The library, loaded later, puts every variable pcp.conf names into the environment
    // that it finds missing there.
    pcp_config::export_missing(pcp_config::path());
}

} // namespace pcp_host
