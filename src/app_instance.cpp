#include "app.h"

#include "ui/monitor_window.h"

// One instance per session: GApplication owns the application id on the session bus, and a
// second start only asks the running instance to activate. Without a session bus it
// registers locally, so every start runs on its own as before.

int App::run_instance(int argc, char** argv) {
    m_application = gtk_application_new(VANTOREL_APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(m_application, "activate", G_CALLBACK(on_activate), this);
    // Runs the main loop in the instance that got the id; gives the id up when it ends.
    const int status = g_application_run(G_APPLICATION(m_application), argc, argv);
    g_clear_object(&m_application);
    return status;
}

void App::on_activate(GApplication* application, gpointer data) {
    App* app = static_cast<App*>(data);
    if (!app->m_started) {
        app->m_started = true;
        app->start();
        return;
    }
    // A later start: the application's own list, not m_window, because a window being
    // closed has already left it.
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application)))
        gtk_window_present(window);
}
