#include "app_widget_test.h"
#include "machine/cpu_process_scan.h"
#include "machine_fixtures.h"
#include "process_fixtures.h"
#include "ui/cpu_popover.h"
#include "ui/placement/display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace {

// Eight counters are given; the two closing zeros fill the guest fields of a /proc/stat line.
std::string stat_line(int cpu, const std::vector<int>& counters) {
    std::string line = "cpu" + std::to_string(cpu);
    for (int value : counters)
        line += " " + std::to_string(value);
    return line + " 0 0\n";
}

// Four CPUs; CPU 3's counters user, nice, system, idle, iowait, irq, softirq, steal.
std::string proc_stat(const std::vector<int>& cpu3, int others) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    // The other CPUs get equal user and idle counts, so a step from 100 to 200 makes them half
    // busy.
    for (int cpu = 0; cpu < 3; ++cpu)
        text += stat_line(cpu, {others, 0, 0, others, 0, 0, 0, 0});
    return text + stat_line(3, cpu3) + "intr 0\n";
}

// CPU 3 after `step` seconds of 200 ticks each since the fixture's second sample.
std::string proc_stat_after(int step) {
    return proc_stat({1100 + 50 * step, 120 + 10 * step, 560 + 30 * step, 8150 + 80 * step,
                      140 + 20 * step, 60 + 5 * step, 60 + 5 * step, 10},
                     200 + 100 * step);
}

// The names a thread gets from the kernel when it names itself each of `wanted`, as its stat
// line shows them.
std::vector<std::string> names_threads_give_themselves(const std::vector<std::string>& wanted) {
    std::vector<std::string> names;
    std::thread([&] {
        for (const std::string& name : wanted) {
            prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            std::ifstream in("/proc/thread-self/stat", std::ios::binary);
            const std::string line(std::istreambuf_iterator<char>(in), {});
            const std::optional<TaskStat> stat = CpuProcessScan::parse_task_stat(line);
            names.push_back(stat ? stat->comm : "");
        }
    }).join();
    return names;
}

// The card window's lines of CPU 3 from the fixture's sample, with an extra fact after its
// clock and the lines that follow its facts.
std::vector<std::string> cpu3_lines(const std::vector<std::string>& after,
                                    const std::string& extra = "") {
    std::vector<std::string> lines = {"Core 4", "Kernel CPU 3 (counted from 0)",
                                      "Cluster: Efficiency", "Clock: 2.400 GHz of 3.500 GHz"};
    if (!extra.empty())
        lines.push_back(extra);
    lines.insert(lines.end(), {"Load: 52.5%", "User: 25.0%", "Nice: 5.0%", "System: 15.0%",
                               "I/O wait: 10.0%", "IRQ and softirq: 5.0%", "Steal: 2.5%"});
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

void collect_labels(GtkWidget* widget, std::vector<GtkLabel*>& out) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
        out.push_back(GTK_LABEL(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_foreach(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer labels) {
                collect_labels(child, *static_cast<std::vector<GtkLabel*>*>(labels));
            },
            &out);
}

class CpuPopoverTest : public AppWidgetTest {
protected:
    void SetUp() override {
        AppWidgetTest::SetUp();
        if (IsSkipped())
            return;
        fixture::tiered_machine(m_machine, {2, 2});
        write_sensors();
        for (int cpu = 0; cpu < 4; ++cpu)
            m_machine.write("sys/devices/system/cpu/cpu" + std::to_string(cpu) +
                                "/cpufreq/scaling_cur_freq",
                            "2400000\n");
        // CPU 3 over 400 ticks: user 100, nice 20, system 60, idle 150, iowait 40,
        // irq 10 + softirq 10, steal 10.
        m_machine.write("proc/stat", proc_stat({1000, 100, 500, 8000, 100, 50, 50, 0}, 100));
        auto reader = std::make_unique<CPUReader>(m_machine.root());
        reader->take_first_sample();
        m_machine.write("proc/stat", proc_stat({1100, 120, 560, 8150, 140, 60, 60, 10}, 200));
        reader->sample_once();
        auto metrics = std::make_unique<SystemMetrics>(m_machine.root());
        metrics->sample_once();

        std::vector<CpuCluster> clusters = {fixture::cluster(0, 2, 0, 5000),
                                            fixture::cluster(2, 2, 1, 3500)};
        clusters[1].name_key = "Efficiency";
        build(clusters, false, 2, std::move(reader), std::move(metrics));
        gtk_widget_show_all(window());
        fixture::pump_events();
    }

    // Monitors of the machine, before its metrics are taken.
    virtual void write_sensors() {}

    void write_threads(const std::vector<process_fixture::Thread>& threads) {
        process_fixture::write_threads(m_machine, threads);
    }

    GtkWidget* card(int cpu) {
        for (const MonitorWindow::Section& section : monitor().sections())
            for (const MonitorWindow::Card& c : section.cards)
                if (c.cpu_index == cpu)
                    return c.card;
        return nullptr;
    }

    void send_key(guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The event owns a reference to its window, which gdk_event_free drops.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        gdk_event_set_device(
            event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        // Dispatches the event before returning, so a test can check its effect on the next line.
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    // The pointer moved to the middle of `widget`, or to its top-left corner.
    void move_pointer_to(GtkWidget* widget, bool middle = true) {
        int origin_x = 0;
        int origin_y = 0;
        gdk_window_get_origin(gtk_widget_get_window(window()), &origin_x, &origin_y);
        int x = 0;
        int y = 0;
        // Turns the widget's corner into window coordinates; adding the window's origin then gives
        // the root coordinates of the same point.
        gtk_widget_translate_coordinates(widget, window(), 0, 0, &x, &y);
        if (middle) {
            x += gtk_widget_get_allocated_width(widget) / 2;
            y += gtk_widget_get_allocated_height(widget) / 2;
        }
        GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window())));
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = origin_x + x;
        event->motion.y_root = origin_y + y;
        event->motion.send_event = TRUE;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }

    // Runs the main loop until `done`, for at most about five seconds.
    static bool run_until(const std::function<bool()>& done) {
        // Makes up to 1000 rounds with a 5 ms sleep, each handling the pending events first; the
        // condition is tested once more at the end.
        for (int i = 0; i < 1000 && !done(); ++i) {
            while (gtk_events_pending())
                gtk_main_iteration();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Every text an accessibility client reads in `object` and below, in order.
    static void accessible_texts(AtkObject* object, std::vector<std::string>& out) {
        if (ATK_IS_TEXT(object) && atk_object_get_role(object) == ATK_ROLE_LABEL) {
            gchar* text = atk_text_get_text(ATK_TEXT(object), 0, -1);
            if (text && *text &&
                !atk_state_set_contains_state(atk_object_ref_state_set(object), ATK_STATE_DEFUNCT))
                out.emplace_back(text);
            g_free(text);
        }
        const int n = atk_object_get_n_accessible_children(object);
        for (int i = 0; i < n; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(object, i);
            AtkStateSet* states = atk_object_ref_state_set(child);
            // A hidden child is left out with everything below it, so the result holds what is on
            // show.
            if (atk_state_set_contains_state(states, ATK_STATE_VISIBLE))
                accessible_texts(child, out);
            g_object_unref(states);
            g_object_unref(child);
        }
    }

    TempTree m_machine;
};

// Keyboard: Enter on the focused card. The facts come from the sample the card shows, the
// processes from two scans of the fixture's threads a second apart.
TEST_F(CpuPopoverTest, EnterOnACardShowsItsFactsAndProcessesAndEscapeEndsTheScan) {
    write_threads({
        {10, 10, "make", 100, 3},
        {10, 11, "make", 0, 2},
        {20, 20, "my (odd) app", 0, 3},
        {20, 21, "my (odd) app", 5, 3},
        {30, 30, "ended", 10, 3},
        {40, 40, "locked", 0, 0},
        {40, 41, "locked", 7, 3},
    });
    CpuPopover popover(monitor(), I18n::instance(), WindowWay::instance(), m_machine.root());
    ASSERT_TRUE(popover.watch());
    EXPECT_FALSE(popover.watch()->running()) << "no scan before a popover opens";

    gtk_widget_grab_focus(card(3));
    send_key(GDK_KEY_Return);
    ASSERT_TRUE(popover.is_open());
    EXPECT_EQ(popover.cpu(), 3);
    EXPECT_TRUE(gtk_widget_get_visible(popover.window()));
    EXPECT_TRUE(popover.watch()->running());
    ASSERT_TRUE(run_until([&] { return popover.watch()->passes() >= 1; }));
    EXPECT_EQ(popover.lines().back(), "Measuring…");

    // The second that follows: CPU 3 spends 200 ticks.
    write_threads({
        {10, 10, "make", 150, 3},
        {10, 11, "make", 40, 2},
        {20, 20, "my (odd) app", 20, 3},
        {20, 21, "my (odd) app", 15, 3},
        {40, 40, "locked", 9, 0},
    });
    std::filesystem::remove_all(m_machine.path("proc/30"));
    std::filesystem::remove(m_machine.path("proc/40/task/41/stat"));
    std::filesystem::create_symlink(m_machine.path("nowhere"),
                                    m_machine.path("proc/40/task/41/stat"));
    m_machine.write("proc/stat", proc_stat({1150, 130, 590, 8230, 160, 65, 65, 10}, 300));
    ASSERT_TRUE(run_until([&] { return popover.watch()->latest().has_value(); }));
    monitor().update();

    const std::vector<std::string> expected =
        cpu3_lines({"Processes here in the last second", "\u200E\u2068make\u2069 (PID 10): 25.0%",
                    "\u200E\u2068my (odd) app\u2069 (PID 20): 15.0%"});
    EXPECT_EQ(popover.lines(), expected);
    // What a screen reader reads: the same lines, as labels.
    std::vector<std::string> read;
    accessible_texts(gtk_widget_get_accessible(popover.window()), read);
    EXPECT_EQ(read, expected);
    // The window is among the application's that a screen reader walks, a tool tip in it.
    AtkObject* shown = gtk_widget_get_accessible(popover.window());
    EXPECT_STREQ(atk_object_get_name(shown), "Core 4");
    bool listed = false;
    AtkObject* application = atk_get_root();
    for (int i = 0; i < atk_object_get_n_accessible_children(application); ++i) {
        AtkObject* window = atk_object_ref_accessible_child(application, i);
        listed = listed || window == shown;
        g_object_unref(window);
    }
    EXPECT_TRUE(listed);
    ASSERT_EQ(atk_object_get_n_accessible_children(shown), 1);
    AtkObject* tip = atk_object_ref_accessible_child(shown, 0);
    EXPECT_EQ(atk_object_get_role(tip), ATK_ROLE_TOOL_TIP);
    EXPECT_STREQ(atk_object_get_name(tip), "Core 4");
    g_object_unref(tip);

    send_key(GDK_KEY_Escape);
    EXPECT_FALSE(popover.is_open());
    EXPECT_FALSE(gtk_widget_get_visible(popover.window()));
    EXPECT_FALSE(popover.watch()->running()) << "the scan ends with the popover";
    const int passes = popover.watch()->passes();
    std::this_thread::sleep_for(CpuProcessWatch::PERIOD + std::chrono::milliseconds(100));
    EXPECT_EQ(popover.watch()->passes(), passes);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window())), card(3)) << "the focus stays";
}

// A process names itself as it likes: its line shows the name as data, one line that runs in
// the window's direction, however the name would turn or break it, and screen readers read that.
TEST_F(CpuPopoverTest, AProcessNameIsShownAsData) {
    const std::vector<std::string> names = names_threads_give_themselves({
        "\u202E"
        "evil.txt",
        "two\nlines",
        "bad\xFF\xFE"
        "name",
        "\x1B[31mred\x7F",
        "\u05E9\u05DC\u05D5\u05DD",
    });
    const std::vector<std::string> shown = {
        "\u2068\\u202Eevil.txt\u2069 (PID 20): 50.0%",
        "\u2068two\\u000Alines\u2069 (PID 21): 40.0%",
        "\u2068bad\uFFFD\uFFFDname\u2069 (PID 22): 30.0%",
        "\u2068\\u001B[31mred\\u007F\u2069 (PID 23): 20.0%",
        "\u2068\u05E9\u05DC\u05D5\u05DD\u2069 (PID 24): 10.0%",
    };
    int step = 1;
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        gtk_widget_set_direction(window(), rtl ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
        std::vector<process_fixture::Thread> threads;
        for (int i = 0; i < 5; ++i)
            threads.push_back({20 + i, 20 + i, names[static_cast<size_t>(i)].c_str(), 0, 3});
        write_threads(threads);
        m_machine.write("proc/stat", proc_stat_after(step++));
        CpuPopover popover(monitor(), I18n::instance(), WindowWay::instance(), m_machine.root());
        popover.open(3);
        ASSERT_TRUE(run_until([&] { return popover.watch()->passes() >= 1; }));
        for (int i = 0; i < 5; ++i)
            threads[static_cast<size_t>(i)].ticks = static_cast<uint64_t>(100 - 20 * i);
        write_threads(threads);
        m_machine.write("proc/stat", proc_stat_after(step++));
        ASSERT_TRUE(run_until([&] { return popover.watch()->latest().has_value(); }));
        monitor().update();

        const std::vector<std::string> lines = popover.lines();
        ASSERT_GE(lines.size(), shown.size());
        // The line's own words are Latin: it reads left to right in either window, however
        // the names in it run.
        const std::string mark = "\u200E";
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(lines[lines.size() - shown.size() + i], mark + shown[i]);
        std::vector<std::string> read;
        accessible_texts(gtk_widget_get_accessible(popover.window()), read);
        EXPECT_EQ(read, lines);

        std::vector<GtkLabel*> labels;
        collect_labels(popover.window(), labels);
        ASSERT_EQ(labels.size(), lines.size());
        for (size_t i = labels.size() - shown.size(); i < labels.size(); ++i) {
            PangoLayout* layout = gtk_label_get_layout(labels[i]);
            EXPECT_EQ(pango_layout_get_line_count(layout), 1) << lines[i];
            EXPECT_EQ(pango_layout_get_line_readonly(layout, 0)->resolved_dir, PANGO_DIRECTION_LTR)
                << lines[i];
        }
        popover.close();
    }
    gtk_widget_set_direction(window(), GTK_TEXT_DIR_LTR);
}

// Pointer: resting on a card opens its popover after the hover delay, leaving the cards
// closes it; the menu key opens it from the keyboard, and moving the focus closes it.
TEST_F(CpuPopoverTest, HoverOpensAndLeavingCloses) {
    CpuPopover popover(monitor(), I18n::instance(), WindowWay::instance(), m_machine.root());
    move_pointer_to(card(1));
    EXPECT_FALSE(popover.is_open()) << "not at once";
    ASSERT_TRUE(run_until([&] { return popover.is_open(); }));
    EXPECT_EQ(popover.cpu(), 1);
    EXPECT_EQ(popover.lines()[1], "Kernel CPU 1 (counted from 0)");
    EXPECT_TRUE(popover.watch()->running());

    // Beside the monitor, not over it.
    const GdkRectangle frame = display_info::frame_of(window());
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(popover.window()), &x, &y);
    const int width = gtk_widget_get_allocated_width(popover.window());
    EXPECT_TRUE(x >= frame.x + frame.width || x + width <= frame.x) << x << " " << width;

    move_pointer_to(panel().cpu_name);
    ASSERT_TRUE(run_until([&] { return !popover.is_open(); }));
    EXPECT_FALSE(popover.watch()->running());

    gtk_widget_grab_focus(card(2));
    send_key(GDK_KEY_Menu);
    ASSERT_TRUE(popover.is_open());
    EXPECT_EQ(popover.cpu(), 2);
    gtk_widget_grab_focus(card(0));
    EXPECT_FALSE(popover.is_open());
}

// A machine without local processes (another machine's figures) shows no process lines.
TEST_F(CpuPopoverTest, WithoutProcessesNoProcessLines) {
    CpuPopover popover(monitor(), I18n::instance(), WindowWay::instance(), std::nullopt);
    EXPECT_FALSE(popover.watch());
    popover.open(0);
    ASSERT_TRUE(popover.is_open());
    const std::vector<std::string> lines = popover.lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Core 1");
    EXPECT_EQ(lines[2], "Cluster: Performance");
    EXPECT_EQ(lines[3], "Clock: 2.400 GHz of 5.000 GHz");
    popover.open(99);
    EXPECT_EQ(popover.cpu(), 0) << "no card, no change";
}

// A machine whose cores 2 and 3 (CPUs 2 and 3) have coretemp sensors of their own.
class CpuPopoverCoreTemperatureTest : public CpuPopoverTest {
protected:
    void write_sensors() override {
        machine_fixtures::write_coretemp(m_machine, 0, 0, 0, {{2, "46000"}, {3, "47400"}});
    }
};

// The core's temperature is one line more than the card window had, and a CPU without a sensor
// of its own shows the others only.
TEST_F(CpuPopoverCoreTemperatureTest, ShowsTheCoresTemperatureWhereItHasASensor) {
    CpuPopover popover(monitor(), I18n::instance(), WindowWay::instance(), std::nullopt);
    popover.open(3);
    ASSERT_TRUE(popover.is_open());
    const std::vector<std::string> expected = cpu3_lines({}, "Core temperature: 47 °C");
    EXPECT_EQ(popover.lines(), expected);
    std::vector<GtkLabel*> shown;
    collect_labels(popover.window(), shown);
    EXPECT_EQ(shown.size(), expected.size()) << "every line shown, none left over";

    popover.open(0);
    const std::vector<std::string> lines = popover.lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], "Clock: 2.400 GHz of 5.000 GHz");
    EXPECT_EQ(lines[4], "Load: 50.0%");

    popover.open(2);
    EXPECT_EQ(popover.lines()[4], "Core temperature: 46 °C");
}

} // namespace
