#include "app/machine_window.h"
#include "machine/pcp_host.h"
#include "machine_fixtures.h"
#include "pcp_widget_test.h"
#include "pmcd_connections.h"
#include "private_pmcd.h"
#include "served_machine.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "ui/focus_role.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "widget_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace served_machine;

// The program's window of another machine, in this process, against a pmcd of the test's own.
class MachineWindowTest : public PcpWidgetTest {
protected:
    std::string serve() override { return serve_shared_machine(); }

    static ServedMachine& served() { return *shared_machine(); }

    // Runs the main loop until `done` holds: the window's timers refresh it meanwhile. A
    // loaded machine may take some seconds to bring a restarted pmcd and its client together.
    static bool loop_until(const std::function<bool()>& done) {
        return eventually(
            [&] {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                return done();
            },
            30s);
    }

    static std::string text_of(GtkWidget* label) {
        return label ? gtk_label_get_text(GTK_LABEL(label)) : "";
    }
};

// Named in its title and header, with the sections of the host's clusters once it answers;
// while pmcd is stopped or gone, the header says that it reconnects and the cards are dimmed,
// the main loop running on; back by itself once pmcd answers again.
TEST_F(MachineWindowTest, NamesItsHostWaitsDimmedAndRecovers) {
    m_app = std::make_unique<App>();
    const std::string host = served().pmcd.host();
    m_app->watch(host);
    ASSERT_EQ(m_app->host_windows().size(), 1u);
    MachineWindow& window = *m_app->host_windows().front();
    MonitorWindow& monitor = window.monitor();
    EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(monitor.window()))),
              host + " — Vantorel");
    // pmcd serves no count of cores, and none is known before the first answer.
    EXPECT_EQ(text_of(monitor.panel().info_line).find("Cores"), std::string::npos);

    ASSERT_TRUE(loop_until([&] { return !monitor.sections().empty(); }));
    EXPECT_EQ(monitor.sections().size(), 2u);
    ASSERT_TRUE(loop_until([&] { return text_of(monitor.panel().info_line).starts_with("RAM "); }))
        << text_of(monitor.panel().info_line);
    EXPECT_EQ(text_of(monitor.panel().info_line).find("Cores"), std::string::npos);
    ASSERT_TRUE(loop_until([&] { return text_of(monitor.panel().host) == host; }));
    EXPECT_EQ(text_of(monitor.panel().cpu_name), monitor.snapshot().cpu_name);
    EXPECT_NE(monitor.snapshot().cpu_name, "Unknown CPU");
    EXPECT_EQ(gtk_widget_get_opacity(monitor.panel().cards), 1.0);

    const auto reconnecting = [&] {
        return text_of(monitor.panel().host).starts_with("Reconnecting to " + host);
    };
    const auto answering = [&] {
        return text_of(monitor.panel().host) == host &&
               gtk_widget_get_opacity(monitor.panel().cards) == 1.0;
    };
    served().pmcd.pause();
    ASSERT_TRUE(loop_until(reconnecting));
    EXPECT_LT(gtk_widget_get_opacity(monitor.panel().cards), 1.0);
    EXPECT_LT(gtk_widget_get_opacity(monitor.panel().total_chart), 1.0);
    served().pmcd.resume();
    EXPECT_TRUE(loop_until(answering));

    served().pmcd.kill_now();
    EXPECT_TRUE(loop_until(reconnecting));
    ASSERT_TRUE(served().pmcd.start()) << served().pmcd.reason();
    EXPECT_TRUE(loop_until(answering));

    // Its geometry goes to a file of the host's; this machine's file is not written.
    m_app->save_geometry_and_quit();
    EXPECT_TRUE(std::filesystem::exists(
        config_path("geometry-localhost%3A" + std::to_string(served().pmcd.port()) + ".json")));
    EXPECT_FALSE(std::filesystem::exists(config_path("geometry.json")));
}

// Two machines, two windows; closing one leaves the other watching.
TEST_F(MachineWindowTest, TwoHostsInTwoWindows) {
    m_app = std::make_unique<App>();
    const std::string by_name = served().pmcd.host();
    const std::string by_address = "127.0.0.1:" + std::to_string(served().pmcd.port());
    m_app->watch(by_name);
    m_app->watch(by_address);
    // The same again is the window already open.
    m_app->watch(by_name);
    ASSERT_EQ(m_app->host_windows().size(), 2u);
    MachineWindow& first = *m_app->host_windows()[0];
    MachineWindow& second = *m_app->host_windows()[1];
    EXPECT_EQ(first.host(), by_name);
    EXPECT_EQ(second.host(), by_address);
    ASSERT_TRUE(loop_until([&] {
        return text_of(first.monitor().panel().host) == by_name &&
               text_of(second.monitor().panel().host) == by_address;
    }));
    first.close();
    EXPECT_FALSE(first.is_open());
    const size_t samples = second.monitor().snapshot().total_history.size();
    EXPECT_TRUE(
        loop_until([&] { return second.monitor().snapshot().total_history.size() > samples; }));
}

// A host open in its window and shown elsewhere too, as in a fleet, is fetched once; the
// window closed, the other view's source runs on, and stops when that lets go of it.
TEST_F(MachineWindowTest, SharesItsSourceWithTheHostsOtherViews) {
    m_app = std::make_unique<App>();
    const std::string host = served().pmcd.host();
    const int port = served().pmcd.port();
    m_app->watch(host);
    std::shared_ptr<MachineSource> other_view = m_app->sources().get(host);
    ASSERT_EQ(m_app->host_windows().size(), 1u);
    MachineWindow& window = *m_app->host_windows().front();
    ASSERT_TRUE(loop_until([&] { return !window.monitor().sections().empty(); }));
    EXPECT_TRUE(loop_until([&] { return connections_to(port) == 1; }));

    window.close();
    const size_t samples = other_view->snapshot().total_history.size();
    EXPECT_TRUE(loop_until([&] { return other_view->snapshot().total_history.size() > samples; }));
    // One connection still (a reconnection under load may overlap its predecessor briefly).
    EXPECT_TRUE(loop_until([&] { return connections_to(port) == 1; }));
    other_view.reset();
    EXPECT_TRUE(loop_until([&] { return connections_to(port) == 0; }));
}

// A long name, as a user may type it, is one line cut to the window, not wrapped into many.
TEST_F(MachineWindowTest, ALongNameIsOneLineCutToTheWindow) {
    m_app = std::make_unique<App>();
    const std::string host =
        "pcp://[0000:0000:0000:0000:0000:0000:0000:0001]:" + std::to_string(served().pmcd.port());
    m_app->watch(host);
    ASSERT_EQ(m_app->host_windows().size(), 1u);
    MonitorWindow& monitor = m_app->host_windows().front()->monitor();
    ASSERT_TRUE(loop_until([&] { return text_of(monitor.panel().host) == host; }));
    fixture::pump_events();
    GtkLabel* label = GTK_LABEL(monitor.panel().host);
    PangoLayout* layout = gtk_label_get_layout(label);
    EXPECT_EQ(pango_layout_get_line_count(layout), 1);
    EXPECT_TRUE(pango_layout_is_ellipsized(layout));
    EXPECT_LE(gtk_widget_get_allocated_width(monitor.panel().host),
              gtk_widget_get_allocated_width(monitor.window()));
}

// A host first met leaves no file of its own until it answers: a typing error, or a host
// that never came, is forgotten.
TEST_F(MachineWindowTest, NoGeometryFileForAHostThatNeverAnswered) {
    m_app = std::make_unique<App>();
    m_app->watch("no-such-host.invalid");
    m_app->watch("localhost:1");
    ASSERT_EQ(m_app->host_windows().size(), 2u);
    MachineWindow& mistyped = *m_app->host_windows()[0];
    ASSERT_TRUE(loop_until([&] { return !mistyped.is_open(); }));
    m_app->save_geometry_and_quit();
    const std::filesystem::path directory = std::filesystem::path(config_path("x")).parent_path();
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(directory, missing)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("geometry")) << entry.path();
    }
}

// Windows of hosts without a stored place do not open on top of one another.
TEST_F(MachineWindowTest, NewWindowsCascade) {
    m_app = std::make_unique<App>();
    m_app->watch(served().pmcd.host());
    m_app->watch("127.0.0.1:" + std::to_string(served().pmcd.port()));
    ASSERT_EQ(m_app->host_windows().size(), 2u);
    fixture::pump_events();
    int first_x = 0;
    int first_y = 0;
    int second_x = 0;
    int second_y = 0;
    gtk_window_get_position(GTK_WINDOW(m_app->host_windows()[0]->monitor().window()), &first_x,
                            &first_y);
    gtk_window_get_position(GTK_WINDOW(m_app->host_windows()[1]->monitor().window()), &second_x,
                            &second_y);
    EXPECT_GT(second_x, first_x);
    EXPECT_GT(second_y, first_y);
}

// pmcd restarted on a machine with more CPUs: the window builds its sections and cards anew.
TEST_F(MachineWindowTest, FollowsAHostBackWithMoreCpus) {
    if (servable_cpus(2) < 2)
        GTEST_SKIP() << "pmcd serves no more CPUs than this machine has";
    ServedMachine grown(two_tier_pair, 2);
    const auto serve_cpus = [&](int cpus) {
        const std::string list = machine_fixtures::cpu_list(0, cpus - 1) + "\n";
        grown.tree.write("sys/devices/system/cpu/present", list);
        grown.tree.write("sys/devices/system/cpu/online", list);
        grown.tree.replace("proc/stat", proc_stat(counters_at(cpus, 1)));
    };
    serve_cpus(1);
    ASSERT_TRUE(grown.pmcd.start()) << grown.pmcd.reason();
    m_app = std::make_unique<App>();
    m_app->watch(grown.pmcd.host());
    MonitorWindow& monitor = m_app->host_windows().front()->monitor();
    ASSERT_TRUE(loop_until([&] { return !monitor.sections().empty(); }));
    ASSERT_EQ(monitor.sections().size(), 1u);
    EXPECT_EQ(monitor.sections()[0].cards.size(), 1u);

    grown.pmcd.kill_now();
    serve_cpus(2);
    ASSERT_TRUE(grown.pmcd.start()) << grown.pmcd.reason();
    EXPECT_TRUE(loop_until([&] { return monitor.sections().size() == 2u; }))
        << monitor.sections().size() << " sections";
}

// The settings window's layout drop-down, or null.
GtkComboBox* layout_choice(GtkWidget* widget) {
    const char* role = focus_role::of(widget);
    if (GTK_IS_COMBO_BOX(widget) && role && std::strcmp(role, "orientation") == 0)
        return GTK_COMBO_BOX(widget);
    if (GTK_IS_CONTAINER(widget))
        for (GtkWidget* child : children(widget))
            if (GtkComboBox* found = layout_choice(child))
                return found;
    return nullptr;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The layout chosen in the settings opened from a host's window is the host's alone: it is
// switched to and kept in the host's file, and the next start opens the host in it, while
// this machine's layout in settings.json stays.
TEST_F(MachineWindowTest, KeepsTheLayoutChosenForItsHost) {
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().save();
    const std::string settings_file = config_path("settings.json");
    const std::string settings_before = file_text(settings_file);
    const std::string host = served().pmcd.host();
    const std::string host_file =
        config_path("geometry-localhost%3A" + std::to_string(served().pmcd.port()) + ".json");

    m_app = std::make_unique<App>();
    m_app->watch(host);
    MachineWindow* const window = m_app->host_windows().front().get();
    ASSERT_TRUE(loop_until([&] { return !window->monitor().sections().empty(); }));
    EXPECT_FALSE(window->monitor().horizontal());
    gtk_button_clicked(GTK_BUTTON(window->monitor().panel().gear));
    fixture::pump_events();
    ASSERT_NE(m_app->settings_window(), nullptr);
    GtkComboBox* choice = layout_choice(m_app->settings_window()->content());
    ASSERT_NE(choice, nullptr);
    EXPECT_STREQ(gtk_combo_box_get_active_id(choice), "vertical");
    gtk_combo_box_set_active_id(choice, "horizontal");
    ASSERT_TRUE(loop_until([&] {
        return window->monitor().horizontal() && !window->orientation_switch()->pending();
    }));
    choice = layout_choice(m_app->settings_window()->content());
    ASSERT_NE(choice, nullptr);
    EXPECT_STREQ(gtk_combo_box_get_active_id(choice), "horizontal");
    EXPECT_FALSE(SettingsStore::instance().get().is_horizontal());
    EXPECT_EQ(file_text(settings_file), settings_before);
    m_app->save_geometry_and_quit();
    EXPECT_NE(file_text(host_file).find(R"("layout":"horizontal")"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(config_path("geometry.json")));

    // Started again: the host in its own layout; one never switched in this machine's.
    m_app = std::make_unique<App>();
    m_app->watch(host);
    m_app->watch("127.0.0.1:" + std::to_string(served().pmcd.port()));
    ASSERT_EQ(m_app->host_windows().size(), 2u);
    EXPECT_TRUE(m_app->host_windows()[0]->monitor().horizontal());
    EXPECT_FALSE(m_app->host_windows()[1]->monitor().horizontal());
    EXPECT_FALSE(SettingsStore::instance().get().is_horizontal());
    EXPECT_EQ(file_text(settings_file), settings_before);
}

} // namespace

namespace {

// What the test answers in the password dialog, once it is up.
struct DialogAnswer {
    int response = GTK_RESPONSE_CANCEL;
    std::string password;
    bool asked = false;
    std::string title;
    int width = 0;
};

gboolean answer_dialog(gpointer data) {
    auto* answer = static_cast<DialogAnswer*>(data);
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* item = toplevels; item; item = item->next)
        if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_WIDGET(item->data);
    g_list_free(toplevels);
    if (!dialog)
        return G_SOURCE_CONTINUE;
    answer->asked = true;
    answer->title = gtk_window_get_title(GTK_WINDOW(dialog));
    answer->width = gtk_widget_get_allocated_width(dialog);
    GList* children =
        gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
    for (GList* child = children; child; child = child->next) {
        if (GTK_IS_ENTRY(child->data)) {
            EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(child->data)));
            gtk_entry_set_text(GTK_ENTRY(child->data), answer->password.c_str());
        }
    }
    g_list_free(children);
    gtk_dialog_response(GTK_DIALOG(dialog), answer->response);
    return G_SOURCE_REMOVE;
}

// A login that names a user and no password asks for it in a dialog, which hides what is
// typed; cancelled, nothing opens, and the password given is shown nowhere.
TEST_F(MachineWindowTest, AsksForALoginsPassword) {
    m_app = std::make_unique<App>();
    const std::string host = served().pmcd.host();
    const std::string login = host + "?method=plain&username=me";

    DialogAnswer cancel;
    g_timeout_add(20, answer_dialog, &cancel);
    m_app->watch(login);
    EXPECT_TRUE(cancel.asked);
    EXPECT_NE(cancel.title.find(host), std::string::npos) << cancel.title;
    EXPECT_TRUE(m_app->host_windows().empty());

    DialogAnswer log_in;
    log_in.response = GTK_RESPONSE_OK;
    log_in.password = "s3cret-word";
    g_timeout_add(20, answer_dialog, &log_in);
    m_app->watch(login);
    EXPECT_TRUE(log_in.asked);
    ASSERT_EQ(m_app->host_windows().size(), 1u);
    MachineWindow& window = *m_app->host_windows().front();
    EXPECT_EQ(window.host(), host);
    const std::string title = gtk_window_get_title(GTK_WINDOW(window.monitor().window()));
    EXPECT_EQ(title.find("s3cret"), std::string::npos);
    EXPECT_EQ(title.find("username"), std::string::npos);
}

// A login whose source another view of the host runs already is not asked for again.
TEST_F(MachineWindowTest, AsksNoPasswordForASourceInUse) {
    m_app = std::make_unique<App>();
    const std::string login = served().pmcd.host() + "?method=plain&username=me";
    const std::shared_ptr<MachineSource> other_view =
        m_app->sources().get(login, std::string("s3cret-word"));
    DialogAnswer answer;
    const guint answering = g_timeout_add(20, answer_dialog, &answer);
    m_app->watch(login);
    g_source_remove(answering);
    EXPECT_FALSE(answer.asked);
    EXPECT_EQ(m_app->host_windows().size(), 1u);
}

// The longest name a host string may have is asked for in a dialog of a dialog's width.
TEST_F(MachineWindowTest, ThePasswordDialogCutsALongName) {
    m_app = std::make_unique<App>();
    const std::string label(63, 'h');
    const std::string name = label + "." + label + "." + label + "." + std::string(61, 'h');
    DialogAnswer cancel;
    g_timeout_add(20, answer_dialog, &cancel);
    m_app->watch(name + ":44321?method=plain&username=me");
    ASSERT_TRUE(cancel.asked);
    EXPECT_GT(cancel.width, 0);
    EXPECT_LT(cancel.width, 800);
}

// A login to a pmcd that demands one: every spelling of the user gets the dialog, whose
// password of any characters logs in; a wrong one is refused once, the window closed.
TEST_F(MachineWindowTest, LogsInWithThePasswordOfTheDialog) {
    if (const std::string missing = PrivatePmcd::missing_login_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    const std::string password = "p&w/d?x=y z\xc3\xa9";
    GuardedMachine guarded(password);
    ASSERT_TRUE(guarded.pmcd.start()) << guarded.pmcd.reason();
    const std::string host = guarded.pmcd.host();
    const std::string& user = guarded.pmcd.login_user();
    m_app = std::make_unique<App>();
    const struct {
        std::string login;
        std::string password;
        bool answers;
    } cases[] = {
        {host + "?method=scram-sha-256&username=" + user, password, true},
        {"127.0.0.1:" + std::to_string(guarded.pmcd.port()) + "?method=scram-sha-256&user=" + user,
         password, true},
        {"[::1]:" + std::to_string(guarded.pmcd.port()) + "?method=plain&user=" + user, "wrong",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        DialogAnswer answer;
        answer.response = GTK_RESPONSE_OK;
        answer.password = c.password;
        g_timeout_add(20, answer_dialog, &answer);
        const size_t before = m_app->host_windows().size();
        m_app->watch(c.login);
        EXPECT_TRUE(answer.asked);
        ASSERT_EQ(m_app->host_windows().size(), before + 1);
        MachineWindow& window = *m_app->host_windows().back();
        const std::string shown = pcp_host::shown_name(c.login);
        if (c.answers) {
            EXPECT_TRUE(loop_until([&] {
                return text_of(window.monitor().panel().host) == shown &&
                       !window.monitor().sections().empty();
            }));
        } else {
            EXPECT_TRUE(loop_until([&] { return !window.is_open(); }));
        }
    }
}

} // namespace
