/*
 * Checks what a screen reader would get from the CPU monitor: roles, names, descriptions, values,
 * states and change signals of its ATK objects. The fixture writes fake system files into
 * temporary trees, builds the monitor from them and runs one update, so that the widgets hold
 * known loads and clocks. The tests then walk from a widget to its accessible object and compare
 * what that object reports. Later loads come in by swapping the CPU reader and calling update()
 * again; until that call the widgets keep the old values. Settings and language are process-wide,
 * so the tests that change them put them back.
 */
#include "app_widget_test.h"
#include "look/i18n.h"
#include "store/settings.h"
#include "ui/accessible.h"
#include "ui/monitor/orientation_switch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ATK may return null for a name or description that is not set. Null becomes an empty string
// here, because building a std::string from null is undefined.
std::string text_of(const char* text) {
    return text ? text : "";
}

AtkObject* acc(GtkWidget* widget) {
    return gtk_widget_get_accessible(widget);
}

// The pointers returned are borrowed: they stay good only while the widget behind each child
// lives, so use them before anything is rebuilt.
std::vector<AtkObject*> acc_children(AtkObject* parent) {
    std::vector<AtkObject*> out;
    const int n = atk_object_get_n_accessible_children(parent);
    for (int i = 0; i < n; ++i) {
        // This call hands over a new reference for each child, which has to be dropped again or
        // the child would leak.
        AtkObject* child = atk_object_ref_accessible_child(parent, i);
        out.push_back(child);
        g_object_unref(child); // the widget keeps it
    }
    return out;
}

// The defaults of -1 lie outside the 0 to 100 range of a load, so an object without a value
// interface cannot pass for one at 0%.
struct Reading {
    double value = -1;
    std::string text;
    double low = -1;
    double high = -1;
};

Reading reading(AtkObject* object) {
    Reading r;
    if (!ATK_IS_VALUE(object))
        return r;
    gchar* text = nullptr;
    // ATK allocates the text and the range below for the caller, so both are freed once their
    // contents are copied into the result.
    atk_value_get_value_and_text(ATK_VALUE(object), &r.value, &text);
    r.text = text_of(text);
    g_free(text);
    AtkRange* range = atk_value_get_range(ATK_VALUE(object));
    r.low = atk_range_get_lower_limit(range);
    r.high = atk_range_get_upper_limit(range);
    atk_range_free(range);
    return r;
}

bool has_state(AtkObject* object, AtkStateType type) {
    // The set comes with its own reference, so the answer is taken before that reference is
    // released.
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, type);
    g_object_unref(set);
    return has;
}

// Has the signature of a notify handler. The user data must point to an int, which goes up by one
// per signal, so a test can tell one announcement from two.
void count(GObject*, GParamSpec*, gpointer counter) {
    ++*static_cast<int*>(counter);
}

// Three CPUs at 42 %, 99.9 % and idle, clocked at 3456 and 800 MHz and unknown.
class AccessibleTest : public AppWidgetTest {
protected:
    // Loads in busy are in thousandths: 420 is 42%. The length of busy sets how many CPUs report,
    // which may be fewer than the cards in clusters; the cards left over then count as offline.
    void build(std::vector<CpuCluster> clusters, const std::vector<int>& busy, int columns = 4,
               bool horizontal = false) {
        // Only the first two CPUs get frequency files, so a third has no clock to show. The values
        // are in kHz: 3456000 is 3456 MHz.
        for (size_t i = 0; i < busy.size() && i < 2; ++i) {
            const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
            m_machine.write(cpu + "/cpufreq/scaling_cur_freq", i == 0 ? "3456000\n" : "800000\n");
            m_machine.write(cpu + "/cpufreq/cpuinfo_max_freq", "4700000\n");
        }
        auto metrics = std::make_unique<SystemMetrics>(m_machine.root());
        // Sampled before the monitor takes it over, so that the first update already finds clocks.
        metrics->sample_once();
        AppWidgetTest::build(std::move(clusters), horizontal, columns,
                             fixture::sampled_reader(m_stat, busy, 3), std::move(metrics));
        monitor().update();
    }

    const std::vector<MonitorWindow::Section>& ui() { return monitor().sections(); }
    // Looks in the first section only, and anew on each call, so the result follows a rebuilt
    // layout.
    GtkWidget* card(int k) { return ui()[0].cards[k].card; }

    // Focus as the window manager gives it: the window active, the widget its focus.
    void focus(GtkWidget* widget) {
        GtkWidget* window = AppWidgetTest::window();
        // The window needs a GdkWindow before an event can name it, hence showing it and letting
        // pending events run first.
        gtk_widget_show_all(window);
        fixture::pump_events();
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        // gdk_event_free() drops a reference to the event's window, so the event is given one of
        // its own.
        event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->focus_change.in = TRUE;
        gtk_widget_send_focus_change(window, event);
        gdk_event_free(event);
        gtk_widget_grab_focus(widget);
        // GTK reports focus only if the widget is its window's focus widget and the window itself
        // has the input focus; the event above supplies the second part. A failed ASSERT leaves
        // just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(gtk_widget_has_focus(widget));
    }

    TempTree m_machine;
    TempTree m_stat;
};

TEST_F(AccessibleTest, CardsAreLevelBarsNamedByTheirTitles) {
    // The loads round to whole percents, so 99.9 reads as 100. The clock changes unit with size:
    // 3456 MHz reads as 3.5 GHz, while 800 stays in MHz.
    build({fixture::cluster(0, 3, 0)}, {420, 999, 0});
    struct Expected {
        const char* name;
        double value;
        const char* text;
        const char* description;
    } expected[] = {
        {"Core 1", 42, "42%", "3.5 GHz"},
        {"Core 2", 100, "100%", "800 MHz"},
        {"Core 3", 0, "0%", ""},
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        AtkObject* object = acc(card(k));
        EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_LEVEL_BAR);
        EXPECT_EQ(text_of(atk_object_get_name(object)), expected[k].name);
        EXPECT_EQ(text_of(atk_object_get_description(object)), expected[k].description);
        const Reading r = reading(object);
        EXPECT_DOUBLE_EQ(r.value, expected[k].value);
        EXPECT_EQ(r.text, expected[k].text);
        EXPECT_DOUBLE_EQ(r.low, 0.0);
        EXPECT_DOUBLE_EQ(r.high, 100.0);
        EXPECT_TRUE(has_state(object, ATK_STATE_ENABLED));
        EXPECT_TRUE(has_state(object, ATK_STATE_FOCUSABLE));
        // The title and the percentage are the name and the value: only the chart is left.
        const std::vector<AtkObject*> inside = acc_children(object);
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_EQ(atk_object_get_role(inside[0]), ATK_ROLE_CHART);
        EXPECT_EQ(text_of(atk_object_get_name(inside[0])), expected[k].name);
        EXPECT_EQ(atk_object_get_parent(inside[0]), object);
        EXPECT_EQ(atk_object_get_index_in_parent(inside[0]), 0);
    }

    // A shortened title still reads in full.
    monitor().fit_card_titles(20 * 4);
    // Proves that the label really was cut down to its number; without that the next check would
    // show nothing.
    ASSERT_EQ(std::string(gtk_label_get_text(GTK_LABEL(ui()[0].cards[0].title))), "1");
    EXPECT_EQ(text_of(atk_object_get_name(acc(card(0)))), "Core 1");
}

TEST_F(AccessibleTest, AnOfflineCpusCardSaysSo) {
    // Three cards, and a sampler that has values for two CPUs only.
    build({fixture::cluster(0, 3, 0)}, {420, 999});
    AtkObject* offline = acc(card(2));
    EXPECT_FALSE(has_state(offline, ATK_STATE_ENABLED));
    EXPECT_FALSE(has_state(offline, ATK_STATE_SENSITIVE));
    EXPECT_EQ(reading(offline).text, "–");
    EXPECT_TRUE(has_state(acc(card(1)), ATK_STATE_ENABLED));
    EXPECT_EQ(reading(acc(card(1))).text, "100%");

    // The kernel leaves out the line of an offline CPU between two that report.
    auto stat_text = [](int round) {
        auto line = [&](int cpu, int busy) {
            return "cpu" + std::to_string(cpu) + " " + std::to_string(busy * round) + " 0 0 " +
                   std::to_string((1000 - busy) * round) + " 0 0 0 0 0 0\n";
        };
        return "cpu  0 0 0 0 0 0 0 0 0 0\n" + line(0, 500) + line(2, 100);
    };
    TempTree stat;
    stat.write("proc/stat", stat_text(1));
    auto reader = std::make_unique<CPUReader>(stat.root());
    // The baseline for the second sample, so it must be taken before the file is overwritten.
    reader->take_first_sample();
    stat.write("proc/stat", stat_text(2));
    reader->sample_once();
    test_monitor().swap_reader(reader);
    monitor().update();
    EXPECT_FALSE(has_state(acc(card(1)), ATK_STATE_ENABLED));
    EXPECT_EQ(reading(acc(card(1))).text, "–");
    EXPECT_TRUE(has_state(acc(card(2)), ATK_STATE_ENABLED)) << "online again";
    EXPECT_EQ(reading(acc(card(2))).text, "10%");
}

TEST_F(AccessibleTest, TotalPanelAndSectionHeaders) {
    // The fourth argument gives the first cluster a top clock of 4700 MHz, read as 4.700 GHz in
    // its header. The second has none, so its header's description stays empty.
    build({fixture::cluster(0, 2, 0, 4700), fixture::cluster(2, 1, 1)}, {420, 999, 0});
    AtkObject* total = acc(panel().total);
    EXPECT_EQ(atk_object_get_role(total), ATK_ROLE_LEVEL_BAR);
    EXPECT_EQ(text_of(atk_object_get_name(total)), "Total");
    EXPECT_EQ(text_of(atk_object_get_description(total)), "3.5 GHz") << "the fastest clock";
    const Reading r = reading(total);
    // The sum is 141.9 and its third 47.3; the value itself is rounded, not just the text.
    EXPECT_DOUBLE_EQ(r.value, 47); // (42 + 99.9 + 0) / 3
    EXPECT_EQ(r.text, "47%");
    std::vector<std::string> roles;
    for (AtkObject* child : acc_children(total))
        roles.push_back(atk_role_get_name(atk_object_get_role(child)));
    EXPECT_EQ(roles, (std::vector<std::string>{"filler", "chart"}));
    AtkObject* chart = acc_children(total)[1];
    EXPECT_EQ(text_of(atk_object_get_name(chart)), "Total");
    // The first child of the panel is an unnamed box, and the gear button is the first thing
    // inside it.
    AtkObject* gear = acc_children(acc_children(total)[0])[0];
    EXPECT_EQ(atk_object_get_role(gear), ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(text_of(atk_object_get_name(gear)), "Settings");

    struct Expected {
        const char* name;
        const char* description;
    } expected[] = {{"Performance (2)", "4.700 GHz"}, {"Performance (1)", ""}};
    for (int k = 0; k < 2; ++k) {
        AtkObject* header = acc(ui()[k].header);
        EXPECT_EQ(atk_object_get_role(header), ATK_ROLE_HEADING);
        EXPECT_EQ(text_of(atk_object_get_name(header)), expected[k].name);
        EXPECT_EQ(text_of(atk_object_get_description(header)), expected[k].description);
        EXPECT_EQ(atk_object_get_n_accessible_children(header), 0) << "bar and labels say it";
    }
}

TEST_F(AccessibleTest, CardsAreReadAfterTheirHeaderInCardOrder) {
    struct Case {
        int columns;
        bool horizontal;
    } cases[] = {{2, false}, {1, false}, {1, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << (c.horizontal ? " horizontal" : ""));
        build(fixture::clusters({3, 2}), {0, 0, 0, 0, 0}, c.columns, c.horizontal);
        std::vector<std::string> names;
        // Children here are headers, single cards or row boxes, depending on the layout. Going one
        // level into the boxes gives the same flat reading order for every case.
        for (AtkObject* row : acc_children(acc(panel().cards))) {
            if (atk_object_get_role(row) == ATK_ROLE_FILLER) { // a row box of cards
                for (AtkObject* cell : acc_children(row))
                    names.push_back(text_of(atk_object_get_name(cell)));
            } else {
                names.push_back(text_of(atk_object_get_name(row)));
            }
        }
        // A short row's filler boxes have no name.
        std::erase(names, "");
        EXPECT_EQ(names, (std::vector<std::string>{"Performance (3)", "Core 1", "Core 2", "Core 3",
                                                   "Performance (2)", "Core 4", "Core 5"}));
    }
}

TEST_F(AccessibleTest, AnOrientationSwitchBuildsReadableContent) {
    build(fixture::clusters({2}), {420, 0});
    Settings& settings = SettingsStore::instance().mutable_get();
    settings.orientation = "horizontal";
    OrientationSwitch(monitor(), LayoutChoice::in_settings(SettingsStore::instance())).run();
    // The reference points into the shared store, so this assignment resets the settings for the
    // tests that follow.
    settings = Settings{};
    ASSERT_TRUE(monitor().horizontal());
    monitor().update();
    // Looked up after the switch, so that the new layout's card is tested.
    AtkObject* object = acc(card(0));
    EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_LEVEL_BAR);
    EXPECT_EQ(text_of(atk_object_get_name(object)), "Core 1");
    EXPECT_EQ(reading(object).text, "42%");
    EXPECT_EQ(text_of(atk_object_get_name(acc(panel().total))), "Total");
}

TEST_F(AccessibleTest, ChangesAreAnnouncedOnlyWhereTheFocusIs) {
    build({fixture::cluster(0, 3, 0)}, {420, 999, 0});
    // One counter per card, so that a signal from the wrong card shows up.
    int announced[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        g_signal_connect(acc(card(k)), "notify::accessible-value", G_CALLBACK(count),
                         &announced[k]);
    int total_announced = 0;
    g_signal_connect(acc(panel().total), "notify::accessible-value", G_CALLBACK(count),
                     &total_announced);

    // Every load changes; nothing has the focus.
    std::unique_ptr<CPUReader> other = fixture::sampled_reader(m_stat, {100, 200, 300}, 3);
    test_monitor().swap_reader(other);
    monitor().update();
    // Shows that the new loads did arrive, so the zero count below means silence and not a missed
    // update.
    EXPECT_EQ(reading(acc(card(2))).text, "30%") << "read, never announced";
    EXPECT_EQ(announced[0] + announced[1] + announced[2] + total_announced, 0);

    ASSERT_NO_FATAL_FAILURE(focus(card(1)));
    // The first swap left the starting reader in other, so this one brings it back: the focused
    // card goes from 20% to 100%, and the remaining cards change too.
    test_monitor().swap_reader(other);
    monitor().update();
    EXPECT_EQ(announced[1], 1);
    EXPECT_EQ(announced[0] + announced[2], 0);
    EXPECT_EQ(total_announced, 0);
    // The same load again says nothing.
    monitor().update();
    EXPECT_EQ(announced[1], 1);
}

TEST_F(AccessibleTest, RenamingReachesTheChartAndSaysSoOnce) {
    build({fixture::cluster(0, 1, 0)}, {420});
    AtkObject* object = acc(card(0));
    AtkObject* chart = acc_children(object)[0];
    int renamed = 0;
    g_signal_connect(object, "notify::accessible-name", G_CALLBACK(count), &renamed);
    accessible::set_name(card(0), "Kern 1");
    // The repeated name is deliberate: setting what is already there must not signal again.
    accessible::set_name(card(0), "Kern 1");
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(text_of(atk_object_get_name(object)), "Kern 1");
    EXPECT_EQ(text_of(atk_object_get_name(chart)), "Kern 1");
}

TEST_F(AccessibleTest, ANewLanguageRenamesWhatIsRead) {
    build({fixture::cluster(0, 2, 0)}, {420, 0});
    I18n::instance().set_language("he");
    monitor().retranslate();
    // Fetched while Hebrew is still active, since the lookup follows the current language.
    const std::string core = I18n::instance().trf("Core %d", 2);
    const std::string performance = I18n::instance().tr("Performance");
    // Without another retranslate() the widgets keep their Hebrew names, so the checks below still
    // see them.
    I18n::instance().set_language("en");
    EXPECT_EQ(text_of(atk_object_get_name(acc(card(1)))), core);
    EXPECT_EQ(text_of(atk_object_get_name(acc_children(acc(card(1)))[0])), core);
    EXPECT_EQ(text_of(atk_object_get_name(acc(panel().total))), "סה״כ");
    EXPECT_EQ(text_of(atk_object_get_name(acc(panel().gear))), "הגדרות");
    EXPECT_EQ(text_of(atk_object_get_name(acc(ui()[0].header))), performance + " (2)");
}

TEST_F(AccessibleTest, TheClosedColoursTakeNoFocus) {
    build({fixture::cluster(0, 2, 0)}, {420, 0});
    // Declared before the window that receives it, and so destroyed after it.
    RecordingActions actions;
    SettingsWindow settings_window(actions, settings_services(test_monitor().theme()),
                                   monitor().clusters(), window());
    GtkWidget* settings = settings_window.window();
    GtkWidget* expander = settings_window.colours_expander();
    ASSERT_NE(expander, nullptr);
    GtkWidget* rows = gtk_bin_get_child(GTK_BIN(expander));
    // An insensitive widget cannot take the keyboard focus, nor can its children, so sensitivity
    // of the container stands in for the focus here.
    EXPECT_FALSE(gtk_widget_is_sensitive(rows));
    gtk_expander_set_expanded(GTK_EXPANDER(expander), TRUE);
    EXPECT_TRUE(gtk_widget_is_sensitive(rows));
    gtk_expander_set_expanded(GTK_EXPANDER(expander), FALSE);
    EXPECT_FALSE(gtk_widget_is_sensitive(rows));
    EXPECT_EQ(atk_object_get_role(acc(settings)), ATK_ROLE_DIALOG);
}

// Needs no widgets. 0.999 rounds up to 100% and 0.424 down to 42%; being offline wins over the
// fraction, so 0.5 gives a dash.
TEST(AccessibleLoadText, AsTheCardShowsIt) {
    struct Case {
        double fraction;
        bool offline;
        const char* text;
    } cases[] = {
        {0.0, false, "0%"}, {0.999, false, "100%"}, {0.424, false, "42%"}, {0.5, true, "–"}};
    for (const Case& c : cases)
        EXPECT_EQ(accessible::load_text(c.fraction, c.offline), c.text) << c.fraction;
}

} // namespace
