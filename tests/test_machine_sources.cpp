#include "machine/machine_sources.h"
#include "machine/pcp_host.h"
#include "pmcd_connections.h"
#include "served_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace served_machine;

class MachineSourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pcp_host::prepare_library(); }

    void SetUp() override {
        const std::string why = serve_shared_machine();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    static bool answers(const MachineSource& source) {
        return eventually([&] { return !source.clusters().empty() && !source.snapshot().waiting; },
                          30s);
    }
};

// Two users of one host share its source, fetched over one connection; the source runs on
// while one of them is left and stops with the last, and the next user gets a new one.
TEST_F(MachineSourcesTest, OneHostsUsersShareOneSourceThatStopsWithTheLast) {
    const std::string host = shared_machine()->pmcd.host();
    const int port = shared_machine()->pmcd.port();
    MachineSources sources;
    std::shared_ptr<MachineSource> window = sources.get(host);
    std::shared_ptr<MachineSource> fleet = sources.get(host);
    ASSERT_EQ(window, fleet);
    ASSERT_TRUE(answers(*window));
    EXPECT_TRUE(eventually([&] { return connections_to(port) == 1; }, 30s));

    window.reset();
    EXPECT_EQ(sources.find(host), fleet);
    const size_t samples = fleet->snapshot().total_history.size();
    EXPECT_TRUE(eventually([&] { return fleet->snapshot().total_history.size() > samples; }, 30s));
    EXPECT_EQ(connections_to(port), 1);

    fleet.reset();
    EXPECT_EQ(sources.find(host), nullptr);
    EXPECT_TRUE(eventually([&] { return connections_to(port) == 0; }, 30s));

    std::shared_ptr<MachineSource> again = sources.get(host);
    EXPECT_TRUE(answers(*again));
    EXPECT_TRUE(eventually([&] { return connections_to(port) == 1; }, 30s));
}

} // namespace
