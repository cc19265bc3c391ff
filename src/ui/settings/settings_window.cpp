/*
 * Builds the settings dialog once and reuses it: closing hides it, present() places and shows it
 * again, and its content can be replaced while the window stays. rebuild_content() only queues the
 * work; rebuild_now() does it later, carrying expander state, focus and, except after a layout
 * switch, the pending column count over to the new controls. GTK may destroy the window before
 * this object goes, so a destroy handler nulls the widget pointers, and the methods test them
 * before use.
 */
#include "ui/settings/settings_window.h"

#include "look/active_theme.h"
#include "look/i18n.h"
#include "ui/keyboard.h"
#include "ui/placement/display.h"
#include "ui/placement/window_way.h"

#include <utility>

namespace {

// Between the monitor and the settings put beside it.
constexpr int GAP = 8;

} // namespace

SettingsWindow::SettingsWindow(SettingsActions& actions, const SettingsServices& services,
                               std::vector<CpuCluster> clusters, GtkWidget* monitor_window,
                               AutostartEntry autostart)
    : m_actions(actions), m_store(services.store), m_i18n(services.i18n), m_way(services.way),
      m_theme(services.theme), m_clusters(std::move(clusters)), m_monitor_window(monitor_window),
      m_autostart(std::move(autostart)), m_pending_columns(actions.columns()) {
    // GObject sets m_monitor_window to null when the monitor window goes, which the later null
    // tests rely on.
    if (m_monitor_window)
        g_object_add_weak_pointer(G_OBJECT(m_monitor_window),
                                  reinterpret_cast<gpointer*>(&m_monitor_window));
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* dialog = GTK_WINDOW(m_window);
    gtk_window_set_title(dialog, m_i18n.tr("Settings"));
    gtk_window_set_resizable(dialog, FALSE);
    gtk_window_set_type_hint(dialog, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (m_monitor_window)
        gtk_window_set_transient_for(dialog, GTK_WINDOW(m_monitor_window));
    gtk_window_set_keep_above(dialog, TRUE);
    // Built once: closing only hides it, and the gear shows it again.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    keyboard::install_settings_keys(m_window, m_monitor_window);
    if (m_monitor_window)
        m_way.keep_dialog_in_view(m_window);
    // Read as the dialog it is, not as a second main window.
    atk_object_set_role(gtk_widget_get_accessible(m_window), ATK_ROLE_DIALOG);
    // Should it go with its parent, no pointer into it may outlive it.
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<SettingsWindow*>(data);
                         self->m_rebuild.cancel();
                         self->m_window = nullptr;
                         self->m_content = nullptr;
                         self->m_colours_expander = nullptr;
                         self->m_alerts_expander = nullptr;
                         self->m_columns_label = nullptr;
                         self->m_launch_switch = nullptr;
                         self->m_workspaces_switch = nullptr;
                     }),
                     this);

    m_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_content), "popover-box");
    gtk_widget_set_size_request(m_content, 280, -1);
    build_content();
    gtk_container_add(GTK_CONTAINER(m_window), m_content);
    gtk_widget_show_all(m_content);
    if (m_colours_expander)
        gtk_expander_set_expanded(GTK_EXPANDER(m_colours_expander), FALSE);
}

// The order matters: the queued rebuild is cancelled while its target still exists, and destroying
// the window runs the destroy handler, which still writes to this object. The weak pointer is
// removed because GObject would otherwise write null into freed memory when the monitor window
// goes later.
SettingsWindow::~SettingsWindow() {
    m_rebuild.cancel();
    if (m_window)
        gtk_widget_destroy(m_window);
    if (m_monitor_window)
        g_object_remove_weak_pointer(G_OBJECT(m_monitor_window),
                                     reinterpret_cast<gpointer*>(&m_monitor_window));
}

void SettingsWindow::present() {
    if (!m_window)
        return;
    // Steps never applied are forgotten: with 3 pending and 2 on the monitor, reopening shows 2.
    m_pending_columns = m_actions.columns();
    show_pending_columns();
    show_launch_state();
    GtkWindow* dialog = GTK_WINDOW(m_window);
    // Centring by hand is for when place_dialog() returns false. A monitor window at x 10 and 200
    // wide with a dialog 280 wide gives 10 + (200 - 280) / 2 = -30, off the left of a screen that
    // starts at 0, hence the clamp below.
    if (m_monitor_window && !m_way.place_dialog(m_window, m_monitor_window, GAP)) {
        const GdkRectangle monitor_frame = display_info::frame_of(m_monitor_window);
        int sw = 0;
        int sh = 0;
        gtk_window_get_size(dialog, &sw, &sh);
        int x = monitor_frame.x + (monitor_frame.width - sw) / 2;
        int y = monitor_frame.y + (monitor_frame.height - sh) / 2;
        // The main window is narrow and often sits at a screen edge; the dialog stays whole.
        GdkDisplay* display = gdk_display_get_default();
        // Null until the monitor window is realised; usable_monitor() then supplies the screen.
        GdkWindow* surface = gtk_widget_get_window(m_monitor_window);
        GdkMonitor* monitor = display && surface
                                  ? gdk_display_get_monitor_at_window(display, surface)
                                  : display_info::usable_monitor(display, m_monitor_window);
        if (monitor) {
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);
            if (area.width > 0 && area.height > 0)
                display_info::clamp_into(area, sw, sh, x, y);
        }
        gtk_window_move(dialog, x, y);
    }
    gtk_widget_show_all(m_window);
    gtk_window_present(dialog);
}

void SettingsWindow::rebuild_content() {
    if (m_content)
        m_rebuild.queue();
}

void SettingsWindow::rebuild_now() {
    if (!m_content)
        return;
    // Read before the children are destroyed, as the expanders go with them; a missing one counts
    // as shut.
    const bool expanded =
        m_colours_expander && gtk_expander_get_expanded(GTK_EXPANDER(m_colours_expander));
    const bool alerts_expanded =
        m_alerts_expander && gtk_expander_get_expanded(GTK_EXPANDER(m_alerts_expander));
    // The new controls take the focus back, so the next key acts where the last one did.
    const std::string focused = focused_role();
    // The list is a copy, so destroying children, which takes them out of the container, does not
    // disturb the walk.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_content));
    for (GList* it = children; it; it = it->next)
        gtk_widget_destroy(GTK_WIDGET(it->data));
    g_list_free(children);
    m_colours_expander = nullptr;
    m_alerts_expander = nullptr;
    m_columns_label = nullptr;
    m_launch_switch = nullptr;
    m_workspaces_switch = nullptr;
    // Only a layout switch takes the monitor's count. A rebuild for a theme or language keeps an
    // unapplied one: 3 pending over 2 on the monitor stays 3.
    if (m_take_monitor_columns) {
        m_take_monitor_columns = false;
        m_pending_columns = m_actions.columns();
    }
    build_content();
    gtk_widget_show_all(m_content);
    if (m_colours_expander)
        gtk_expander_set_expanded(GTK_EXPANDER(m_colours_expander), expanded);
    if (m_alerts_expander)
        gtk_expander_set_expanded(GTK_EXPANDER(m_alerts_expander), alerts_expanded);
    focus_role(focused);
    // The title belongs to the window, not the content, so replacing the children would leave it
    // in the old language.
    if (m_window)
        gtk_window_set_title(GTK_WINDOW(m_window), m_i18n.tr("Settings"));
}

// The direction changes at once and the texts at the next idle moment, so GTK's default direction
// must already suit the new language when this is called.
void SettingsWindow::retranslate() {
    if (!m_window)
        return;
    gtk_widget_set_direction(m_window, gtk_widget_get_default_direction());
    rebuild_content();
}

void SettingsWindow::show_pending_columns() {
    if (m_columns_label)
        gtk_label_set_text(GTK_LABEL(m_columns_label), std::to_string(m_pending_columns).c_str());
}
