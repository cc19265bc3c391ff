/*
 * Checks how the processor's temperature file is found in a sysfs-like tree, how the limit that
 * goes with it is chosen, and how the file's text becomes degrees Celsius. Tests lay out thermal
 * zones and hwmon monitors below a TempTree and pass its root to the search, so the expected paths
 * start with t.root(). Thermal zones are tried before processor monitors, and the board's acpitz
 * monitor comes last. Where several candidates are equally good, the directory's own listing order
 * decides, which the tests read back through listing().
 */
#include "machine/system_metrics_sensors.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using machine_fixtures::write_hwmon;
using machine_fixtures::write_thermal_zone;

// Names of a directory's entries in the order the directory lists them.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    // The standard leaves the order of directory_iterator unspecified, so a test must ask which
    // entry comes first instead of taking number 0 for granted. The answer holds only while the
    // directory is not changed before the search runs.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ZoneType, MatchesPackageAndCpuTypesCaseSensitively) {
    for (const char* type : {"x86_pkg_temp", "cpu-thermal", "cpu_thermal", "cpu0-thermal", "cpu"})
        EXPECT_TRUE(metrics::is_cpu_zone_type(type)) << type;
    // "TCPU" and "CPU-thermal" fail on case alone, and "gpu-thermal" differs from an accepted type
    // by one letter. The empty type must be refused too.
    for (const char* type : {"acpitz", "TCPU", "CPU-thermal", "gpu-thermal", "iwlwifi_1", ""})
        EXPECT_FALSE(metrics::is_cpu_zone_type(type)) << type;
}

TEST(MonitorName, ProcessorDriversAndTheBoardsAcpiMonitorApart) {
    for (const char* name : {"k10temp", "zenpower", "coretemp", "cpu_thermal"})
        EXPECT_TRUE(metrics::is_cpu_monitor_name(name)) << name;
    // Names have to match whole: "zenpower2" would slip through a prefix test and "k10temp "
    // through a comparison that trims blanks. acpitz is refused here because it has a predicate of
    // its own, which lets the search rank it behind the processor drivers.
    for (const char* name : {"acpitz", "nvme", "amdgpu", "k10temp ", "Coretemp", "zenpower2", ""})
        EXPECT_FALSE(metrics::is_cpu_monitor_name(name)) << name;
    EXPECT_TRUE(metrics::is_board_monitor_name("acpitz"));
    for (const char* name : {"k10temp", "acpitz ", "ACPITZ", ""})
        EXPECT_FALSE(metrics::is_board_monitor_name(name)) << name;
}

// The acpitz zone has the lower number but must not be taken. The expected path is spelled through
// /sys/class/thermal, so a result resolved to the target of a link would not compare equal.
TEST(TempFile, PackageZoneBesideAcpitzIsChosenThroughTheClassLink) {
    TempTree t;
    write_thermal_zone(t, 0, "acpitz", "27800");
    write_thermal_zone(t, 1, "x86_pkg_temp", "52000");
    EXPECT_EQ(metrics::find_temp_file(t.root()),
              t.root() + "/sys/class/thermal/thermal_zone1/temp");
}

TEST(TempFile, ZoneNeedsBothTypeAndTemp) {
    TempTree t;
    // A cooling device with a matching type but no temperature.
    t.write("sys/class/thermal/cooling_device0/type", "cpufreq-cpu0\n");
    // The zone here has a temperature but no type, and the cooling device has the reverse. Neither
    // half may be completed from the other, and an empty string reports that nothing was found.
    t.write("sys/class/thermal/thermal_zone0/temp", "40000\n");
    EXPECT_EQ(metrics::find_temp_file(t.root()), "");
}

TEST(TempFile, FirstMatchingZoneInListingOrderWins) {
    TempTree t;
    // All six types match and all readings are equal, so nothing but the position in the listing
    // can decide.
    for (int zone = 0; zone < 6; ++zone)
        write_thermal_zone(t, zone, "cpu" + std::to_string(zone) + "-thermal", "40000");
    const std::string first = listing(t.path("sys/class/thermal")).front();
    EXPECT_EQ(metrics::find_temp_file(t.root()),
              t.root() + "/sys/class/thermal/" + first + "/temp");
}

TEST(TempFile, MonitorsWhenNoZoneMatches) {
    TempTree t;
    write_thermal_zone(t, 0, "acpitz", "27800");
    write_hwmon(t, 0, "nvme");
    t.write("sys/class/hwmon/hwmon0/temp1_input", "38000\n");
    // write_hwmon returns the monitor's directory relative to the root, ready for t.write. The
    // only input is number 3, so a search that looked at temp1_input alone would miss it. The nvme
    // monitor does have temp1_input and must still be passed over for its name.
    const std::string k10 = write_hwmon(t, 1, "k10temp");
    t.write(k10 + "/temp3_label", "Tccd1\n");
    t.write(k10 + "/temp3_input", "61500\n");
    EXPECT_EQ(metrics::find_temp_file(t.root()), t.root() + "/sys/class/hwmon/hwmon1/temp3_input");
}

TEST(TempFile, ProcessorMonitorsWinOverAcpitzInEitherListingOrder) {
    // The same two monitor numbers carry the drivers once each way round, so whatever
    // order the directory lists hwmon0 and hwmon1 in, both orders of the drivers occur.
    bool acpitz_listed_first = false;
    for (const char* cpu_driver : {"k10temp", "zenpower", "coretemp"}) {
        for (bool acpitz_is_hwmon0 : {true, false}) {
            SCOPED_TRACE(std::string(cpu_driver) +
                         (acpitz_is_hwmon0 ? " as hwmon1" : " as hwmon0"));
            TempTree t;
            const std::string acpi = write_hwmon(t, acpitz_is_hwmon0 ? 0 : 1, "acpitz");
            t.write(acpi + "/temp1_input", "27800\n");
            const std::string cpu = write_hwmon(t, acpitz_is_hwmon0 ? 1 : 0, cpu_driver);
            t.write(cpu + "/temp1_input", "61500\n");
            const std::string first = listing(t.path("sys/class/hwmon")).front();
            // In one of the two passes for each driver, acpitz sits on whichever number is listed
            // first. The flag gathers this over all passes.
            acpitz_listed_first |= first == (acpitz_is_hwmon0 ? "hwmon0" : "hwmon1");
            EXPECT_EQ(metrics::find_temp_file(t.root()), t.root() + "/sys/class/hwmon/hwmon" +
                                                             (acpitz_is_hwmon0 ? "1" : "0") +
                                                             "/temp1_input");
        }
    }
    // Without this check the test could pass even if the search simply took the first monitor
    // listed, because acpitz might never have come first.
    EXPECT_TRUE(acpitz_listed_first);
}

// There is no ranking among the processor drivers: with the same input file and the same reading
// on both, the listing order alone picks the winner.
TEST(TempFile, FirstListedProcessorMonitorWinsAmongThemselves) {
    TempTree t;
    write_hwmon(t, 0, "k10temp");
    write_hwmon(t, 1, "coretemp");
    for (int i = 0; i < 2; ++i)
        t.write("sys/class/hwmon/hwmon" + std::to_string(i) + "/temp1_input", "50000\n");
    const std::string first = listing(t.path("sys/class/hwmon")).front();
    EXPECT_EQ(metrics::find_temp_file(t.root()),
              t.root() + "/sys/class/hwmon/" + first + "/temp1_input");
}

TEST(TempFile, AcpitzOnlyWhenNoProcessorMonitorHasAnInput) {
    TempTree t;
    // A processor monitor without any input does not keep acpitz out.
    const std::string k10 = write_hwmon(t, 0, "k10temp");
    t.write(k10 + "/temp1_label", "Tctl\n");
    const std::string acpi = write_hwmon(t, 1, "acpitz");
    t.write(acpi + "/temp1_input", "27800\n");
    EXPECT_EQ(metrics::find_temp_file(t.root()), t.root() + "/sys/class/hwmon/hwmon1/temp1_input");
}

TEST(TempFile, MonitorWithoutInputIsPassedOver) {
    TempTree t;
    // Listing order decides between the two; the one without input must never win.
    const std::string empty = write_hwmon(t, 0, "coretemp");
    t.write(empty + "/temp1_label", "Package id 0\n");
    t.write(empty + "/temp1_max", "100000\n");
    const std::string k10 = write_hwmon(t, 1, "k10temp");
    // The limit and label files of hwmon0 do not make it a candidate, since only an input file
    // counts. If hwmon0 is listed first, the search has to go on to hwmon1 and accept its input
    // number 2.
    t.write(k10 + "/temp2_input", "45000\n");
    EXPECT_EQ(metrics::find_temp_file(t.root()), t.root() + "/sys/class/hwmon/hwmon1/temp2_input");
}

TEST(TempFile, NothingWithoutClassDirectories) {
    TempTree t;
    // A missing class directory must act like an empty one; an exception thrown out of the search
    // would fail the test.
    EXPECT_EQ(metrics::find_temp_file(t.root()), "");
}

// Limit search on a monitor's temp1_input plus the given files.
TEST(TempLimit, SensorMaxThenCritThenTripPointsThenDefault) {
    // A path starting with "Z:" belongs to the thermal zone, any other to the monitor's directory.
    struct File {
        const char* path;
        const char* content;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        double expected;
    };
    const std::string hw = "sys/class/hwmon/hwmon0/";
    const std::string zone = "sys/class/thermal/thermal_zone0/";
    // A value counts only strictly between 40 and 130 °C: 40000 and 130000 are refused, 40001
    // gives 40.001. In "both rejected", max 130000 and crit 40000 both fall out, so the passive
    // trip of 90000 gives 90.0. Only passive and hot trips count, numbers 0 to 15 are tried even
    // across gaps, and 95.0 remains when nothing fits.
    const Case cases[] = {
        {"max", {{"temp1_max", "100000"}, {"temp1_crit", "105000"}}, 100.0},
        {"max zero", {{"temp1_max", "0"}, {"temp1_crit", "105000"}}, 105.0},
        {"max missing", {{"temp1_crit", "105000\n"}}, 105.0},
        {"max at 130", {{"temp1_max", "130000"}, {"temp1_crit", "125000"}}, 125.0},
        {"max at 40", {{"temp1_max", "40000"}, {"temp1_crit", "40001"}}, 40.001},
        {"both rejected, trip decides",
         {{"temp1_max", "130000"},
          {"temp1_crit", "40000"},
          {"Z:trip_point_0_type", "passive"},
          {"Z:trip_point_0_temp", "90000"}},
         90.0},
        {"critical trip ignored",
         {{"Z:trip_point_0_type", "critical"},
          {"Z:trip_point_0_temp", "105000"},
          {"Z:trip_point_1_type", "passive"},
          {"Z:trip_point_1_temp", "95000"}},
         95.0},
        {"hot trip", {{"Z:trip_point_0_type", "hot"}, {"Z:trip_point_0_temp", "127000"}}, 127.0},
        {"active trip ignored",
         {{"Z:trip_point_0_type", "active"}, {"Z:trip_point_0_temp", "70000"}},
         95.0},
        {"trip after a gap",
         {{"Z:trip_point_2_type", "passive"}, {"Z:trip_point_2_temp", "88000"}},
         88.0},
        {"trip 15 is the last",
         {{"Z:trip_point_15_type", "hot"},
          {"Z:trip_point_15_temp", "99000"},
          {"Z:trip_point_16_type", "hot"},
          {"Z:trip_point_16_temp", "89000"}},
         99.0},
        {"trip 16 is not searched",
         {{"Z:trip_point_16_type", "hot"}, {"Z:trip_point_16_temp", "89000"}},
         95.0},
        {"garbage everywhere",
         {{"temp1_max", "hot"},
          {"temp1_crit", ""},
          {"Z:trip_point_0_type", "passive"},
          {"Z:trip_point_0_temp", "-90000"}},
         95.0},
        {"nothing", {}, 95.0},
    };
    for (const Case& c : cases) {
        TempTree t;
        t.write(hw + "temp1_input", "50000\n");
        // The trip points are read only from zones with a processor type, so without this file the
        // "Z:" cases would all end at the default.
        t.write(zone + "type", "x86_pkg_temp\n");
        for (const File& f : c.files) {
            const std::string path = f.path;
            // Zone files get a line break added while monitor files are written as given, so
            // limits are parsed both with and without one.
            if (path.starts_with("Z:"))
                t.write(zone + path.substr(2), std::string(f.content) + "\n");
            else
                t.write(hw + path, f.content);
        }
        EXPECT_DOUBLE_EQ(metrics::find_temp_limit(t.root(), t.path(hw + "temp1_input")), c.expected)
            << c.name;
    }
}

TEST(TempLimit, ZoneTempPathLooksForMaxBesideIt) {
    TempTree t;
    // The zone's passive trip of 97 °C is a valid limit as well, so the expected 105.0 shows that
    // a file beside the reading comes before the trip points.
    write_thermal_zone(t, 0, "x86_pkg_temp", "52000", {{"passive", "97000"}});
    // "temp" has no "_input": the candidates are temp_max and temp_crit.
    t.write("sys/class/thermal/thermal_zone0/temp_max", "105000\n");
    EXPECT_DOUBLE_EQ(
        metrics::find_temp_limit(t.root(), t.path("sys/class/thermal/thermal_zone0/temp")), 105.0);
}

TEST(TempLimit, EveryProcessorZoneIsSearchedButNoOtherZone) {
    TempTree t;
    // An empty sensor path leaves only the trip points. Zone 0 matches, but its trip of 0 is out
    // of range, so the search must go on. Zone 1 is skipped for its type. In zone 2 the critical
    // trip is ignored and the hot one gives 101.0.
    write_thermal_zone(t, 0, "x86_pkg_temp", "52000", {{"passive", "0"}});
    // The board's zone: its passive 50 °C would light the throttle flag at a normal load.
    write_thermal_zone(t, 1, "acpitz", "27800", {{"passive", "50000"}, {"hot", "60000"}});
    write_thermal_zone(t, 2, "cpu1-thermal", "48000", {{"critical", "110000"}, {"hot", "101000"}});
    // An entry not named thermal_zone* is no zone, whatever it holds.
    t.write("sys/class/thermal/cooling_device0/type", "cpu\n");
    t.write("sys/class/thermal/cooling_device0/trip_point_0_type", "passive\n");
    t.write("sys/class/thermal/cooling_device0/trip_point_0_temp", "60000\n");
    EXPECT_DOUBLE_EQ(metrics::find_temp_limit(t.root(), ""), 101.0);
}

TEST(TempLimit, AcpiTripsAloneGiveTheDefault) {
    TempTree t;
    write_thermal_zone(t, 0, "acpitz", "27800", {{"passive", "50000"}, {"critical", "105000"}});
    // Both passive trips, 50 and 80 °C, lie inside the accepted range, so it is the zone type
    // alone that keeps them out.
    write_thermal_zone(t, 1, "iwlwifi_1", "40000", {{"passive", "80000"}});
    EXPECT_DOUBLE_EQ(metrics::find_temp_limit(t.root(), ""), 95.0);
}

TEST(Temperature, MillidegreesOrNotAvailable) {
    struct Case {
        const char* content;
        double expected;
    };
    // A negative reading is valid, while -1.0 stands for no reading. 2147483648 is one more than a
    // 32-bit int holds and 18446744073709551616 is 2 to the power 64, so both must be reported as
    // unreadable and not wrap round to a plausible temperature.
    const Case cases[] = {
        {"45500\n", 45.5},
        {"  45500", 45.5},
        {"-5000\n", -5.0},
        {"n/a\n", -1.0},
        {"", -1.0},
        {"2147483648\n", -1.0},
        {"18446744073709551616\n", -1.0},
    };
    for (const Case& c : cases) {
        TempTree t;
        t.write("temp", c.content);
        EXPECT_DOUBLE_EQ(metrics::read_temperature_c(t.path("temp")), c.expected) << c.content;
    }
    TempTree t;
    EXPECT_EQ(metrics::read_temperature_c(t.path("missing")), -1.0);
    // On Linux a directory can be opened for reading and fails only at the read itself, so this
    // takes another path than the missing file.
    t.mkdir("dir");
    EXPECT_EQ(metrics::read_temperature_c(t.path("dir")), -1.0);
}

} // namespace
