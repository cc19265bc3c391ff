/*
 * Checks how a CPU name is chosen and tidied. read_cpu_name is given a tree with a cpuinfo text, a
 * device tree model, both or neither, and takes the first source that yields a name: the model
 * name, then other cpuinfo fields or the ARM core names, then the board's model, and finally
 * "Unknown CPU". The helpers behind it, for white space, the device tree text and the ARM core
 * table, are also tested directly.
 */
#include "machine/system_metrics_arm_cores.h"
#include "machine/system_metrics_name.h"
#include "machine_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace machine_fixtures;

struct NameCase {
    std::string cpuinfo;
    const char* expected;
};

// Blanks are collapsed first, then a known vendor prefix at the very start is shortened. "12th Gen
// Intel(R) Core(TM)" therefore stays whole, as its Intel part is not at the start. A model name
// line with nothing after the colon still counts and gives an empty name, not "Unknown CPU", but a
// line without a colon is passed over.
TEST(CpuName, TakesTheFirstModelNameTidiedAndShortened) {
    const NameCase cases[] = {
        {"model name\t: AMD Ryzen 7 5800X 8-Core Processor\n", "AMD 7 5800X 8-Core Processor"},
        {"model name\t: AMD EPYC 7763 64-Core Processor\n", "AMD 7763 64-Core Processor"},
        {"model name\t: 12th Gen Intel(R) Core(TM) i7-12700H\n",
         "12th Gen Intel(R) Core(TM) i7-12700H"},
        {"model name\t: Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz\n",
         "Intel i7-8700K CPU @ 3.70GHz"},
        {"model name\t: Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz\n",
         "Intel Xeon Gold 6338 CPU @ 2.00GHz"},
        {"model name\t: Intel(R) Celeron(R) N4000 CPU @ 1.10GHz\n",
         "Intel Celeron(R) N4000 CPU @ 1.10GHz"},
        // Padding as older Xeons write it: blanks before the name and runs inside it. The
        // prefixes match the tidied name.
        {"model name\t:                   Intel(R) Xeon(R) CPU           E5462  @ 2.80GHz\n",
         "Intel Xeon CPU E5462 @ 2.80GHz"},
        {"model name\t: Intel(R)  Xeon(R)\tCPU E5-2680 v4 @ 2.40GHz   \n",
         "Intel Xeon CPU E5-2680 v4 @ 2.40GHz"},
        {"model name\t:  Cortex  A72 \n", "Cortex A72"},
        // Without the blank after it the prefix does not match.
        {"model name\t: AMD EPYC\n", "AMD EPYC"},
        {"model name\t:\n", ""},
        {"model name\t:    \n", ""},
        {"model name\t:x", ""},
        {"model name without colon\nmodel name\t: Second\n", "Second"},
        {"processor\t: 0\nmodel name\t: First\n\nprocessor\t: 1\nmodel name\t: Second\n", "First"},
        // An x86 text has keys that start with "cpu" but none that is "cpu".
        {"processor\t: 0\ncpu family\t: 6\ncpu MHz\t\t: 2100.000\ncpu cores\t: 4\n", "Unknown CPU"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\n", "Unknown CPU"},
        {"", "Unknown CPU"},
    };
    for (const NameCase& c : cases) {
        TempTree t;
        t.write("proc/cpuinfo", c.cpuinfo);
        EXPECT_EQ(metrics::read_cpu_name(t.root()), c.expected) << c.cpuinfo;
    }
}

TEST(CpuName, WithoutModelNameWhatTheKernelGivesInstead) {
    // Builds a cpuinfo text with one block per (implementer, part) pair and numbers the CPUs from
    // 0 in list order, so the order of the pairs is the order of the CPUs.
    auto arm64 = [](std::initializer_list<std::pair<const char*, const char*>> cpus) {
        std::string text;
        int cpu = 0;
        for (const auto& [implementer, part] : cpus)
            text += arm64_cpuinfo_block(cpu++, implementer, part);
        return text;
    };
    // Each kind of core is named once, the bigger kinds first: parts 0xd80, 0xd82, 0xd81, 0xd80
    // give Cortex-X4 + Cortex-A720 + Cortex-A520, although a Cortex-A520 is CPU 0. A single
    // unknown part drops all core names, because a partial list would misdescribe the machine.
    // Unlike an empty model name, a blank "cpu" field is skipped and the next source is tried. A
    // model name wins even when it comes after a Processor line.
    const NameCase cases[] = {
        {power9_cpuinfo(), "POWER9 (architected), altivec supported"},
        {arm32_cpuinfo(), "ARMv6-compatible processor rev 7 (v6l)"},
        {big_little_cpuinfo(), "Cortex-A72 + Cortex-A53"},
        {x925_hybrid_cpuinfo(), "Cortex-X925 + Cortex-A725"},
        {arm64({{"0x41", "0xd08"}, {"0x41", "0xd08"}}), "Cortex-A72"},
        {arm64({{"0x41", "0xd80"}, {"0x41", "0xd82"}, {"0x41", "0xd81"}, {"0x41", "0xd80"}}),
         "Cortex-X4 + Cortex-A720 + Cortex-A520"},
        {arm64({{"0x61", "0x022"}, {"0x61", "0x022"}, {"0x61", "0x023"}, {"0x61", "0x023"}}),
         "Apple M1 Firestorm + Apple M1 Icestorm"},
        {arm64({{"0x51", "0x805"}, {"0x51", "0x804"}}), "Kryo 4xx Gold + Kryo 4xx Silver"},
        // Two big kinds keep the order of the CPUs.
        {arm64({{"0x41", "0xd07"}, {"0x4e", "0x003"}, {"0x4e", "0x003"}, {"0x41", "0xd07"}}),
         "Cortex-A57 + Denver 2"},
        {arm64({{"0xc0", "0xac3"}}), "AmpereOne"},
        {arm64({{"0x41", "0xd0c"}}), "Neoverse-N1"},
        // Two part numbers of one core name it once.
        {arm64({{"0x41", "0xc0d"}, {"0x41", "0xc0e"}}), "Cortex-A17"},
        // A part not in the table, or a field that is no hex number: no core names at all.
        {arm64({{"0x41", "0xd08"}, {"0x48", "0xd01"}}), "Unknown CPU"},
        {arm64({{"0x41", "0xd08x"}}), "Unknown CPU"},
        {arm64({{"41", "0xd08"}}), "Unknown CPU"},
        {"CPU part\t: 0xd08\n", "Unknown CPU"},
        {"cpu\t\t:   \nProcessor\t: Fallback\n", "Fallback"},
        {"Processor\t: ARMv7  Processor rev 10  (v7l)\nmodel name\t: ARMv7 Processor rev 10 "
         "(v7l)\n",
         "ARMv7 Processor rev 10 (v7l)"},
        {riscv_cpuinfo(), "Unknown CPU"},
    };
    for (const NameCase& c : cases) {
        TempTree t;
        t.write("proc/cpuinfo", c.cpuinfo);
        EXPECT_EQ(metrics::read_cpu_name(t.root()), c.expected) << c.cpuinfo;
    }
}

// One tree is changed step by step, so the order of the steps matters: the board's model written
// here stays in place until the last step, and only cpuinfo changes in between.
TEST(CpuName, DeviceTreeModelWhenCpuinfoNamesNothing) {
    TempTree t;
    t.write("proc/cpuinfo", riscv_cpuinfo());
    write_device_tree_model(t, "StarFive VisionFive 2 v1.3B");
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "StarFive VisionFive 2 v1.3B");
    // cpuinfo's own names come first.
    t.write("proc/cpuinfo", big_little_cpuinfo());
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "Cortex-A72 + Cortex-A53");
    // An unknown part leaves the core names out and lets the board's name stand.
    t.write("proc/cpuinfo", arm64_cpuinfo_block(0, "0x48", "0xd01"));
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "StarFive VisionFive 2 v1.3B");
    // Without cpuinfo the board's model is still used, so a missing file must not end the search
    // early.
    std::filesystem::remove(t.path("proc/cpuinfo"));
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "StarFive VisionFive 2 v1.3B");
    // An empty model counts as none, and with cpuinfo already gone nothing is left to name the
    // CPU.
    write_device_tree_model(t, "");
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "Unknown CPU");
}

TEST(CpuName, MissingCpuinfoIsUnknown) {
    TempTree t;
    EXPECT_EQ(metrics::read_cpu_name(t.root()), "Unknown CPU");
}

TEST(CpuName, DeviceTreeModelEndsAtItsNul) {
    struct Case {
        std::string content;
        std::optional<std::string> expected;
    };
    // The texts with an embedded NUL need an explicit length, since a std::string made from a
    // plain literal would stop at the NUL. In the 22 characters of the padded case, "junk" follows
    // the NUL and must be cut off before the blanks are tidied. Text that is empty up to the NUL
    // gives nullopt and not an empty name.
    const Case cases[] = {
        {std::string("Example Board 4 Model B Rev 1.4\0", 32), "Example Board 4 Model B Rev 1.4"},
        {std::string("  Padded   Board \0junk", 22), "Padded Board"},
        {"No terminator", "No terminator"},
        {std::string("\0", 1), std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(metrics::parse_device_tree_model(c.content), c.expected) << c.content;
}

TEST(CpuName, WhiteSpaceIsTrimmedAndCollapsed) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Tabs, line ends and vertical tabs count as white space too. A run of them inside the text
    // becomes one blank, and runs at either end vanish.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"a", "a"},
        {" a ", "a"},
        {"a  b\t\tc", "a b c"},
        {"\ta \r\n b\v", "a b"},
        {"a b c", "a b c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(metrics::collapse_white_space(c.text), c.expected) << c.text;
}

TEST(ArmCores, LookedUpByImplementerAndPart) {
    // The same part number of another implementer is another core.
    ASSERT_NE(metrics::find_arm_core(0x41, 0xd85), nullptr);
    // The name is read through the returned pointer, so the check above must be an ASSERT, which
    // leaves the test on null.
    EXPECT_STREQ(metrics::find_arm_core(0x41, 0xd85)->name, "Cortex-X925");
    // An unknown part of a known implementer gives null, which is what makes read_cpu_name leave
    // the core names out.
    EXPECT_EQ(metrics::find_arm_core(0x41, 0xfff), nullptr);
    EXPECT_EQ(metrics::find_arm_core(0x42, 0xd85), nullptr);
}

} // namespace
