/*
 * Checks how GeometryStore reads, merges, holds back and writes window geometry as JSON, with HOME
 * pointing at a temporary directory. A save may stay in memory for a while after a write; load
 * already sees it, and a flush or the main loop puts it on the disk. A write merges the held
 * values with what the file contains at that moment, so the other layout's set and unknown members
 * survive. The stores outlive the tests, which is why the fixture flushes after each one and most
 * tests save and flush in one step.
 */
#include "blocked_writes.h"
#include "file_writes.h"
#include "store/geometry_store.h"
#include "temp_tree.h"
#include "write_limits.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

const char* const FILE_PATH = ".config/Vantorel/geometry.json";

class GeometryFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first use of a store in the test, as the store finds its directory
        // through HOME.
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
    }
    // A held save must not reach the next test's HOME.
    void TearDown() override { wm().flush(); }
    static GeometryStore& wm() { return GeometryStore::instance(); }
    // A save that is on the disk when it returns.
    static void save_now(int x, int y, int width, int height, int columns, bool horizontal) {
        wm().save(x, y, width, height, columns, horizontal);
        wm().flush();
    }
    // Replaces the whole file and loads from it. This shows the file's text only while the store
    // holds no save for that layout, since a held one would win.
    WindowGeometry load_text(const std::string& content, bool horizontal = false) {
        m_home.write(FILE_PATH, content);
        return wm().load(horizontal);
    }
    TempTree m_home;
};

// The expected values are in the order x, y, width, height, columns, then whether the set is
// valid.
void expect_geometry(const WindowGeometry& g, int x, int y, int width, int height, int columns,
                     bool valid) {
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    EXPECT_EQ(g.num_columns, columns);
    EXPECT_EQ(g.valid, valid);
}

// The position 100, 100 marks a file that is absent or empty. A file with any other content gives
// 0 for each missing number instead, as later tests show; 4 columns are the default in both cases.
TEST_F(GeometryFile, NoFileOrAnEmptyOneGivesTheInvalidDefaultForBothLayouts) {
    for (bool horizontal : {false, true})
        expect_geometry(wm().load(horizontal), 100, 100, 0, 0, 4, false);
    for (bool horizontal : {false, true})
        expect_geometry(load_text("", horizontal), 100, 100, 0, 0, 4, false);
}

TEST_F(GeometryFile, SavesOneLineAndKeepsTheOtherLayout) {
    // Negative positions are ordinary, as on a monitor to the left of or above the main one. The
    // horizontal set was never saved, so it is written with its fallbacks: zeros and 4 columns.
    save_now(-1280, -20, 300, 700, 2, false);
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":-1280,"y":-20,"width":300,"height":700,"num_columns":2,)"
              R"("h_x":0,"h_y":0,"h_width":0,"h_height":0,"h_num_columns":4})");
    save_now(50, 60, 1200, 200, 9, true);
    expect_geometry(wm().load(false), -1280, -20, 300, 700, 2, true);
    expect_geometry(wm().load(true), 50, 60, 1200, 200, 9, true);
    // Saves in turn, one layout after the other, to show that neither direction of the merge drops
    // a set.
    save_now(1, 2, 3, 4, 5, false);
    expect_geometry(wm().load(true), 50, 60, 1200, 200, 9, true);
    EXPECT_FALSE(std::filesystem::exists(m_home.path(std::string(FILE_PATH) + ".tmp")));
}

// The set that is not being saved is read from the file and written back, so it passes through the
// clamp on reading: 40 columns return as 16. The members it lacks would be filled with fallbacks
// in the same way.
TEST_F(GeometryFile, SavingOneLayoutClampsAndCompletesTheOther) {
    m_home.write(FILE_PATH, R"({"x":5,"y":6,"width":7,"height":8,"num_columns":40})");
    expect_geometry(wm().load(true), 0, 0, 0, 0, 4, false);
    save_now(10, 20, 30, 40, 3, true);
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":5,"y":6,"width":7,"height":8,"num_columns":16,)"
              R"("h_x":10,"h_y":20,"h_width":30,"h_height":40,"h_num_columns":3})");
}

// Reading limits the columns to 1 to 16, while a save puts its own argument in the file untouched:
// 20 is stored as 20 and loads as 16.
TEST_F(GeometryFile, ColumnsAreClampedOnReadingButWrittenAsGiven) {
    struct Case {
        const char* stored;
        int columns;
    };
    for (const Case& c : {Case{"0", 1}, Case{"-3", 1}, Case{"1", 1}, Case{"16", 16}, Case{"17", 16},
                          Case{"40", 16}}) {
        EXPECT_EQ(
            load_text(std::string(R"({"width":9,"num_columns":)") + c.stored + "}").num_columns,
            c.columns)
            << c.stored;
    }
    std::filesystem::remove(m_home.path(FILE_PATH));
    save_now(0, 0, 500, 500, 20, false);
    EXPECT_NE(m_home.read(FILE_PATH).find(R"("num_columns":20,)"), std::string::npos);
    EXPECT_EQ(wm().load(false).num_columns, 16);
}

// Height plays no part: a width of 1 alone is enough, with the height left at 0.
TEST_F(GeometryFile, OnlyAPositiveWidthMakesASetValid) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{R"({"x":1,"y":1,"width":0,"height":500})", false},
          Case{R"({"x":1,"y":1,"width":-5,"height":500})", false},
          Case{R"({"x":1,"y":1,"height":500})", false}, Case{R"({"width":1})", true}}) {
        EXPECT_EQ(load_text(c.text).valid, c.valid) << c.text;
    }
}

TEST_F(GeometryFile, MembersAreReadAsJsonNumbers) {
    struct Case {
        const char* member;
        int x;
        // The whole text is JSON, so the width beside it is read too.
        bool json;
    };
    // The limits of int are inclusive, and one step beyond them gives 0 rather than a clamped
    // value. Fractions are cut, so 7.9 reads as 7, and exponents count, so -2.5e1 reads as -25.
    // Among twins the last decides, even when the first is of the wrong type.
    const Case cases[] = {
        {R"("x":42)", 42, true},
        {R"("x": 42)", 42, true},
        {"\"x\":\n\t42", 42, true},
        {R"("x" :42)", 42, true},
        {"\"x\"\r\n : \t42", 42, true},
        {R"("x":-1920)", -1920, true},
        {R"("x":1e3)", 1000, true},
        {R"("x":1E+3)", 1000, true},
        {R"("x":-2.5e1)", -25, true},
        {R"("x":7.9)", 7, true},
        {R"("x":-0)", 0, true},
        {R"("x":2147483647)", INT_MAX, true},
        {R"("x":-2147483648)", INT_MIN, true},
        // Valid JSON the member cannot hold is missing: the fallback.
        {R"("x":2147483648)", 0, true},
        {R"("x":-2147483649)", 0, true},
        {R"("x":99999999999999999999999)", 0, true},
        {R"("x":1e400)", 0, true},
        {R"("x":"42")", 0, true},
        {R"("x":true)", 0, true},
        {R"("x":null)", 0, true},
        {R"("x":[42])", 0, true},
        {R"("x":{"x":42})", 0, true},
        {R"("h_x":42)", 0, true},
        {R"("x":"42","x":43)", 43, true},
        // Not JSON: nothing of the file is read.
        {R"("x":+42)", 0, false},
        {R"("x":12ab)", 0, false},
        {R"("x":ab12)", 0, false},
        {R"("x":-)", 0, false},
        {R"("x":)", 0, false},
        {R"("x":042)", 0, false},
        {R"("x":.5)", 0, false},
        {R"("x":0x10)", 0, false},
        {R"(x:42)", 0, false},
    };
    for (const Case& c : cases) {
        // The width of 640 tells a bad member from a bad file. With "x":"42" the text still
        // parses, so x falls back to 0 and the set is valid; with "x":042 nothing parses, the
        // width is lost too and the set is invalid.
        const WindowGeometry g = load_text(std::string("{") + c.member + R"(,"width":640})");
        EXPECT_EQ(g.x, c.x) << c.member;
        EXPECT_EQ(g.valid, c.json) << c.member;
    }
}

TEST_F(GeometryFile, MembersInAnyOrderAndTheLastOfTwinsWins) {
    // The h_width of 9 must not be taken for the missing width or height of the vertical layout.
    const WindowGeometry g =
        load_text(R"({"h_width":9,"num_columns":3,"width":640,"y":-7,"x":-9,"x":1})");
    expect_geometry(g, 1, -7, 640, 0, 3, true);
}

// Members the user added by hand, which this version does not know, survive its saves.
TEST_F(GeometryFile, ASaveKeepsMembersItDoesNotKnow) {
    // A known name with an unusable value, here h_x as a string, is not kept as unknown: the save
    // replaces it with 0. The twins of x become one.
    m_home.write(FILE_PATH, R"({"x":5,"note":"by \"hand\" \u00e9","monitor":{"name":"DP-1",)"
                            R"("scale":[1,1.5]},"h_x":"left","w":-2e3,"on":false,"x":6})");
    expect_geometry(wm().load(false), 6, 0, 0, 0, 4, false);
    save_now(10, 20, 300, 400, 2, false);
    const std::string expected = R"({"x":10,"y":20,"width":300,"height":400,"num_columns":2,)"
                                 R"("h_x":0,"h_y":0,"h_width":0,"h_height":0,"h_num_columns":4,)"
                                 R"("monitor":{"name":"DP-1","scale":[1,1.5]},)"
                                 R"("note":"by \"hand\" \u00e9","on":false,"w":-2e3})";
    EXPECT_EQ(m_home.read(FILE_PATH), expected);
    save_now(10, 20, 300, 400, 2, false);
    EXPECT_EQ(m_home.read(FILE_PATH), expected) << "kept again";
}

// Nothing but window positions is lost, and a file torn by an older version heals.
TEST_F(GeometryFile, AFileThatIsNoJsonIsReplacedBySaves) {
    // One text is cut short, one is a whole object with leftovers behind it, one is no JSON from
    // the start. In the second, the good object in front is not used either.
    for (const char* text :
         {R"({"x":1,"y":2,"width":3)", R"({"x":1,"width":300}00,"h_x":5})", "not json at all"}) {
        SCOPED_TRACE(text);
        expect_geometry(load_text(text), 0, 0, 0, 0, 4, false);
        save_now(10, 20, 300, 400, 2, true);
        EXPECT_EQ(m_home.read(FILE_PATH),
                  R"({"x":0,"y":0,"width":0,"height":0,"num_columns":4,)"
                  R"("h_x":10,"h_y":20,"h_width":300,"h_height":400,"h_num_columns":2})");
    }
}

// Another copy of the program replaced the file while this one held its save back: the save
// keeps the other copy's set of the other layout.
TEST_F(GeometryFile, AHeldSaveMergesWithTheFileAsAnotherCopyLeftIt) {
    // This write starts the interval in which the next save is held back.
    save_now(1, 1, 300, 700, 2, false);
    wm().save(42, 43, 310, 710, 3, false);
    m_home.replace(FILE_PATH, R"({"x":5,"y":5,"width":500,"height":500,"num_columns":5,)"
                              R"("h_x":6,"h_y":6,"h_width":600,"h_height":600,"h_num_columns":6})");
    // Nothing is held for the horizontal layout, so its values come from the replaced file at
    // once.
    expect_geometry(wm().load(true), 6, 6, 600, 600, 6, true);
    wm().flush();
    // The merge happens when the file is written, not when save is called. The held vertical set
    // wins over the copy's 5s, and the copy's horizontal set stays.
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":42,"y":43,"width":310,"height":710,"num_columns":3,)"
              R"("h_x":6,"h_y":6,"h_width":600,"h_height":600,"h_num_columns":6})");
}

TEST_F(GeometryFile, UnwritableDirectoryPersistsNothingAndDoesNotCrash) {
    // A plain file where the directory should be, so the store's directory cannot be created.
    m_home.write(".config", "not a directory");
    save_now(10, 20, 30, 40, 5, false);
    // The set that could not be written is not held any longer: load gives the default for an
    // absent file.
    expect_geometry(wm().load(false), 100, 100, 0, 0, 4, false);
    EXPECT_EQ(m_home.read(".config"), "not a directory");
}

TEST_F(GeometryFile, FailedOrRefusedWriteKeepsTheOldFile) {
    const std::string old = R"({"x":1,"y":2,"width":3,"height":4,"num_columns":5,)"
                            R"("h_x":6,"h_y":7,"h_width":8,"h_height":9,"h_num_columns":10})";
    const std::string config = m_home.path(".config");
    // Besides the old content, no temporary file may remain anywhere below the configuration
    // directory.
    auto expect_kept = [&] {
        EXPECT_EQ(m_home.read(FILE_PATH), old);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    };
    for (const BlockedWrite& c : BLOCKED_WRITES) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new tree, so an obstacle left by the one before cannot affect
        // it.
        std::filesystem::remove_all(config);
        m_home.write(FILE_PATH, old);
        c.block(m_home.path(FILE_PATH) + ".tmp");
        save_now(100, 200, 300, 400, 2, false);
        expect_kept();
    }
    for (const WriteLimit& limit : WRITE_LIMITS) {
        SCOPED_TRACE(limit.name);
        std::filesystem::remove_all(config);
        m_home.write(FILE_PATH, old);
        // This save has to be held, which it is because a write was tried just before. Written at
        // once, it would replace the old file before the limit applies.
        wm().save(100, 200, 300, 400, 2, false);
        {
            // The block keeps the lowered limit to the flush alone, so that the checks after it
            // run without it.
            const ScopedWriteLimit lowered(limit.resource, limit.limit);
            wm().flush();
        }
        expect_kept();
    }
}

TEST_F(GeometryFile, ABurstOfSavesWritesBoundedTimesAndTheLastPositionAlways) {
    // Taken before the first write, so the elapsed time covers the whole interval which that write
    // begins.
    const auto start = std::chrono::steady_clock::now();
    save_now(0, 0, 300, 700, 2, true);
    // Watching starts after the first write, which is therefore not counted.
    FileReplacements writes(m_home.path(FILE_PATH));
    ASSERT_TRUE(writes.watching());
    constexpr int SAVES = 300;
    for (int i = 1; i <= SAVES; ++i)
        wm().save(i, -i, 300 + i, 700, 2, false);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // One write per interval at most after the one just before the burst.
    EXPECT_LE(writes.count(), elapsed / GeometryStore::MIN_WRITE_INTERVAL);
    // What is held back is what the next load sees, and the flush writes it.
    expect_geometry(wm().load(false), SAVES, -SAVES, 300 + SAVES, 700, 2, true);
    // However many saves are held, they end in a single write with the last values: at i = 300, x
    // is 300, y is -300 and the width is 600.
    const int before_flush = writes.count();
    wm().flush();
    EXPECT_EQ(writes.count(), before_flush + 1);
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":300,"y":-300,"width":600,"height":700,"num_columns":2,)"
              R"("h_x":0,"h_y":0,"h_width":300,"h_height":700,"h_num_columns":2})");
    // Nothing held: a second flush writes nothing.
    wm().flush();
    EXPECT_EQ(writes.count(), before_flush + 1);
}

TEST_F(GeometryFile, AHeldSaveIsWrittenByTheMainLoopWithoutAFlush) {
    save_now(1, 1, 300, 700, 2, false);
    // Right after a write: held.
    wm().save(42, 43, 310, 710, 3, false);
    // The file still has the first position, which proves that the second save was held and not
    // written directly.
    EXPECT_NE(m_home.read(FILE_PATH).find(R"({"x":1,)"), std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Nothing flushes here. The write has to come from a source on the default main context, which
    // each iteration waits for and runs; the deadline ends the loop if other sources keep waking
    // it.
    while (m_home.read(FILE_PATH).find(R"("x":42,)") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":42,"y":43,"width":310,"height":710,"num_columns":3,)"
              R"("h_x":0,"h_y":0,"h_width":0,"h_height":0,"h_num_columns":4})");
}

// HOME changes while a set is held. The set belongs to the directory in use when it was saved, so
// it must neither appear in the new one nor get lost.
TEST_F(GeometryFile, HeldSetsStayWithTheDirectoryTheyWereSavedFor) {
    save_now(1, 1, 300, 700, 2, false);
    wm().save(42, 43, 310, 710, 3, false);
    TempTree other_home;
    setenv("HOME", other_home.root().c_str(), 1);
    expect_geometry(wm().load(false), 100, 100, 0, 0, 4, false);
    wm().save(7, 8, 9, 10, 11, true);
    wm().flush();
    expect_geometry(wm().load(true), 7, 8, 9, 10, 11, true);
    // The flush wrote only the horizontal set here; the vertical one held for the first directory
    // did not slip in.
    EXPECT_FALSE(wm().load(false).valid);
    // Also needed for TearDown: other_home is gone by then, and HOME must name a directory that
    // still exists.
    setenv("HOME", m_home.root().c_str(), 1);
    expect_geometry(wm().load(false), 42, 43, 310, 710, 3, true);
}

// A host's file and its temporary file fit in a directory whatever the host string; a name too
// long keeps its start and ends in a hash, so every host keeps a file of its own.
TEST_F(GeometryFile, EveryHostsFileFitsWithItsTemporaryAndIsItsOwn) {
    // The limits follow from 255 bytes for a name. "geometry-" and ".json" take 14, the temporary
    // suffix 11, which leaves 230 for the host, so 231 is the first length to be shortened. An
    // escaped colon takes three bytes, so 80 of them need 240. The two long hosts differ only in
    // their last character, which a plain cut would lose.
    const std::string long_host(300, 'a');
    const std::string hosts[] = {
        std::string(230, 'a'), std::string(231, 'a'),  std::string(236, 'a'), std::string(241, 'a'),
        std::string(242, 'a'), std::string(80, ':'),   std::string(81, ':'),  long_host + "1",
        long_host + "2",       std::string(4096, '/'),
    };
    // Anything a store prints while saving, such as a complaint about a name, fails the test.
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < std::size(hosts); ++i) {
        GeometryStore& host = GeometryStore::for_host(hosts[i]);
        // The index serves as x. All hosts are saved before any is read back, so two hosts sharing
        // a file would show up as the earlier one loading the later one's index.
        host.save(static_cast<int>(i), 1, 300, 400, 2, false);
        host.flush();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");
    for (std::size_t i = 0; i < std::size(hosts); ++i) {
        SCOPED_TRACE(hosts[i].size());
        expect_geometry(GeometryStore::for_host(hosts[i]).load(false), static_cast<int>(i), 1, 300,
                        400, 2, true);
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_home.path(".config/Vantorel"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_LE(name.size() + std::string(".tmp-XXXXXX").size(), std::size_t{NAME_MAX}) << name;
    }
    // A name that fits is the one older versions wrote.
    EXPECT_TRUE(std::filesystem::exists(
        m_home.path(".config/Vantorel/geometry-" + std::string(230, 'a') + ".json")));
}

// Another machine's store also keeps the layout chosen for it: held and written with the
// sets, kept by saves of positions; an older file without one, or a name it does not know,
// gives none. This machine's file never gets the member.
TEST_F(GeometryFile, AHostsLayoutIsHeldWithItsSetsAndKeptBySavesOfPositions) {
    GeometryStore& host = GeometryStore::for_host("build:44321");
    // The colon of the host is escaped as %3A in the file name.
    const std::string host_file = ".config/Vantorel/geometry-build%3A44321.json";
    // Left without its closing brace, so that each case can append a layout member before closing
    // the object.
    const std::string older = R"({"x":1,"y":2,"width":3,"height":4,"num_columns":5,)"
                              R"("h_x":6,"h_y":7,"h_width":8,"h_height":9,"h_num_columns":10)";
    for (const char* unknown : {"", R"(,"layout":"diagonal")", R"(,"layout":1)"}) {
        SCOPED_TRACE(unknown);
        m_home.write(host_file, older + unknown + "}");
        EXPECT_EQ(host.load_layout(), std::nullopt);
    }
    m_home.write(host_file, older + "}");
    // A position saved to a file without a layout must not add one.
    host.save(11, 12, 13, 14, 2, false);
    host.flush();
    EXPECT_EQ(m_home.read(host_file),
              R"({"x":11,"y":12,"width":13,"height":14,"num_columns":2,)"
              R"("h_x":6,"h_y":7,"h_width":8,"h_height":9,"h_num_columns":10})");

    // Right after a write: held with a set, and what the next load sees.
    host.save_layout(true);
    // The layout and the set are held together: the file has neither yet, load_layout already
    // gives the new value, and one flush writes both.
    host.save(21, 22, 23, 24, 3, true);
    EXPECT_EQ(m_home.read(host_file).find("layout"), std::string::npos);
    EXPECT_EQ(host.load_layout(), true);
    host.flush();
    EXPECT_EQ(m_home.read(host_file), R"({"x":11,"y":12,"width":13,"height":14,"num_columns":2,)"
                                      R"("h_x":21,"h_y":22,"h_width":23,"h_height":24,)"
                                      R"("h_num_columns":3,"layout":"horizontal"})");
    // The layout is no longer held by now, so this save has to take it over from the file.
    host.save(31, 32, 33, 34, 4, false);
    host.flush();
    EXPECT_EQ(host.load_layout(), true);
    EXPECT_NE(m_home.read(host_file).find(R"("x":31,)"), std::string::npos);
    host.save_layout(false);
    host.flush();
    EXPECT_EQ(host.load_layout(), false);
    EXPECT_NE(m_home.read(host_file).find(R"(,"layout":"vertical"})"), std::string::npos);

    // The store of this machine writes the same sets but no layout member, and load_layout finds
    // none.
    save_now(-5, -6, 300, 700, 2, true);
    EXPECT_EQ(wm().load_layout(), std::nullopt);
    EXPECT_EQ(m_home.read(FILE_PATH),
              R"({"x":0,"y":0,"width":0,"height":0,"num_columns":4,)"
              R"("h_x":-5,"h_y":-6,"h_width":300,"h_height":700,"h_num_columns":2})");
}

} // namespace
