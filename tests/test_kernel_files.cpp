/*
 * Checks the parsers for CPU numbers and CPU lists, the trimming helpers, and HeldFiles, which
 * reads files by their index in a list of paths and keeps descriptors open between reads. The
 * parser tests are tables of text and expected result, where an empty optional stands for refused
 * input. The HeldFiles tests work on real files in a temporary tree and compare the process's
 * descriptor count with one taken before the object existed.
 */
#include "machine/kernel_files.h"
#include "open_descriptors.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(CpuNumber, DigitsOnlyUpToTheKernelsLimit) {
    // An empty {} means the text is refused. 8191 is the highest number accepted, leading zeros
    // are allowed, and a value too large for an int must be refused, not wrapped.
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

// The same six blanks that stream extraction skips, and no other byte.
TEST(KernelText, BlanksAreTheWhiteSpaceOfTheCLocale) {
    for (int c = 0; c < 256; ++c) {
        // Bytes above 127 become negative where char is signed, so is_blank must cope with them.
        // isspace gets the int instead, because a negative argument other than EOF is undefined
        // there.
        const char ch = static_cast<char>(c);
        EXPECT_EQ(kernel_files::is_blank(ch), std::isspace(c) != 0) << "byte " << c;
    }
}

TEST(KernelText, TrimmingRemovesBlanksOnlyAtTheEndsAsked) {
    // The NUL rows pass a length because a view made from the literal alone would end at the first
    // NUL. Neither NUL nor the byte 0xa0 counts as a blank.
    struct Case {
        std::string_view text;
        std::string_view both;
        std::string_view start;
        std::string_view end;
    } cases[] = {
        {"intel_core\n", "intel_core", "intel_core\n", "intel_core"},
        {" \t a b \r\n", "a b", "a b \r\n", " \t a b"},
        {"\v\fx\f\v", "x", "x\f\v", "\v\fx"},
        {" \n\t ", "", "", ""},
        {"", "", "", ""},
        {std::string_view("\0a\0", 3), std::string_view("\0a\0", 3), std::string_view("\0a\0", 3),
         std::string_view("\0a\0", 3)},
        {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"},
    };
    for (const Case& c : cases) {
        // PrintToString escapes control characters, so a failing row can be told apart in the
        // output.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(kernel_files::trim(c.text), c.both);
        EXPECT_EQ(kernel_files::trim_start(c.text), c.start);
        EXPECT_EQ(kernel_files::trim_end(c.text), c.end);
    }
}

TEST(CpuList, TheKernelsSpelling) {
    using List = std::vector<int>;
    // An empty list and nullopt differ: empty text is a valid list of no CPUs, while one bad part,
    // such as the trailing comma in "0,", refuses the whole text. Results are sorted and merged,
    // so "3,1" gives 1, 3.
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
    // Together with the loop this makes 1001 ranges of 8192 CPUs, over eight million numbers if
    // repeats were kept.
    std::string text = "0-8191";
    for (int i = 0; i < 1000; ++i)
        text += ",0-8191";
    const std::optional<std::vector<int>> cpus = kernel_files::parse_cpu_list(text);
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(cpus);
    ASSERT_EQ(cpus->size(), 8192u);
    EXPECT_EQ(cpus->back(), 8191);
}

// Each step changes the file as a kernel or a test tree can, then reads it again
// through the same held descriptor.
TEST(HeldFiles, FollowAFileThroughEveryChange) {
    TempTree t;
    const std::string file = "sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq";
    const std::string path = t.path(file);
    // The steps build on each other and share one HeldFiles object, so their order matters. A
    // missing file reads as nullopt, but a directory in its place reads as an empty string.
    struct Step {
        const char* change;
        std::function<void()> apply;
        std::optional<std::string> expected;
    } steps[] = {
        {"not there yet", [] {}, std::nullopt},
        {"appears", [&] { t.write(file, "1000\n"); }, "1000\n"},
        {"read again unchanged", [] {}, "1000\n"},
        {"rewritten in place", [&] { t.write(file, "2000\n"); }, "2000\n"},
        {"replaced", [&] { t.replace(file, "3000\n"); }, "3000\n"},
        {"its directory removed",
         [&] { std::filesystem::remove_all(t.path("sys/devices/system/cpu/cpu1/cpufreq")); },
         std::nullopt},
        {"created again", [&] { t.write(file, "4000\n"); }, "4000\n"},
        {"removed", [&] { std::filesystem::remove(path); }, std::nullopt},
        {"a directory in its place", [&] { std::filesystem::create_directory(path); }, ""},
        {"a file again",
         [&] {
             std::filesystem::remove(path);
             t.replace(file, "5000\n");
         },
         "5000\n"},
    };
    // Created before the file exists: a path that cannot be opened yet must be tried again on
    // later reads.
    kernel_files::HeldFiles files({path});
    for (const Step& step : steps) {
        step.apply();
        // A descriptor open on a removed file keeps giving the old contents, so read has to notice
        // that the path no longer names that file.
        EXPECT_EQ(files.read(0), step.expected) << step.change;
    }
}

TEST(HeldFiles, StayOpenBetweenReadsAndCloseWithTheObject) {
    TempTree t;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(t.path("file" + std::to_string(i)));
        t.write("file" + std::to_string(i), std::to_string(i) + "\n");
    }
    // Later counts are taken relative to this, so descriptors the test process already has open do
    // not matter.
    const int before = open_descriptor_count();
    {
        kernel_files::HeldFiles files(paths);
        for (int pass = 0; pass < 3; ++pass) {
            for (size_t i = 0; i < paths.size(); ++i)
                ASSERT_EQ(files.read(i), std::to_string(i) + "\n");
            // Checked after each pass: the first must leave all four files open, and the later
            // ones must add none.
            EXPECT_EQ(open_descriptor_count(), before + 4);
        }
        std::filesystem::remove(paths[1]);
        // The removal is noticed by this read, which must also close the stale descriptor; hence
        // three remain.
        EXPECT_EQ(files.read(1), std::nullopt);
        EXPECT_EQ(open_descriptor_count(), before + 3);
        // Moving hands the descriptors over without duplicating or closing them, so the count
        // stays at three.
        kernel_files::HeldFiles moved = std::move(files);
        EXPECT_EQ(moved.read(2), "2\n");
        EXPECT_EQ(open_descriptor_count(), before + 3);
    }
    // Both the moved-to and the moved-from object are gone by now, and together they must have
    // closed everything.
    EXPECT_EQ(open_descriptor_count(), before);
}

TEST(HeldFiles, HoldNoMoreThanTheirBudgetAndStillReadTheRest) {
    TempTree t;
    // Five more than may be held, so some files have to be read without keeping a descriptor.
    const size_t count = kernel_files::HeldFiles::MAX_HELD + 5;
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        paths.push_back(t.path("file" + std::to_string(i)));
        t.write("file" + std::to_string(i), std::to_string(i) + "\n");
    }
    const int before = open_descriptor_count();
    kernel_files::HeldFiles files(paths);
    // The second pass shows that reading beyond the budget neither leaks descriptors nor lets the
    // number held grow.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(files.read(i), std::to_string(i) + "\n");
        EXPECT_EQ(open_descriptor_count(),
                  before + static_cast<int>(kernel_files::HeldFiles::MAX_HELD));
    }
    // The last file must show its new contents whether or not it is among those held.
    t.write("file" + std::to_string(count - 1), "changed\n");
    EXPECT_EQ(files.read(count - 1), "changed\n");
}

} // namespace
