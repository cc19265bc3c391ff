#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// libpcp's host strings ("build", "build:44322", "pcps://build?method=plain&username=me")
// as far as this program looks into them.
namespace pcp_host {

// The attribute this program gives a password in.
inline constexpr std::string_view PASSWORD_ATTRIBUTE = "password";
// Every spelling libpcp reads as the password, and as the user of a SASL login.
inline constexpr std::string_view PASSWORD_SPELLINGS[] = {"password", "pass"};
inline constexpr std::string_view USER_SPELLINGS[] = {"username", "user"};

// The longest host string taken. Each name in it is held to the resolver's limits below, a
// local socket's path to the kernel's; the rest is a port, a proxy and a few attributes
// (method, user), which real logins keep far below this. libpcp itself sets no bound, and
// an unbounded string costs the resolver, libpcp's parser and every text made of it.
inline constexpr size_t MAX_HOST_STRING = 1024;
// A DNS name: 253 characters (a trailing dot aside), 63 between two dots (RFC 1035).
inline constexpr size_t MAX_NAME = 253;
inline constexpr size_t MAX_LABEL = 63;
// sun_path's 108 bytes, with the closing NUL.
inline constexpr size_t MAX_SOCKET_PATH = 107;

// Why libpcp could never watch a machine by this host string, in English, as what the host
// string needs or takes ("takes a port from 1 to 65535"), never repeating it; empty when it
// can be tried. A password among the attributes is a fault too: other users could read it
// in the list of processes.
std::string fault(std::string_view host_string);

// The name to look up in the resolver; empty for a local socket ("local:", "unix:/path").
std::string name_to_resolve(std::string_view host_string);
// The host as the window names it: the host string without its attributes.
std::string shown_name(std::string_view host_string);
// Whether the host string carries the attribute `name` ("?a=1&name=2").
bool has_attribute(std::string_view host_string, std::string_view name);
// The host string with one more attribute, for libpcp only: never shown or stored. The value
// is percent-encoded, which libpcp decodes: any character may be in it, '&' and '/' too.
std::string with_attribute(std::string_view host_string, std::string_view name,
                           std::string_view value);
// Whether libpcp would ask for a password: a SASL user is named without one.
bool needs_password(std::string_view host_string);

// libpcp's defaults wait 10 s for an answer and back off up to 80 s between reconnects;
// a window has to say within a few seconds that its host is gone and be back as soon as
// it returns. Sets those timeouts where the user has not, and has libpcp read its own
// configuration, which it copies into the environment. Call before other threads run:
// libpcp would otherwise change the environment on a sampler thread while the toolkit
// reads it.
void prepare_library();

} // namespace pcp_host
