#include "app/app.h"

#include "app/command_line.h"
#include "app/machine_window.h"
#include "machine/pcp_host.h"
#include "ui/alert_notifier.h"
#include "ui/monitor/monitor_window.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

// One instance per session: GApplication owns the application id on the session bus, and a
// second start only asks the running instance to activate. Without a session bus it
// registers locally, so every start runs on its own as before. A start that names other
// machines hands them to the running instance, which opens a window for each and says on the
// bus what became of it, which the start waits for.

namespace {

constexpr const char* WATCH_ACTION = "watch";
// A later start's fleet: its host strings.
constexpr const char* FLEET_ACTION = "fleet";
// The running instance's word on a host handed over: (host, status, message).
constexpr const char* SETTLED_SIGNAL = "WatchSettled";

// The hosts a later start still waits to hear of, and the status to end with.
struct Waiting {
    std::set<std::string> hosts;
    int status = 0;
    GMainLoop* loop = nullptr;
};

void on_settled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sis)")))
        return;
    const gchar* host = nullptr;
    gint32 status = 0;
    const gchar* message = nullptr;
    g_variant_get(parameters, "(&si&s)", &host, &status, &message);
    if (waiting->hosts.erase(host) == 0)
        return;
    if (*message)
        std::fprintf(stderr, "%s: %s\n", g_get_prgname(), message);
    waiting->status = std::max(waiting->status, static_cast<int>(status));
    if (waiting->hosts.empty())
        g_main_loop_quit(waiting->loop);
}

// The running instance ended before it said: the hosts it was given are not watched.
void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    for (const std::string& host : waiting->hosts)
        std::fprintf(stderr, "%s: %s: the running Vantorel ended before it said\n", g_get_prgname(),
                     host.c_str());
    if (!waiting->hosts.empty())
        waiting->status = std::max(waiting->status, command_line::USAGE_ERROR);
    g_main_loop_quit(waiting->loop);
}

} // namespace

int App::run_instance(int argc, char** argv) {
    m_application = gtk_application_new(VANTOREL_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(m_application, "activate", G_CALLBACK(on_activate), this);
    GSimpleAction* watch = g_simple_action_new(WATCH_ACTION, G_VARIANT_TYPE_STRING);
    g_signal_connect(watch, "activate", G_CALLBACK(on_watch), this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(watch));
    g_object_unref(watch);
    GSimpleAction* fleet = g_simple_action_new(FLEET_ACTION, G_VARIANT_TYPE_STRING_ARRAY);
    g_signal_connect(fleet, "activate", G_CALLBACK(on_fleet), this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(fleet));
    g_object_unref(fleet);
    GSimpleAction* show = g_simple_action_new(AlertNotifier::SHOW_ACTION,
                                              G_VARIANT_TYPE(AlertNotifier::SHOW_TARGET_TYPE));
    g_signal_connect(show, "activate", G_CALLBACK(on_show_alert), this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(show));
    g_object_unref(show);
    if ((!m_start_hosts.empty() || !m_start_fleet.empty()) &&
        g_application_register(G_APPLICATION(m_application), nullptr, nullptr) &&
        g_application_get_is_remote(G_APPLICATION(m_application)))
        return hand_over();
    // Runs the main loop in the instance that got the id; gives the id up when it ends.
    const int status = g_application_run(G_APPLICATION(m_application), argc, argv);
    g_clear_object(&m_application);
    return m_exit_status != 0 ? m_exit_status : status;
}

int App::hand_over() {
    GApplication* application = G_APPLICATION(m_application);
    // Left to the end of the process: GIO warns when a registered application that never
    // ran is disposed of.
    m_application = nullptr;
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (!m_start_fleet.empty()) {
        GStrvBuilder* builder = g_strv_builder_new();
        for (const std::string& host : m_start_fleet)
            g_strv_builder_add(builder, host.c_str());
        GStrv hosts = g_strv_builder_end(builder);
        g_strv_builder_unref(builder);
        g_action_group_activate_action(G_ACTION_GROUP(application), FLEET_ACTION,
                                       g_variant_new_strv(hosts, -1));
        g_strfreev(hosts);
        // The running instance opens it: a fleet's hosts are not waited for, as its window
        // shows each one's state.
        if (m_start_hosts.empty()) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            return 0;
        }
    }
    Waiting waiting{
        {m_start_hosts.begin(), m_start_hosts.end()}, 0, g_main_loop_new(nullptr, FALSE)};
    // Before the hosts go: the answer may come at once.
    const guint subscription =
        g_dbus_connection_signal_subscribe(bus, nullptr, VANTOREL_APP_ID, SETTLED_SIGNAL,
                                           g_application_get_dbus_object_path(application), nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_settled, &waiting, nullptr);
    const guint watcher =
        g_bus_watch_name_on_connection(bus, VANTOREL_APP_ID, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                       on_vanished, &waiting, nullptr);
    // Only the names cross the bus; a password is asked for by the running instance.
    for (const std::string& host : m_start_hosts)
        g_action_group_activate_action(G_ACTION_GROUP(application), WATCH_ACTION,
                                       g_variant_new_string(host.c_str()));
    g_main_loop_run(waiting.loop);
    g_bus_unwatch_name(watcher);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_loop_unref(waiting.loop);
    return waiting.status;
}

void App::announce_watch(const std::string& host, int status, const std::string& why) {
    GApplication* application = G_APPLICATION(m_application);
    GDBusConnection* bus = application ? g_application_get_dbus_connection(application) : nullptr;
    if (!bus)
        return;
    g_dbus_connection_emit_signal(
        bus, nullptr, g_application_get_dbus_object_path(application), VANTOREL_APP_ID,
        SETTLED_SIGNAL, g_variant_new("(sis)", host.c_str(), status, why.c_str()), nullptr);
}

void App::on_watch(GSimpleAction*, GVariant* host, gpointer data) {
    App* app = static_cast<App*>(data);
    const std::string host_string = g_variant_get_string(host, nullptr);
    // Before the first activation, which opens only the start's own hosts: none to wait for.
    if (!app->m_started) {
        app->announce_watch(host_string, 0, {});
        return;
    }
    // From anyone on the session bus, not only from a start that checked it.
    const std::string why = pcp_host::fault(host_string);
    if (!why.empty()) {
        const std::string message = "the host string handed over " + why;
        std::fprintf(stderr, "%s: %s\n", g_get_prgname(), message.c_str());
        app->announce_watch(host_string, command_line::USAGE_ERROR, message);
        return;
    }
    app->watch(host_string, [app, host_string](int status, const std::string& message) {
        app->announce_watch(host_string, status, message);
    });
}

void App::on_fleet(GSimpleAction*, GVariant* hosts, gpointer data) {
    App* app = static_cast<App*>(data);
    if (!app->m_started)
        return;
    std::vector<std::string> given;
    const gchar** strings = g_variant_get_strv(hosts, nullptr);
    for (const gchar** host = strings; *host; ++host)
        given.emplace_back(*host);
    g_free(strings);
    // From anyone on the session bus, not only from a start that checked them.
    const std::string why = command_line::fleet_fault(given);
    if (given.empty() || !why.empty()) {
        std::fprintf(stderr, "%s: the fleet handed over: %s\n", g_get_prgname(), why.c_str());
        return;
    }
    app->open_fleet(given);
}

void App::on_show_alert(GSimpleAction*, GVariant* target, gpointer data) {
    const gchar* host = nullptr;
    gint32 cpu = -1;
    g_variant_get(target, "(&si)", &host, &cpu);
    static_cast<App*>(data)->show_alert(host ? host : "", cpu);
}

void App::on_activate(GApplication* application, gpointer data) {
    App* app = static_cast<App*>(data);
    if (!app->m_started) {
        app->m_started = true;
        app->start();
        return;
    }
    // A later start for this machine, when only others are watched: its window.
    if (!app->local_window()) {
        app->start_local();
        return;
    }
    // A later start: the application's own list, not m_window, because a window being
    // closed has already left it.
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application)))
        gtk_window_present(window);
}
