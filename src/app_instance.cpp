#include "app.h"

#include "host_window.h"
#include "ui/alert_notifier.h"
#include "ui/monitor_window.h"

// One instance per session: GApplication owns the application id on the session bus, and a
// second start only asks the running instance to activate. Without a session bus it
// registers locally, so every start runs on its own as before. A start that names other
// machines hands them to the running instance, which opens a window for each.

namespace {

constexpr const char* WATCH_ACTION = "watch";

} // namespace

int App::run_instance(int argc, char** argv) {
    m_application = gtk_application_new(VANTOREL_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(m_application, "activate", G_CALLBACK(on_activate), this);
    GSimpleAction* watch = g_simple_action_new(WATCH_ACTION, G_VARIANT_TYPE_STRING);
    g_signal_connect(watch, "activate", G_CALLBACK(on_watch), this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(watch));
    g_object_unref(watch);
    GSimpleAction* show = g_simple_action_new(AlertNotifier::SHOW_ACTION,
                                              G_VARIANT_TYPE(AlertNotifier::SHOW_TARGET_TYPE));
    g_signal_connect(show, "activate", G_CALLBACK(on_show_alert), this);
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(show));
    g_object_unref(show);
    if (!m_start_hosts.empty() &&
        g_application_register(G_APPLICATION(m_application), nullptr, nullptr) &&
        g_application_get_is_remote(G_APPLICATION(m_application))) {
        // Only the names cross the bus; a password is asked for by the running instance.
        for (const std::string& host : m_start_hosts)
            g_action_group_activate_action(G_ACTION_GROUP(m_application), WATCH_ACTION,
                                           g_variant_new_string(host.c_str()));
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_application)))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        // Left to the end of the process: GIO warns when a registered application that
        // never ran is disposed of.
        m_application = nullptr;
        return 0;
    }
    // Runs the main loop in the instance that got the id; gives the id up when it ends.
    const int status = g_application_run(G_APPLICATION(m_application), argc, argv);
    g_clear_object(&m_application);
    return m_exit_status != 0 ? m_exit_status : status;
}

void App::on_watch(GSimpleAction*, GVariant* host, gpointer data) {
    App* app = static_cast<App*>(data);
    // The first start's own hosts are opened by its activation.
    if (!app->m_started)
        return;
    app->watch(g_variant_get_string(host, nullptr));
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
    if (!app->m_monitor) {
        app->start_local();
        return;
    }
    // A later start: the application's own list, not m_window, because a window being
    // closed has already left it.
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application)))
        gtk_window_present(window);
}
