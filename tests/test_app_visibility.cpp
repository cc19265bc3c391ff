/*
 * Hides the monitor window in three ways, by covering it, by unmapping it and by a screen saver's
 * signal, and checks that its drawing stops and then catches up. The tests hand a hide step and a
 * reveal step to one shared helper, which compares chart history, label texts and pixels around
 * them. The order matters there: a refresh while the window is shown first proves that the load
 * moves, so an unchanged chart later means something.
 */
#include "shown_window.h"
#include "test_access.h"
#include "ui/monitor/percent_readout.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

class VisibilityTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ShownWindowTest::SetUp();
        // A skip raised in the base SetUp() returns from that function alone, so it has to be
        // asked about here before going on.
        if (IsSkipped())
            return;
        show(false, false, 4);
    }

    GtkWidget* first_chart() { return monitor().sections()[0].cards[0].chart; }
    // What the first chart showed at its last paint, however it was painted.
    std::deque<double> first_chart_shown() {
        return MonitorTestAccess::chart_shown(first_chart()).history;
    }

    std::vector<std::string> percentages() {
        std::vector<std::string> out;
        for (const MonitorWindow::Section& ui : monitor().sections())
            for (const MonitorWindow::Card& core : ui.cards)
                out.push_back(percent_readout::text(core.percent));
        return out;
    }

    // While hidden the load moves on, yet nothing is drawn and no label changes; once
    // shown, the first frame is that of the latest data.
    void expect_nothing_while_hidden_and_fresh_after(const std::function<void()>& hide,
                                                     const std::function<void()>& reveal) {
        const std::deque<double> painted = first_chart_shown();
        refresh();
        ASSERT_NE(first_chart_shown(), painted) << "a shown chart is drawn on refresh";
        hide();
        settle();
        EXPECT_FALSE(monitor().can_be_seen());
        // Taken once the hide has settled, so a last paint or label change on the way there is not
        // counted as one made while hidden.
        const std::vector<std::string> before = percentages();
        // Copied into a string, since the label owns the text it returns and may replace it during
        // the refreshes below.
        const std::string info = gtk_label_get_label(GTK_LABEL(panel().temperature_power));
        const std::deque<double> hidden = first_chart_shown();
        for (int i = 0; i < 3; ++i)
            refresh();
        EXPECT_EQ(first_chart_shown(), hidden);
        EXPECT_EQ(percentages(), before);
        EXPECT_EQ(gtk_label_get_label(GTK_LABEL(panel().temperature_power)), info);

        reveal();
        settle();
        EXPECT_TRUE(monitor().can_be_seen());
        EXPECT_NE(percentages(), before) << "the labels caught up at once";
        // Shot before the explicit update() below, so the comparison at the end shows whether the
        // first frame was already complete.
        const Screenshot first = shot();
        const std::vector<std::string> shown = percentages();
        monitor().update();
        EXPECT_EQ(percentages(), shown) << "nothing was left to catch up";
        EXPECT_TRUE(same_pixels(first, fresh_shot()));
    }
};

TEST_F(VisibilityTest, FullyCoveredWindow) {
    GtkWidget* cover = nullptr;
    expect_nothing_while_hidden_and_fresh_after(
        [&] {
            // A window above ours, larger on every side: the display reports ours covered.
            int x = 0;
            int y = 0;
            gtk_window_get_position(GTK_WINDOW(window()), &x, &y);
            // A popup bypasses the window manager, which could otherwise place or size it
            // differently. With the window at x = 100 and 200 wide, the cover spans 80 to 320, a
            // margin of 20 on both sides.
            cover = gtk_window_new(GTK_WINDOW_POPUP);
            gtk_window_move(GTK_WINDOW(cover), x - 20, y - 20);
            gtk_window_set_default_size(GTK_WINDOW(cover),
                                        gtk_widget_get_allocated_width(window()) + 40,
                                        gtk_widget_get_allocated_height(window()) + 40);
            gtk_widget_show(cover);
        },
        [&] { gtk_widget_destroy(cover); });
}

TEST_F(VisibilityTest, HiddenWindow) {
    // Iconified, on another workspace or withdrawn: the display unmaps the window.
    expect_nothing_while_hidden_and_fresh_after([&] { gtk_widget_hide(window()); },
                                                [&] { gtk_widget_show(window()); });
}

TEST_F(VisibilityTest, LockedScreen) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        GTEST_SKIP() << "no session bus";
    auto announce = [&](bool active) {
        g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", "ActiveChanged",
                                      g_variant_new("(b)", active), nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        // The signal comes back through the bus and the main loop, so its effect has no fixed
        // moment. Waiting ends as soon as the visibility is the opposite of `active`; after 50
        // rounds it gives up and the helper's own check fails.
        for (int i = 0; i < 50 && monitor().can_be_seen() != !active; ++i)
            settle();
    };
    expect_nothing_while_hidden_and_fresh_after([&] { announce(true); }, [&] { announce(false); });
    // A signal of another shape changes nothing.
    g_dbus_connection_emit_signal(bus, nullptr, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                                  "ActiveChanged", g_variant_new("(s)", "yes"), nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    settle();
    EXPECT_TRUE(monitor().can_be_seen());
    g_object_unref(bus);
}

} // namespace
