/*
 * Checks a reader of NAME=value configuration text in two steps. The first test parses a string
 * and compares the whole result; the second writes such text to a temporary file and exports it
 * into the process environment, which both tests' process shares.
 */
#include "machine/pcp_config.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A carriage return before the newline is dropped, a space inside quotes stays, and an unclosed
// quote is kept as text. Lines with an empty name, no '=' or a space in the name yield nothing.
TEST(PcpConfigParse, SettingsAsTheLibraryReadsThem) {
    const pcp_config::Settings settings =
        pcp_config::parse("# comment\n"
                          "\n"
                          "PCP_ETC_DIR=/etc\n"
                          "PCP_AWK_PROG=\"/usr/bin/gawk --posix\"\n"
                          "PCP_CC_PROG=\"gcc \"\r\n"
                          "PCP_EMPTY=\n"
                          "=no name\n"
                          "not a setting\n"
                          "BAD NAME=1\n"
                          "PCP_HALF=\"quoted\n"
                          "PCP_LAST=/var/lib/pcp");
    const pcp_config::Settings expected = {
        {"PCP_ETC_DIR", "/etc"},  {"PCP_AWK_PROG", "/usr/bin/gawk --posix"},
        {"PCP_CC_PROG", "gcc "},  {"PCP_EMPTY", ""},
        {"PCP_HALF", "\"quoted"}, {"PCP_LAST", "/var/lib/pcp"}};
    EXPECT_EQ(settings, expected);
}

// The environment's own values win, as they do in the library; a missing file sets nothing.
TEST(PcpConfigExport, FillsOnlyWhatTheEnvironmentLacks) {
    TempTree tree;
    tree.write("pcp.conf", "VANTOREL_TEST_OWN=from file\nVANTOREL_TEST_NEW=\"new value\"\n");
    setenv("VANTOREL_TEST_OWN", "own", 1);
    unsetenv("VANTOREL_TEST_NEW");
    // Runs while the variable is still unset, so the next check sees this call alone.
    pcp_config::export_missing(tree.path("missing.conf"));
    EXPECT_EQ(getenv("VANTOREL_TEST_NEW"), nullptr);
    pcp_config::export_missing(tree.path("pcp.conf"));
    EXPECT_STREQ(getenv("VANTOREL_TEST_OWN"), "own");
    ASSERT_NE(getenv("VANTOREL_TEST_NEW"), nullptr);
    EXPECT_STREQ(getenv("VANTOREL_TEST_NEW"), "new value");
    // The environment outlives the test, so both names are removed again.
    unsetenv("VANTOREL_TEST_OWN");
    unsetenv("VANTOREL_TEST_NEW");
}

} // namespace
