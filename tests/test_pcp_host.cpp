/*
 * Checks the functions that take host strings apart, judge them and extend them, mostly through
 * tables of a string and its expected result. A string is examined for faults, for the name to
 * look up and for a user given without a password; a password then joins it as an encoded
 * attribute, and the name shown drops all attributes again. The cases share no state, so a row can
 * be added to a table on its own.
 */
#include "machine/pcp_host.h"

#include <gtest/gtest.h>

namespace {

// Scheme, port, attributes and the brackets of an IPv6 address are stripped, and of "lab@proxy"
// the part before '@' is taken. A local or unix socket form gives an empty name.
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
    // Attribute names match whole: "user" is not found although "username" begins with it.
    EXPECT_FALSE(pcp_host::has_attribute(login, "user"));
    EXPECT_FALSE(pcp_host::has_attribute("db:44321", "username"));
    EXPECT_TRUE(pcp_host::needs_password(login));
    EXPECT_FALSE(pcp_host::needs_password("db"));

    // The string already has a '?', so the new attribute is joined with '&'; "db" below has none
    // and gets the '?'.
    const std::string with = pcp_host::with_attribute(login, pcp_host::PASSWORD_ATTRIBUTE, "s3");
    EXPECT_EQ(with, login + "&password=s3");
    EXPECT_FALSE(pcp_host::needs_password(with));
    EXPECT_EQ(pcp_host::with_attribute("db", "username", "ops"), "db?username=ops");
    // The window names the host without its attributes, password or not.
    EXPECT_EQ(pcp_host::shown_name(with), "pcps://db:44321");
}

// Every spelling libpcp reads as the user asks for the password; every spelling it reads
// as the password is refused, as is a form libpcp cannot parse or a name longer than DNS
// allows, at once instead of at each try.
TEST(PcpHost, FaultsOfHostStrings) {
    const std::string label63(63, 'a');
    // Three labels of 63, three dots and 61 letters make 253, the longest name accepted; a closing
    // dot does not count towards it.
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    // Several rows sit one past a limit: 1025 characters against 1024, a label of 64 against 63,
    // and a socket path of a slash and 107 letters, 108 in all, against 107. An empty port, as
    // after a trailing comma, is refused like one out of range.
    const struct {
        std::string host_string;
        std::string fault_start; // empty: it can be tried
    } cases[] = {
        {"build", ""},
        {"build:44322", ""},
        {"build:1,44321", ""},
        {"pcps://db.example.org?method=scram-sha-256&username=ops", ""},
        {"[::1]:44321", ""},
        {"lab@proxy:44322", ""},
        {"local:", ""},
        {"unix:/run/pcp/pmcd.socket", ""},
        {name253, ""},
        {name253 + ".", ""},
        {"", "needs the name"},
        {std::string(65536, 'a'), "takes a host string of at most 1024"},
        {std::string(1025, 'a'), "takes a host string of at most 1024"},
        {name253 + "b", "takes a machine's name of at most 253"},
        {label63 + "a.example.org", "takes a machine's name of at most 253"},
        {"::1", "takes an IPv6 address in brackets"},
        {"::1:47321", "takes an IPv6 address in brackets"},
        {"[::1:47321", "takes an address opened with '['"},
        {"localhost:", "takes a port from 1 to 65535"},
        {"localhost:-1", "takes a port from 1 to 65535"},
        {"localhost:0", "takes a port from 1 to 65535"},
        {"localhost:65536", "takes a port from 1 to 65535"},
        {"localhost:44321,", "takes a port from 1 to 65535"},
        {"[::1]x", "takes an address followed by ':'"},
        {"@", "needs the name"},
        {"@localhost", "needs the name"},
        {"localhost@", "needs the name"},
        {"a@b@c", "takes one proxy"},
        {"unix:/" + std::string(107, 's'), "takes a socket's path of at most 107"},
        {"db?username=me&password=s3", "takes no password"},
        {"db?method=plain&user=me&pass=s3", "takes no password"},
        {"db?pass", "takes no password"},
        {"db?username=%zz", "takes a '%' in an attribute"},
        {"db?username=me%4", "takes a '%' in an attribute"},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters, since one case is 65536 long and would flood the output of a
        // failure.
        SCOPED_TRACE(c.host_string.substr(0, 80));
        const std::string fault = pcp_host::fault(c.host_string);
        if (c.fault_start.empty()) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_TRUE(fault.starts_with(c.fault_start)) << fault;
            // The string is never repeated: it may be long, or hold a secret.
            EXPECT_LT(fault.size(), 120u);
        }
    }
}

// The attribute's position does not matter, "userid" does not count as a user, and "pass" counts
// as a password already given.
TEST(PcpHost, EverySpellingOfTheUserAsksForThePassword) {
    EXPECT_TRUE(pcp_host::needs_password("db?method=scram-sha-256&username=ops"));
    EXPECT_TRUE(pcp_host::needs_password("db?method=scram-sha-256&user=ops"));
    EXPECT_TRUE(pcp_host::needs_password("db?user=ops&method=plain"));
    EXPECT_FALSE(pcp_host::needs_password("db?method=plain&userid=7"));
    EXPECT_FALSE(pcp_host::needs_password("db?user=ops&pass=s3"));
}

// libpcp ends an attribute at '&' and '/' and decodes %XX: the password goes encoded.
TEST(PcpHost, APasswordOfAnyCharacters) {
    // Encoding goes byte by byte, so the two UTF-8 bytes of one letter become %C3%A4 and a '%'
    // itself becomes %25. Letters, digits and "~_.-" pass unchanged.
    EXPECT_EQ(pcp_host::with_attribute("db?user=ops", "password", "a&b/c?d=e f%\xc3\xa4~_.-Z9"),
              "db?user=ops&password=a%26b%2Fc%3Fd%3De%20f%25%C3%A4~_.-Z9");
}

} // namespace
