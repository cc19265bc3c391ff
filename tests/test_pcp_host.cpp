/*
 * Feeds literal host strings to the pcp_host helpers and compares the strings and flags they
 * return, so no server is needed.
 */
#include "machine/pcp_host.h"

#include <gtest/gtest.h>

namespace {

// An empty name means that there is nothing to look up, as with "local:" and a socket path.
// Scheme, port, query and the brackets around an IPv6 address are dropped.
TEST(PcpHost, NameToResolve) {
    const struct {
        const char* host_string;
        const char* name;
    } cases[] = {
        {"build", "build"},
        {"build:44322", "build"},
        {"pcp://build.example.org:44321", "build.example.org"},
        {"pcps://db?method=scram-sha-256&username=ops", "db"},
        {"[::1]:44321", "::1"},
        {"lab@proxy", "lab"},
        {"local:", ""},
        {"unix:/run/pcp/pmcd.socket", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pcp_host::name_to_resolve(c.host_string), c.name) << c.host_string;
}

TEST(PcpHost, AttributesAndThePassword) {
    const std::string login = "pcps://db:44321?method=scram-sha-256&username=ops";
    EXPECT_TRUE(pcp_host::has_attribute(login, "username"));
    EXPECT_TRUE(pcp_host::has_attribute(login, "method"));
    // Names match whole: "user" is only the start of "username".
    EXPECT_FALSE(pcp_host::has_attribute(login, "user"));
    EXPECT_FALSE(pcp_host::has_attribute("db:44321", "username"));
    EXPECT_TRUE(pcp_host::needs_password(login));
    EXPECT_FALSE(pcp_host::needs_password("db"));

    const std::string with = pcp_host::with_attribute(login, pcp_host::PASSWORD_ATTRIBUTE, "s3");
    EXPECT_EQ(with, login + "&password=s3");
    EXPECT_FALSE(pcp_host::needs_password(with));
    // The first attribute opens the query with "?", later ones join with "&".
    EXPECT_EQ(pcp_host::with_attribute("db", "username", "ops"), "db?username=ops");
    // The window names the host without its attributes, password or not.
    EXPECT_EQ(pcp_host::shown_name(with), "pcps://db:44321");
}

} // namespace
