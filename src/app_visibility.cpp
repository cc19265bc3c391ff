/*
 * Keeps track of whether the user can see the main window, so that refreshes skipped meanwhile are
 * made up for when it shows again. Window events and the screen saver's bus signal each drive one
 * flag in m_hidden, and all of them write it through set_hidden. The window counts as seen only
 * while all four flags are clear. The callbacks carry a plain App pointer, so release_visibility
 * has to end the bus subscriptions before the App goes.
 */
#include "app.h"

#include <iterator>

namespace {

// Screen lockers and savers announce themselves under either name, by the same signal.
constexpr const char* SCREENSAVER_INTERFACES[] = {"org.freedesktop.ScreenSaver",
                                                  "org.gnome.ScreenSaver"};

constexpr GdkWindowState HIDING_STATES =
    static_cast<GdkWindowState>(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);

} // namespace

bool App::can_be_seen() const {
    return !m_hidden.iconified && !m_hidden.unmapped && !m_hidden.covered &&
           !m_hidden.screen_locked;
}

void App::watch_visibility() {
    gtk_widget_add_events(m_window, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(m_window, "visibility-notify-event", G_CALLBACK(on_visibility), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(on_map_event), this);
    g_signal_connect(m_window, "unmap-event", G_CALLBACK(on_unmap_event), this);

    // The bus outlives a single window: a further call connects the new m_window's events but must
    // not subscribe a second time.
    if (m_screensaver_bus)
        return;
    // Without a session bus this gives null, and visibility then rests on the window events alone.
    m_screensaver_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_screensaver_bus)
        return;
    for (size_t i = 0; i < std::size(SCREENSAVER_INTERFACES); ++i)
        m_screensaver_subs[i] = g_dbus_connection_signal_subscribe(
            m_screensaver_bus, nullptr, SCREENSAVER_INTERFACES[i], "ActiveChanged", nullptr,
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_screensaver_active, this, nullptr);
}

void App::release_visibility() {
    if (m_screensaver_bus) {
        for (guint& sub : m_screensaver_subs) {
            if (sub)
                g_dbus_connection_signal_unsubscribe(m_screensaver_bus, sub);
            // Zero marks an unused slot, so a repeated release unsubscribes nothing twice.
            sub = 0;
        }
    }
    g_clear_object(&m_screensaver_bus);
}

void App::set_hidden(bool& flag, bool hidden) {
    // Taken before the write, because flag is itself one of the members can_be_seen reads. If the
    // window is both iconified and covered, clearing iconified changes nothing yet; clearing
    // covered afterwards makes it visible and triggers the update.
    const bool was_seen = can_be_seen();
    flag = hidden;
    // What was left out while hidden is caught up before the first frame is drawn.
    if (!was_seen && can_be_seen() && m_refresh_skipped)
        update();
}

gboolean App::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    App* app = static_cast<App*>(data);
    app->set_hidden(app->m_hidden.iconified, (event->new_window_state & HIDING_STATES) != 0);
    return FALSE;
}

gboolean App::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    App* app = static_cast<App*>(data);
    // A partly covered window still counts as seen; only full cover hides it.
    app->set_hidden(app->m_hidden.covered, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
    return FALSE;
}

gboolean App::on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
    App* app = static_cast<App*>(data);
    app->set_hidden(app->m_hidden.unmapped, false);
    return FALSE;
}

gboolean App::on_unmap_event(GtkWidget*, GdkEvent*, gpointer data) {
    App* app = static_cast<App*>(data);
    app->set_hidden(app->m_hidden.unmapped, true);
    return FALSE;
}

void App::on_screensaver_active(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer data) {
    // Anyone on the bus can send this; only the documented shape counts.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean active = FALSE;
    // Unpacking relies on the type check above, as g_variant_get demands a format that matches the
    // value.
    g_variant_get(parameters, "(b)", &active);
    App* app = static_cast<App*>(data);
    app->set_hidden(app->m_hidden.screen_locked, active);
}
