#include "kernel_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CpuNumber, DigitsOnlyUpToTheKernelsLimit) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},   {"12", 12}, {"8191", 8191}, {"007", 7}, {"8192", {}}, {"", {}},
        {"-1", {}}, {"+1", {}}, {"1x", {}},     {" 1", {}}, {"1 ", {}},   {"99999999999", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kernel_files::parse_cpu_number(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CpuList, TheKernelsSpelling) {
    using List = std::vector<int>;
    struct Case {
        const char* text;
        std::optional<List> expected;
    } cases[] = {
        {"0\n", List{0}},
        {"0-3\n", List{0, 1, 2, 3}},
        {"0-1,4,6-7\n", List{0, 1, 4, 6, 7}},
        {"0,128", List{0, 128}},
        {"3,1", List{1, 3}},
        {"0-3,2-5,1", List{0, 1, 2, 3, 4, 5}},
        {"5-5", List{5}},
        {"\n", List{}}, // an empty mask
        {"", List{}},
        {"3-1\n", std::nullopt},
        {"0-\n", std::nullopt},
        {"-3\n", std::nullopt},
        {"0,,1\n", std::nullopt},
        {"0,\n", std::nullopt},
        {",0\n", std::nullopt},
        {"0-3:2/4\n", std::nullopt},
        {"0 1\n", std::nullopt},
        {"0-8192\n", std::nullopt},
        {"ff\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kernel_files::parse_cpu_list(c.text), c.expected) << '"' << c.text << '"';
}

// Repeated ranges cannot make the list longer than the CPUs it names.
TEST(CpuList, RepeatedRangesListEachCpuOnce) {
    std::string text = "0-8191";
    for (int i = 0; i < 1000; ++i)
        text += ",0-8191";
    const std::optional<std::vector<int>> cpus = kernel_files::parse_cpu_list(text);
    ASSERT_TRUE(cpus);
    ASSERT_EQ(cpus->size(), 8192u);
    EXPECT_EQ(cpus->back(), 8191);
}

} // namespace
