/*
 * Builds the monitor window from made-up CPU clusters and checks the GTK widgets that result:
 * where headers and cards sit, what their labels say, and how titles shorten when space runs out.
 * A fixture builds the window, and the tests then read its sections and panel, change the columns,
 * width or text size, and read them again. Geometry is checked at three depths: grid cells,
 * allocated widths, and pixels drawn offscreen. The window and GTK's settings are shared state, so
 * a test builds before it measures and handles pending events before it reads a size.
 */
#include "app_widget_test.h"
#include "look/i18n.h"
#include "machine/system_metrics_identity.h"
#include "machine_fixtures.h"
#include "store/geometry_store.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/percent_readout.h"
#include "ui/placement/placement.h"
#include "widget_tree.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// A child's place in a GtkGrid. The -1 defaults mean "not in this grid"; expected positions start
// at 0, so a misplaced widget fails the comparison instead of passing by chance.
struct Cell {
    int left = -1;
    int top = -1;
    int width = -1;
};

// The parent is checked first because the attach properties exist only for a direct child of the
// grid. For another widget the result keeps its -1 values.
Cell cell_of(GtkWidget* grid, GtkWidget* child) {
    Cell c;
    if (gtk_widget_get_parent(child) != grid)
        return c;
    gtk_container_child_get(GTK_CONTAINER(grid), child, "left-attach", &c.left, "top-attach",
                            &c.top, "width", &c.width, nullptr);
    return c;
}

// Copies the text into a std::string, so that EXPECT_EQ against a literal compares characters and
// not pointers.
std::string label_text(GtkWidget* label) {
    return gtk_label_get_text(GTK_LABEL(label));
}

class LayoutTest : public AppWidgetTest {
protected:
    // Takes columns before the orientation, while the base method wants the orientation first. int
    // and bool convert to each other silently, so swapped arguments would still compile.
    void build(std::vector<CpuCluster> clusters, int columns, bool horizontal) {
        AppWidgetTest::build(std::move(clusters), horizontal, columns);
    }

    // Asked for anew at each use, because a change of columns can replace the card area. It is a
    // GtkGrid for vertical layouts and for one horizontal column, and a GtkBox of row boxes for
    // more horizontal columns.
    GtkWidget* grid() { return panel().cards; }
    const std::vector<MonitorWindow::Section>& ui() { return monitor().sections(); }
};

// With clusters of 6 and 4 in 4 columns, the first header is in row 0 and its cards fill rows 1
// and 2. The second header follows in row 3 and its cards start in row 4.
TEST_F(LayoutTest, VerticalGridPlacesHeadersAboveTheirCards) {
    struct Expected {
        std::vector<int> header_rows;
        std::vector<int> grid_rows;
    };
    struct Case {
        std::vector<CpuCluster> clusters;
        Expected expected;
    } cases[] = {
        {fixture::clusters({8}), {{0}, {1}}},
        {fixture::clusters({6, 4}), {{0, 3}, {1, 4}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.clusters.size());
        // The clusters are passed as a copy, since the expectations below still read c.clusters.
        build(c.clusters, 4, false);
        ASSERT_TRUE(GTK_IS_GRID(grid()));
        ASSERT_EQ(ui().size(), c.clusters.size());
        for (size_t k = 0; k < ui().size(); ++k) {
            const MonitorWindow::Section& cluster = ui()[k];
            const Cell header = cell_of(grid(), cluster.header);
            EXPECT_EQ(header.left, 0);
            EXPECT_EQ(header.top, c.expected.header_rows[k]);
            EXPECT_EQ(header.width, 4);
            EXPECT_EQ(cluster.grid_row, c.expected.grid_rows[k]);
            ASSERT_EQ(cluster.cards.size(), c.clusters[k].cpu_indices.size());
            for (size_t j = 0; j < cluster.cards.size(); ++j) {
                const Cell card = cell_of(grid(), cluster.cards[j].card);
                // Cards fill a row from the left before the next row starts: card 5 of the cluster
                // of 6 lands in column 5 % 4 = 1 and row 1 + 5 / 4 = 2.
                EXPECT_EQ(card.left, static_cast<int>(j % 4)) << j;
                EXPECT_EQ(card.top, cluster.grid_row + static_cast<int>(j / 4)) << j;
                EXPECT_EQ(card.width, 1);
                EXPECT_EQ(cluster.cards[j].cpu_index, c.clusters[k].cpu_indices[j]);
            }
        }
        // Two cells of row 2 stay empty for the cluster of 6: nothing else is in the grid.
        size_t cards = 0;
        for (const MonitorWindow::Section& cluster : ui())
            cards += cluster.cards.size();
        EXPECT_EQ(children(grid()).size(), ui().size() + cards);
    }
}

// In this layout a header spans as many columns as its section has cards, so the second header
// starts at column 8, right after the first section's eight cards.
TEST_F(LayoutTest, HorizontalOneColumnIsOneGridRowUnderSpanningHeaders) {
    build(fixture::clusters({8, 4}), 1, true);
    ASSERT_TRUE(GTK_IS_GRID(grid()));
    const Cell a = cell_of(grid(), ui()[0].header);
    const Cell b = cell_of(grid(), ui()[1].header);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(b.left, 8);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.width, 4);
    // Runs on across sections without a reset: the first section takes columns 0 to 7, the second
    // 8 to 11, and the count ends at 12.
    int col = 0;
    for (const MonitorWindow::Section& cluster : ui()) {
        EXPECT_EQ(cluster.grid_row, 1);
        for (const MonitorWindow::Card& core : cluster.cards) {
            const Cell card = cell_of(grid(), core.card);
            EXPECT_EQ(card.top, 1);
            EXPECT_EQ(card.left, col++);
        }
    }
    EXPECT_EQ(col, 12);

    // The header is the total panel's first child, and the panel has the fixed width.
    GtkWidget* total = panel().total;
    std::vector<GtkWidget*> panel_children = children(total);
    ASSERT_FALSE(panel_children.empty());
    EXPECT_TRUE(has_class(panel_children.front(), "header"));
    int w = 0;
    gtk_widget_get_size_request(total, &w, nullptr);
    EXPECT_EQ(w, layout::TOTAL_W);
    // The panel asks for no extra width, so widening the window does not stretch it through its
    // own expand flag; its chart does ask for extra height.
    EXPECT_FALSE(gtk_widget_get_hexpand(total));
    EXPECT_TRUE(gtk_widget_get_vexpand(panel().total_chart));
}

// Four cards in 3 columns make three children of the box: the header, a full row, and a row with
// the fourth card and two fillers.
TEST_F(LayoutTest, HorizontalRowsArePaddedSoShortRowsKeepTheCardWidth) {
    build(fixture::clusters({4}), 3, true);
    ASSERT_TRUE(GTK_IS_BOX(grid()));
    std::vector<GtkWidget*> rows = children(grid());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], ui()[0].header);
    EXPECT_EQ(ui()[0].grid_row, 1);
    std::vector<GtkWidget*> first = children(rows[1]);
    std::vector<GtkWidget*> second = children(rows[2]);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], ui()[0].cards[3].card);
    // The fillers occupy the places of cards 5 and 6 but must not carry the card class, or they
    // would be styled as cards.
    EXPECT_FALSE(has_class(second[1], "core-card"));
    EXPECT_FALSE(has_class(second[2], "core-card"));

    gtk_widget_show_all(window());
    fixture::pump_events();
    // Sizes exist only after the window is shown and its events are handled. A widget without an
    // allocation reports a width of 1, so the check for more than 1 keeps the equal-width
    // comparison from passing on unlaid widgets.
    const int width = gtk_widget_get_allocated_width(ui()[0].cards[0].card);
    EXPECT_GT(width, 1);
    for (const MonitorWindow::Card& core : ui()[0].cards)
        EXPECT_EQ(gtk_widget_get_allocated_width(core.card), width) << core.cpu_index;
}

TEST_F(LayoutTest, WidgetsCarryTheirClassesAndData) {
    build(fixture::clusters({2, 2}), 2, false);
    const MonitorWindow::Section& second = ui()[1];
    EXPECT_TRUE(has_class(second.header, "section-header"));
    // The widgets are reachable in two ways, through the Section and Card structs and through
    // named data on the GObjects. Both must point to the same widget, so renaming a key or
    // replacing a label has to be done on both sides.
    EXPECT_EQ(g_object_get_data(G_OBJECT(second.header), "name_label"), second.title);
    EXPECT_EQ(label_text(second.title), "Performance (2)");
    EXPECT_TRUE(has_class(second.title, "group-name"));
    GtkWidget* bar = children(second.header).front();
    EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(bar), "color_index")), 1);

    const MonitorWindow::Card& core = second.cards[1];
    EXPECT_TRUE(has_class(core.card, "core-card"));
    EXPECT_EQ(g_object_get_data(G_OBJECT(core.card), "chart"), core.chart);
    EXPECT_EQ(g_object_get_data(G_OBJECT(core.card), "name_label"), core.title);
    EXPECT_EQ(g_object_get_data(G_OBJECT(core.card), "pct_label"), core.percent);
    EXPECT_TRUE(has_class(core.title, "core-label"));
    EXPECT_TRUE(has_class(core.percent, "pct-label"));
    // Titles count from 1 and cpu_index from 0: the second card of the second pair has cpu_index 3
    // and reads "Core 4".
    EXPECT_EQ(label_text(core.title), "Core 4");
    EXPECT_EQ(percent_readout::text(core.percent), "0%");
    EXPECT_FALSE(core.short_title);
    const auto* meta = static_cast<ChartMeta*>(g_object_get_data(G_OBJECT(core.chart), "meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->cpu_index, 3);
    EXPECT_EQ(meta->color_index, 1);

    GtkWidget* total = panel().total_chart;
    const auto* total_meta = static_cast<ChartMeta*>(g_object_get_data(G_OBJECT(total), "meta"));
    ASSERT_NE(total_meta, nullptr);
    // The total chart belongs to no single CPU and no section, which its meta marks with -1 in
    // both fields.
    EXPECT_EQ(total_meta->cpu_index, -1);
    EXPECT_EQ(total_meta->color_index, -1);
    int h = 0;
    gtk_widget_get_size_request(total, nullptr, &h);
    EXPECT_EQ(h, layout::TOTAL_CHART_H);
    EXPECT_TRUE(has_class(panel().total, "total-card"));
    EXPECT_TRUE(has_class(panel().info_line, "info-line"));
    EXPECT_TRUE(has_class(panel().cpu_name, "cpu-name"));
    EXPECT_TRUE(has_class(panel().throttle, "throttle-label"));
}

// The unit follows the unrounded value: 999.6 is below 1000, so it stays in MHz and rounds to
// "1000 MHz", while 1000 itself reads "1.000 GHz". Zero and negative clocks give no label at all.
TEST_F(LayoutTest, FrequencyLabelOfASectionHeader) {
    struct Case {
        double mhz;
        const char* text; // null: no frequency label
    } cases[] = {
        {0, nullptr},        {-1, nullptr},       {800, "800 MHz"},
        {999.6, "1000 MHz"}, {1000, "1.000 GHz"}, {5300, "5.300 GHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        build({fixture::cluster(0, 3, 0, c.mhz)}, 1, false);
        std::vector<GtkWidget*> parts = children(ui()[0].header);
        if (!c.text) {
            EXPECT_EQ(parts.size(), 2u);
        } else {
            // The frequency label is the header's third child; without a known clock the header
            // has just two, so the label is left out and not merely empty.
            ASSERT_EQ(parts.size(), 3u);
            EXPECT_EQ(label_text(parts[2]), c.text);
            EXPECT_TRUE(has_class(parts[2], "group-freq"));
        }
    }
}

// A hybrid desktop on a mainline kernel: no core-type files, close clocks, PMU lists.
TEST_F(LayoutTest, SectionHeadersOfAHybridDesktop) {
    TempTree machine;
    machine_fixtures::hybrid_desktop(machine);
    // CPU numbers and topology are read under the same temporary root, so the result does not
    // depend on the machine that runs the test.
    build(CpuTopology::detect(metrics::read_cpu_numbers(machine.root()), machine.root()), 4, false);
    ASSERT_EQ(ui().size(), 2u);
    const char* const expected[][2] = {{"Performance (16)", "5.700 GHz"},
                                       {"Efficiency (16)", "4.600 GHz"}};
    for (size_t k = 0; k < ui().size(); ++k) {
        std::vector<GtkWidget*> parts = children(ui()[k].header);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(label_text(ui()[k].title), expected[k][0]);
        EXPECT_EQ(label_text(parts[2]), expected[k][1]);
    }
}

// Checks that cards are moved to new rows and not created again: the pointers taken before the
// change must still be the sections' cards afterwards.
TEST_F(LayoutTest, ChangingColumnsMovesTheSameWidgets) {
    build(fixture::clusters({4}), 3, true);
    gtk_widget_show_all(window());
    std::vector<GtkWidget*> cards;
    for (const MonitorWindow::Card& core : ui()[0].cards)
        cards.push_back(core.card);
    GtkWidget* old_row = children(grid())[1];
    // GObject sets old_row itself to null when the box is disposed of, so the test can see the
    // destruction without touching a dead widget.
    g_object_add_weak_pointer(G_OBJECT(old_row), reinterpret_cast<gpointer*>(&old_row));

    monitor().apply_columns(2);
    EXPECT_EQ(monitor().columns(), 2);
    EXPECT_EQ(old_row, nullptr) << "the old row boxes are destroyed";
    std::vector<GtkWidget*> rows = children(grid());
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(ui()[0].cards[i].card, cards[i]);
        // Row 0 is the header, so with 2 columns cards 0 and 1 are in rows[1] and cards 2 and 3 in
        // rows[2].
        EXPECT_EQ(gtk_widget_get_parent(cards[i]), rows[1 + i / 2]);
        EXPECT_TRUE(gtk_widget_get_visible(cards[i]));
    }
    // The new count is stored for this layout only.
    EXPECT_EQ(GeometryStore::instance().load(true).num_columns, 2);
    EXPECT_FALSE(GeometryStore::instance().load(false).valid);
}

// Crossing between one column and several swaps the container type, grid for box or the reverse,
// so headers and cards must all find a new parent. The cases cover both directions.
TEST_F(LayoutTest, HorizontalChangeBetweenOneAndMoreColumnsRebuildsTheCardArea) {
    struct Case {
        int from, to;
        bool grid; // the card area after the change
    } cases[] = {{1, 3, false}, {3, 1, true}, {2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        build(fixture::clusters({8, 4}), c.from, true);
        gtk_widget_show_all(window());
        monitor().apply_columns(c.to);
        EXPECT_EQ(monitor().columns(), c.to);
        ASSERT_EQ(GTK_IS_GRID(grid()), c.grid);
        // The window keeps its content: every card is placed and shown.
        EXPECT_NE(gtk_bin_get_child(GTK_BIN(window())), nullptr);
        ASSERT_EQ(ui().size(), 2u);
        for (const MonitorWindow::Section& cluster : ui()) {
            EXPECT_EQ(gtk_widget_get_parent(cluster.header), grid());
            for (const MonitorWindow::Card& core : cluster.cards) {
                GtkWidget* holder = gtk_widget_get_parent(core.card);
                ASSERT_NE(holder, nullptr) << core.cpu_index;
                // In a grid the card is a direct child; in a box there is a row between them, so
                // the card area is the card's grandparent.
                EXPECT_EQ(c.grid ? holder : gtk_widget_get_parent(holder), grid());
                EXPECT_TRUE(gtk_widget_get_visible(core.card));
            }
        }
        // The last card of the second section still shows its percentage after the rebuild, so the
        // readouts survived the move as well.
        EXPECT_EQ(percent_readout::text(ui()[1].cards[3].percent), "0%");
        EXPECT_EQ(GeometryStore::instance().load(true).num_columns, c.to);
    }
}

// Counts writes to card titles through the notify::label signal, so a test can tell a title that
// was left alone from one set again to the same decision.
class TitleFitTest : public LayoutTest {
protected:
    static void count_rewrite(GObject*, GParamSpec*, gpointer counter) {
        ++*static_cast<int*>(counter);
    }
    // Call it once, after build(): the handlers belong to the labels that exist at that moment,
    // and a second call would count each change twice.
    void watch_titles() {
        for (const MonitorWindow::Section& cluster : ui())
            for (const MonitorWindow::Card& core : cluster.cards)
                g_signal_connect(core.title, "notify::label", G_CALLBACK(count_rewrite),
                                 &m_rewrites);
    }
    // A set ignores the order of the cards but also merges equal titles, so a full set of 16 shows
    // that no two cards share a title.
    std::set<std::string> titles() {
        std::set<std::string> out;
        for (const MonitorWindow::Section& cluster : ui())
            for (const MonitorWindow::Card& core : cluster.cards)
                out.insert(label_text(core.title));
        return out;
    }
    // Width that a card needs for its long title, measured with its own labels.
    int needed(const std::string& title) {
        const MonitorWindow::Card& core = ui()[0].cards[0];
        return MonitorWindow::text_width(core.title, title) + layout::TITLE_GAP +
               MonitorWindow::text_width(core.percent, "100%") + 10;
    }
    int m_rewrites = 0;
};

TEST_F(TitleFitTest, SixteenColumnsShortenAndWideningRestores) {
    build(fixture::clusters({16}), 16, false);
    watch_titles();
    const int widest = needed("Core 16");
    // Window widths that give every card `avail` pixels in 16 columns.
    auto width_for = [](int avail) { return avail * 16 + 12 + 3 * 15; };

    // One pixel less than "Core 1" needs, so even a short title does not fit and the 16 titles
    // become bare numbers.
    monitor().fit_card_titles(width_for(needed("Core 1") - 1));
    std::set<std::string> numbers;
    for (int i = 1; i <= 16; ++i)
        numbers.insert(std::to_string(i));
    EXPECT_EQ(titles(), numbers);
    EXPECT_EQ(m_rewrites, 16);
    for (const MonitorWindow::Card& core : ui()[0].cards)
        EXPECT_TRUE(core.short_title);

    // Same decision: no label is touched.
    m_rewrites = 0;
    monitor().fit_card_titles(width_for(needed("Core 1") - 2));
    EXPECT_EQ(m_rewrites, 0);

    // Too narrow for any decision: every title stays as it is.
    monitor().fit_card_titles(width_for(0));
    EXPECT_EQ(m_rewrites, 0);
    EXPECT_EQ(titles(), numbers);

    // At the width that "Core 16" needs, the long titles come back, one write for each label;
    // widening further must then write nothing.
    monitor().fit_card_titles(width_for(widest));
    EXPECT_EQ(m_rewrites, 16);
    EXPECT_EQ(label_text(ui()[0].cards[11].title), "Core 12");
    for (const MonitorWindow::Card& core : ui()[0].cards)
        EXPECT_FALSE(core.short_title);
    m_rewrites = 0;
    monitor().fit_card_titles(width_for(widest + 50));
    EXPECT_EQ(m_rewrites, 0);
}

TEST_F(TitleFitTest, OneRowHorizontalCountsEveryCardAndLeavesOutTheTotalPanel) {
    build(fixture::clusters({8, 4}), 1, true);
    watch_titles();
    // Window widths that give each of the 12 cards `avail` pixels beside the total panel.
    auto width_for = [](int avail) { return layout::TOTAL_W + avail * 12 + 12 + 3 * 11; };
    // One pixel short: counting the total panel's width as card space would fit them.
    monitor().fit_card_titles(width_for(needed("Core 1") - 1));
    EXPECT_EQ(m_rewrites, 12);
    // Numbering runs on across sections: the second section starts after eight cards, so its first
    // card is "9".
    EXPECT_EQ(label_text(ui()[1].cards[0].title), "9");
    monitor().fit_card_titles(width_for(needed("Core 12")));
    EXPECT_EQ(label_text(ui()[1].cards[0].title), "Core 9");
    // The counter is not reset in this test: 12 writes for shortening plus 12 for restoring.
    EXPECT_EQ(m_rewrites, 24);
}

TEST_F(TitleFitTest, WindowAllocationRefitsOnlyOnANewWidth) {
    build(fixture::clusters({16}), 16, false);
    watch_titles();
    // Leaves out the 57 pixels of margins and gaps, so each card gets between 3 and 4 pixels less
    // than "Core 1" needs and the titles shorten.
    const int narrow_w = needed("Core 1") * 16;
    GdkRectangle narrow{0, 0, narrow_w, 300};
    gtk_widget_size_allocate(window(), &narrow);
    EXPECT_EQ(m_rewrites, 16);
    EXPECT_NE(label_text(panel().info_line), "");
    // The emptied line serves as a marker: a refit would fill it again, so it stays empty only if
    // the taller allocation does no such work.
    gtk_label_set_text(GTK_LABEL(panel().info_line), "");
    GdkRectangle taller{0, 0, narrow_w, 600};
    gtk_widget_size_allocate(window(), &taller);
    EXPECT_EQ(label_text(panel().info_line), "") << "height alone changes nothing";
    GdkRectangle wide{0, 0, 4000, 600};
    gtk_widget_size_allocate(window(), &wide);
    // At 4000 pixels each of the 16 cards has about 246, enough for the long titles, which adds 16
    // writes to the first 16.
    EXPECT_EQ(m_rewrites, 32);
}

// A card drawn offscreen with only the labels in `shown` visible: the columns of its title
// row in which the drawing differs from the card drawn without them.
std::vector<bool> ink_columns(GtkWidget* card, GtkWidget* row, std::vector<GtkWidget*> shown,
                              std::vector<GtkWidget*> hidden) {
    // Draws the card twice, with and without the shown labels, and compares the pixels.
    // Background, border and chart are the same in both drawings and cancel out, which leaves the
    // labels' own ink.
    const int w = gtk_widget_get_allocated_width(card);
    const int h = gtk_widget_get_allocated_height(card);
    auto draw = [&](bool with_shown) {
        // Opacity is used because hiding a label would give its space to its neighbour and move
        // the very pixels being measured.
        for (GtkWidget* label : hidden)
            gtk_widget_set_opacity(label, 0.0);
        for (GtkWidget* label : shown)
            gtk_widget_set_opacity(label, with_shown ? 1.0 : 0.0);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(image);
        gtk_widget_draw(card, cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        // Copied row by row because cairo may pad its rows: the stride can be larger than w * 4,
        // while the vector is packed.
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * w], data + y * stride, w * 4);
        cairo_surface_destroy(image);
        for (GtkWidget* label : shown)
            gtk_widget_set_opacity(label, 1.0);
        for (GtkWidget* label : hidden)
            gtk_widget_set_opacity(label, 1.0);
        return pixels;
    };
    const std::vector<uint32_t> with = draw(true);
    const std::vector<uint32_t> without = draw(false);
    int row_x = 0;
    int row_y = 0;
    // The row's position is needed in the card's coordinates, as the image starts at the card's
    // corner. The loop below clips the row to the image, so a row reaching outside reads no
    // foreign memory.
    gtk_widget_translate_coordinates(row, card, 0, 0, &row_x, &row_y);
    const int row_h = gtk_widget_get_allocated_height(row);
    std::vector<bool> ink(w, false);
    for (int y = std::max(row_y, 0); y < std::min(row_y + row_h, h); ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (with[i] != without[i])
                ink[x] = true;
        }
    return ink;
}

// Index of the first marked column, or -1 when nothing was drawn.
int first_ink(const std::vector<bool>& ink) {
    const auto it = std::find(ink.begin(), ink.end(), true);
    return it == ink.end() ? -1 : static_cast<int>(it - ink.begin());
}

// Searches from the right and turns the reverse iterator back into an index: for {0, 1, 1, 0} the
// match is one step in, rend - it is 3, and the result is 2. It is -1 when nothing was drawn.
int last_ink(const std::vector<bool>& ink) {
    const auto it = std::find(ink.rbegin(), ink.rend(), true);
    return it == ink.rend() ? -1 : static_cast<int>(ink.rend() - it) - 1;
}

class TitleRowTest : public AppWidgetTest {
protected:
    // The window with `columns` columns of 16 cards made as small as it goes, every
    // percentage at its widest but CPU 13's at 19 %.
    void at_smallest(bool horizontal, int columns) {
        build(fixture::clusters({16}), horizontal, columns);
        test_monitor().theme().apply();
        Snapshot snapshot;
        for (int i = 0; i < 16; ++i)
            snapshot.cores.push_back(CoreStats{i == 12 ? 0.19 : 1.0, {}});
        gtk_widget_show_all(window());
        monitor().update(snapshot);
        // A request of 1 by 1 cannot be met, so GTK stops at the smallest size the content allows.
        // The percentages are set before this, so the labels already hold their wide texts.
        gtk_window_resize(GTK_WINDOW(window()), 1, 1);
        // A resize goes to the X server and comes back as an event, so one round of events is not
        // enough; each sync waits until the server has handled what was sent.
        for (int i = 0; i < 3; ++i) {
            fixture::pump_events();
            gdk_display_sync(gdk_display_get_default());
        }
        fixture::pump_events();
    }
};

// What a row reads as: the title's text as the label shows it, then the percentage's,
// apart only where the pixels are apart.
TEST_F(TitleRowTest, NumberAndPercentageKeepAGapInTheSmallestWindow) {
    struct Case {
        bool horizontal;
        int columns;
    };
    for (const Case c : {Case{false, 4}, Case{true, 8}, Case{false, 16}}) {
        SCOPED_TRACE(testing::Message()
                     << (c.horizontal ? "horizontal " : "vertical ") << c.columns << " columns");
        at_smallest(c.horizontal, c.columns);
        int smallest_w = 1;
        int smallest_h = 1;
        placement::real_window_size(window(), smallest_w, smallest_h, nullptr);
        // Confirms that the window really reached its minimum; in a wider one the gaps below would
        // prove nothing.
        EXPECT_EQ(gtk_widget_get_allocated_width(window()), smallest_w);
        for (const MonitorWindow::Card& card : monitor().sections()[0].cards) {
            SCOPED_TRACE(card.cpu_index + 1);
            GtkWidget* row = gtk_widget_get_parent(card.title);
            GtkAllocation title;
            GtkAllocation percent;
            gtk_widget_get_allocation(card.title, &title);
            gtk_widget_get_allocation(card.percent, &percent);
            EXPECT_GE(percent.x - (title.x + title.width), layout::TITLE_GAP);
            int title_min = 0;
            int percent_min = 0;
            gtk_widget_get_preferred_width(card.title, &title_min, nullptr);
            gtk_widget_get_preferred_width(card.percent, &percent_min, nullptr);
            // A gap between the labels is no use if it was gained by squeezing them, so each must
            // also get at least its minimum width.
            EXPECT_GE(title.width, title_min);
            EXPECT_GE(percent.width, percent_min);

            const std::vector<bool> title_ink =
                ink_columns(card.card, row, {card.title}, {card.percent});
            const std::vector<bool> percent_ink =
                ink_columns(card.card, row, {card.percent}, {card.title});
            // A result of -1 would mean that a label drew nothing, and the gap computed from it
            // would be meaningless.
            ASSERT_GE(last_ink(title_ink), 0);
            ASSERT_GE(first_ink(percent_ink), 0);
            // Counts the empty columns between the two inks: title ink ending at column 20 and
            // percentage ink starting at 25 leave 25 - 20 - 1 = 4.
            const int gap = first_ink(percent_ink) - last_ink(title_ink) - 1;
            // Antialiasing may reach a pixel into it.
            EXPECT_GE(gap, layout::TITLE_GAP - 1);

            PangoLayout* shown = gtk_label_get_layout(GTK_LABEL(card.title));
            // An ellipsized title shows a part of its number and the ellipsis.
            std::string reading =
                pango_layout_is_ellipsized(shown) ? std::string("…") : label_text(card.title);
            if (gap > 1)
                reading += " ";
            reading += percent_readout::text(card.percent);
            // Digits running straight into the percentage are the failure: title "13" beside "19%"
            // without a gap would read "1319%". With a space, or with "Core " in front, the
            // pattern does not match.
            EXPECT_FALSE(std::regex_match(reading, std::regex("[0-9]+%"))) << reading;
            EXPECT_EQ(percent_readout::text(card.percent), card.cpu_index == 12 ? "19%" : "100%");
        }
    }
}

// Large-text users get a larger monitor: the card texts and the total panel grow with the
// desktop's text size, whether it is set at the start or changes while the window is open.
class TextScaleTest : public AppWidgetTest {
protected:
    // GTK keeps this setting in 1024ths of a dot per inch, so the usual 96 dpi is 98304 and the
    // large value, 144 dpi, is 147456.
    static constexpr int USUAL_XFT_DPI = 96 * 1024;
    static constexpr int LARGE_XFT_DPI = 96 * 1024 * 3 / 2;

    void SetUp() override {
        AppWidgetTest::SetUp();
        if (IsSkipped())
            return;
        // The setting applies to the whole process, so the old value is kept for TearDown. A
        // skipped test returns before this, as there may be no default settings object to ask.
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &m_was, nullptr);
        fixture::tiered_machine(m_machine, {4});
    }
    void TearDown() override {
        // The base closes down first, so the restored text size does not restyle this test's
        // window. The null check covers a skipped run without settings.
        AppWidgetTest::TearDown();
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_set(settings, "gtk-xft-dpi", m_was, nullptr);
    }
    static void set_xft_dpi(int xft_dpi) {
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", xft_dpi, nullptr);
        fixture::pump_events();
    }

    // The text heights are what the labels ask for, so they follow the font directly; the chart's
    // is the height it was actually given.
    struct Measures {
        int title_h = 0;
        int percent_h = 0;
        int chart_h = 0;
    };
    // The first card's texts as they are laid out, and the total chart's height.
    Measures measure() {
        fixture::pump_events();
        const MonitorWindow::Card& card = monitor().sections().at(0).cards.at(0);
        Measures m;
        gtk_widget_get_preferred_height(card.title, nullptr, &m.title_h);
        gtk_widget_get_preferred_height(card.percent, nullptr, &m.percent_h);
        m.chart_h = gtk_widget_get_allocated_height(panel().total_chart);
        return m;
    }

    int m_was = -1;
    TempTree m_machine;
};

TEST_F(TextScaleTest, CardTextsGrowWithTheDesktopsTextSize) {
    set_xft_dpi(USUAL_XFT_DPI);
    open_app(m_machine);
    const Measures usual = measure();
    ASSERT_GT(usual.title_h, 0);

    // As GNOME's text scaling of 1.5 sets it, while the window is open.
    m_app->theme().follow_system();
    // The window is already open here, so the new size can reach it only through the theme's
    // following of the system settings.
    set_xft_dpi(LARGE_XFT_DPI);
    const Measures followed = measure();
    // The bound is 4/3 and not the full 3/2 because font heights round to whole pixels: from 18
    // pixels it asks for 24, not 27. The chart below must reach the full factor.
    EXPECT_GE(followed.title_h, usual.title_h * 4 / 3) << usual.title_h;
    EXPECT_GE(followed.percent_h, usual.percent_h * 4 / 3) << usual.percent_h;
    EXPECT_GE(followed.chart_h, layout::TOTAL_CHART_H * 3 / 2);

    // And at a start under it.
    open_app(m_machine);
    // Compared for equality with the followed sizes: opening under large text and switching to it
    // later must give the same card texts.
    const Measures at_start = measure();
    EXPECT_EQ(at_start.title_h, followed.title_h);
    EXPECT_EQ(at_start.percent_h, followed.percent_h);

    // Back at 96 dpi the window is as it was.
    m_app->theme().follow_system();
    // -1 stands for the default and is not a size. The heights must return exactly, which shows
    // that scaling does not add up over repeated changes.
    set_xft_dpi(-1);
    const Measures back = measure();
    EXPECT_EQ(back.title_h, usual.title_h);
    EXPECT_EQ(back.percent_h, usual.percent_h);
    EXPECT_EQ(back.chart_h, usual.chart_h);
}

} // namespace
