/*
 * Keeps four independent reasons why a window cannot be seen and runs a callback when the last of
 * them clears. Handlers for GTK events and for a session bus signal each turn their event into one
 * flag and pass it through set_hidden, which compares the combined answer before and after.
 * Nothing is connected until watch is called.
 */
#include "ui/placement/window_visibility.h"

#include <iterator>
#include <utility>

namespace {

// Screen lockers and savers announce themselves under either name, by the same signal.
constexpr const char* SCREENSAVER_INTERFACES[] = {"org.freedesktop.ScreenSaver",
                                                  "org.gnome.ScreenSaver"};

constexpr GdkWindowState HIDING_STATES =
    static_cast<GdkWindowState>(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);

} // namespace

WindowVisibility::WindowVisibility(std::function<void()> became_visible)
    : m_became_visible(std::move(became_visible)) {}

WindowVisibility::~WindowVisibility() {
    if (m_window)
        g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_screensaver_bus) {
        // The session connection is shared within the process and can outlive this object, so a
        // subscription left on it would call back with a dangling pointer.
        for (guint& sub : m_screensaver_subs) {
            if (sub)
                g_dbus_connection_signal_unsubscribe(m_screensaver_bus, sub);
            sub = 0;
        }
    }
    g_clear_object(&m_screensaver_bus);
}

bool WindowVisibility::can_be_seen() const {
    return !m_iconified && !m_unmapped && !m_covered && !m_screen_locked;
}

void WindowVisibility::watch(GtkWidget* window) {
    // On a second call the old window's handlers go first, its destroy handler included, or its
    // later end would clear m_window for the new one.
    if (m_window)
        g_signal_handlers_disconnect_by_data(m_window, this);
    m_window = window;
    // Forgotten with the window, so the destructor touches no widget that is gone.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<WindowVisibility*>(data)->m_window = nullptr;
                     }),
                     this);
    gtk_widget_add_events(window, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), this);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), this);
    g_signal_connect(window, "unmap-event", G_CALLBACK(on_unmap_event), this);

    // The subscriptions do not depend on the window, so they are made once; after a failed
    // connection the next call tries again.
    if (m_screensaver_bus)
        return;
    m_screensaver_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_screensaver_bus)
        return;
    for (size_t i = 0; i < std::size(SCREENSAVER_INTERFACES); ++i)
        m_screensaver_subs[i] = g_dbus_connection_signal_subscribe(
            m_screensaver_bus, nullptr, SCREENSAVER_INTERFACES[i], "ActiveChanged", nullptr,
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_screensaver_active, this, nullptr);
}

// The flag is one of this object's own, by reference, so the second can_be_seen already reads the
// new value. With m_covered and m_screen_locked both set, clearing the first runs nothing and
// clearing the second runs the callback once.
void WindowVisibility::set_hidden(bool& flag, bool hidden) {
    const bool was_seen = can_be_seen();
    flag = hidden;
    if (!was_seen && can_be_seen() && m_became_visible)
        m_became_visible();
}

gboolean WindowVisibility::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* v = static_cast<WindowVisibility*>(data);
    v->set_hidden(v->m_iconified, (event->new_window_state & HIDING_STATES) != 0);
    // FALSE lets the event go on to further handlers.
    return FALSE;
}

gboolean WindowVisibility::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* v = static_cast<WindowVisibility*>(data);
    v->set_hidden(v->m_covered, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
    return FALSE;
}

gboolean WindowVisibility::on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* v = static_cast<WindowVisibility*>(data);
    v->set_hidden(v->m_unmapped, false);
    return FALSE;
}

gboolean WindowVisibility::on_unmap_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* v = static_cast<WindowVisibility*>(data);
    v->set_hidden(v->m_unmapped, true);
    return FALSE;
}

void WindowVisibility::on_screensaver_active(GDBusConnection*, const gchar*, const gchar*,
                                             const gchar*, const gchar*, GVariant* parameters,
                                             gpointer data) {
    // Anyone on the bus can send this; only the documented shape counts.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    // g_variant_get writes a whole gboolean, which is an int, so it cannot be given the address of
    // a bool.
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    auto* v = static_cast<WindowVisibility*>(data);
    v->set_hidden(v->m_screen_locked, active);
}
