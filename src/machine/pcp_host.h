#pragma once

#include <string>
#include <string_view>

// libpcp's host strings ("build", "build:44322", "pcps://build?method=plain&username=me")
// as far as this program looks into them.
namespace pcp_host {

// The attribute that would carry a password.
inline constexpr std::string_view PASSWORD_ATTRIBUTE = "password";

// The name to look up in the resolver; empty for a local socket ("local:", "unix:/path").
std::string name_to_resolve(std::string_view host_string);
// The host as the window names it: the host string without its attributes.
std::string shown_name(std::string_view host_string);
// Whether the host string carries the attribute `name` ("?a=1&name=2").
bool has_attribute(std::string_view host_string, std::string_view name);
// The host string with one more attribute, for libpcp only: never shown or stored.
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
