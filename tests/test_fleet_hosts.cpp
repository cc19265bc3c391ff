/*
 * Checks that the host list and the fleet window's geometry live together in one JSON file under a
 * temporary HOME. The tests write that file by hand, go through fleet_hosts and
 * GeometryStore::for_fleet(), then read the raw members back. The store is reached through a
 * static function and outlives each test, so TearDown flushes it while HOME still names that
 * test's directory.
 */
#include "store/fleet_hosts.h"
#include "store/geometry_store.h"
#include "store/json_object.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const FILE_PATH = ".config/Vantorel/fleet.json";

class FleetHosts : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
    }
    void TearDown() override { GeometryStore::for_fleet().flush(); }
    TempTree m_home;
};

// The hosts and the window's geometry share one file, and neither write loses the other's
// members or what the user added.
TEST_F(FleetHosts, HostsAndGeometryKeepEachOther) {
    m_home.write(FILE_PATH, R"({"x":40,"y":50,"width":600,"height":300,"num_columns":1,)"
                            R"("host_1":"old1","host_2":"old2","host_3":"old3","mine":[1,2]})");
    const std::vector<std::string> hosts = {"build1", "web@gateway", "pcps://db?method=plain"};
    EXPECT_EQ(fleet_hosts::load(), (std::vector<std::string>{"old1", "old2", "old3"}));
    ASSERT_TRUE(fleet_hosts::save({"a", "b"}));
    EXPECT_EQ(fleet_hosts::load(), (std::vector<std::string>{"a", "b"}));
    const WindowGeometry geometry = GeometryStore::for_fleet().load(false);
    EXPECT_TRUE(geometry.valid);
    EXPECT_EQ(geometry.x, 40);
    EXPECT_EQ(geometry.width, 600);

    GeometryStore::for_fleet().save(70, 80, 640, 320, 1, false);
    // A write of the hosts while a geometry is held writes both.
    ASSERT_TRUE(fleet_hosts::save(hosts));
    EXPECT_EQ(fleet_hosts::load(), hosts);
    EXPECT_EQ(GeometryStore::for_fleet().load(false).x, 70);
    // The other order: a geometry saved after the hosts must not bring back an older list when it
    // is flushed.
    GeometryStore::for_fleet().save(90, 80, 640, 320, 1, false);
    GeometryStore::for_fleet().flush();
    EXPECT_EQ(fleet_hosts::load(), hosts);
    const auto members = parse_json_object(m_home.read(FILE_PATH));
    ASSERT_TRUE(members.has_value());
    EXPECT_EQ(members->at("mine").raw, "[1,2]");
    // Numbering starts at 1, so three hosts end at host_3.
    EXPECT_EQ(members->count("host_3"), 1u);
    EXPECT_EQ(members->count("host_4"), 0u);
}

// What is no list of hosts stands for none.
TEST_F(FleetHosts, DamagedFilesHoldNoHosts) {
    // A host_1 that is missing, empty or no string ends the list at once, even with a good host_2
    // behind it.
    for (const char* text : {"", "not json", "[\"a\"]", R"({"host_1":7,"host_2":"b"})",
                             R"({"host_2":"b"})", R"({"host_1":""})"}) {
        SCOPED_TRACE(text);
        m_home.write(FILE_PATH, text);
        EXPECT_TRUE(fleet_hosts::load().empty());
    }
    // The list stops at the first gap: without host_2, host_3 is not reached.
    m_home.write(FILE_PATH, R"({"host_1":"a","host_3":"c"})");
    EXPECT_EQ(fleet_hosts::load(), std::vector<std::string>{"a"});
}

} // namespace
