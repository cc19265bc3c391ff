#include "machine/pcp_host.h"

#include "machine/pcp_config.h"

#include <glib.h>

namespace pcp_host {

namespace {

constexpr std::string_view SCHEMES[] = {"pcp://", "pcps://"};
// Seconds: an answer, a connection, and the pause before each reconnect.
constexpr const char* REQUEST_TIMEOUT = "2";
constexpr const char* CONNECT_TIMEOUT = "2";
constexpr const char* RECONNECT_TIMEOUT = "1";

std::string_view without_scheme(std::string_view host_string) {
    for (std::string_view scheme : SCHEMES)
        if (host_string.starts_with(scheme))
            return host_string.substr(scheme.size());
    return host_string;
}

std::string_view attributes_of(std::string_view host_string) {
    const size_t query = host_string.find('?');
    return query == std::string_view::npos ? std::string_view{} : host_string.substr(query + 1);
}

} // namespace

std::string name_to_resolve(std::string_view host_string) {
    std::string_view rest = without_scheme(host_string);
    rest = rest.substr(0, rest.find('?'));
    if (rest.starts_with("local:") || rest.starts_with("unix:") || rest.starts_with('/'))
        return {};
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
    result += host_string.find('?') == std::string_view::npos ? '?' : '&';
    result.append(name);
    result += '=';
    result.append(value);
    return result;
}

bool needs_password(std::string_view host_string) {
    return has_attribute(host_string, "username") &&
           !has_attribute(host_string, PASSWORD_ATTRIBUTE);
}

void prepare_library() {
    g_setenv("PMCD_REQUEST_TIMEOUT", REQUEST_TIMEOUT, FALSE);
    g_setenv("PMCD_CONNECT_TIMEOUT", CONNECT_TIMEOUT, FALSE);
    g_setenv("PMCD_RECONNECT_TIMEOUT", RECONNECT_TIMEOUT, FALSE);
    // The library, loaded later, puts every variable pcp.conf names into the environment
    // that it finds missing there.
    pcp_config::export_missing(pcp_config::path());
}

} // namespace pcp_host
