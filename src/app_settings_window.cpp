/*
 * Builds the settings dialog on first use, shows it centred over the main window and refreshes its
 * content in place. A click on the gear creates the window only while m_settings_popover is null;
 * closing merely hides it, so the stored widget pointers hold until the destroy handler clears
 * them. Content changes are queued under m_settings_idle and carried out by rebuild_settings_now,
 * so that source has to go before the widgets do. A language change runs through retranslate,
 * which relabels the main window and then asks for the same rebuild.
 */
#include "app.h"

#include "look/i18n.h"
#include "store/settings.h"
#include "ui/accessible.h"
#include "ui/display.h"

GtkWidget* App::create_settings_popover() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* dialog = GTK_WINDOW(window);
    gtk_window_set_title(dialog, I18n::instance().tr("Settings"));
    gtk_window_set_resizable(dialog, FALSE);
    gtk_window_set_type_hint(dialog, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (m_window)
        gtk_window_set_transient_for(dialog, GTK_WINDOW(m_window));
    gtk_window_set_keep_above(dialog, TRUE);
    // Built once: closing only hides it, and the gear shows it again.
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    install_settings_keys(window);
    // Read as the dialog it is, not as a second main window.
    atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_DIALOG);
    // Should it go with its parent, no pointer into it may outlive it.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                         App* app = static_cast<App*>(data);
                         // Only the window still on record may reset the fields; a different one
                         // must leave the current pointers alone.
                         if (app->m_settings_popover != widget)
                             return;
                         // A rebuild still queued would otherwise run after its box is gone.
                         g_clear_handle_id(&app->m_settings_idle, g_source_remove);
                         app->m_settings_popover = nullptr;
                         app->m_settings_box = nullptr;
                         app->m_colors_expander = nullptr;
                         app->m_col_label = nullptr;
                     }),
                     this);

    m_settings_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_settings_box), "popover-box");
    // The width is at least 280; -1 leaves the height to the content.
    gtk_widget_set_size_request(m_settings_box, 280, -1);
    build_settings_content(m_settings_box);
    gtk_container_add(GTK_CONTAINER(window), m_settings_box);
    // Shows the content but not the window itself, which on_settings_clicked shows once it has a
    // position.
    gtk_widget_show_all(m_settings_box);
    if (m_colors_expander)
        gtk_expander_set_expanded(GTK_EXPANDER(m_colors_expander), FALSE);
    return window;
}

void App::on_settings_clicked(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    if (!app->m_settings_popover)
        app->m_settings_popover = app->create_settings_popover();
    GtkWindow* dialog = GTK_WINDOW(app->m_settings_popover);
    if (app->m_window) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        int sw = 0;
        int sh = 0;
        gtk_window_get_position(GTK_WINDOW(app->m_window), &x, &y);
        gtk_window_get_size(GTK_WINDOW(app->m_window), &w, &h);
        gtk_window_get_size(dialog, &sw, &sh);
        // Half the difference in size centres the dialog: a main window at x 100 and 200 wide with
        // a dialog 300 wide gives 100 + (200 - 300) / 2 = 50, so a wider dialog sticks out equally
        // on both sides.
        x += (w - sw) / 2;
        y += (h - sh) / 2;
        // The main window is narrow and often sits at a screen edge; the dialog stays whole.
        GdkDisplay* display = gdk_display_get_default();
        // There is a surface only once the main window is realized; without one, usable_monitor
        // picks the screen.
        GdkWindow* surface = gtk_widget_get_window(app->m_window);
        GdkMonitor* monitor = display && surface
                                  ? gdk_display_get_monitor_at_window(display, surface)
                                  : display_info::usable_monitor(display, app->m_window);
        if (monitor) {
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);
            if (area.width > 0 && area.height > 0)
                display_info::clamp_into(area, sw, sh, x, y);
        }
        gtk_window_move(dialog, x, y);
    }
    gtk_widget_show_all(app->m_settings_popover);
    gtk_window_present(dialog);
}

// Leaves the work to the main loop's idle time, because a control inside the box may be the
// caller: destroying it at once would pull it away while its own signal is still being handled.
void App::rebuild_settings_content() {
    // One pending rebuild reads the latest state, so a second request adds nothing.
    if (m_settings_box)
        queue_idle_once<&App::m_settings_idle, &App::rebuild_settings_now>();
}

void App::rebuild_settings_now() {
    if (!m_settings_box)
        return;
    // Has to be read before the children are destroyed, so that an opened colour section stays
    // open across the rebuild.
    const bool expanded =
        m_colors_expander && gtk_expander_get_expanded(GTK_EXPANDER(m_colors_expander));
    // The list is a copy owned by this method, so destroying children while walking it is fine,
    // and only the list itself is freed.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_settings_box));
    for (GList* it = children; it; it = it->next)
        gtk_widget_destroy(GTK_WIDGET(it->data));
    g_list_free(children);
    // Both pointed into the destroyed children. Null keeps users such as show_count off them if
    // the new content doesn't set them again.
    m_colors_expander = nullptr;
    m_col_label = nullptr;
    build_settings_content(m_settings_box);
    gtk_widget_show_all(m_settings_box);
    if (m_colors_expander)
        gtk_expander_set_expanded(GTK_EXPANDER(m_colors_expander), expanded);
    if (m_settings_popover)
        gtk_window_set_title(GTK_WINDOW(m_settings_popover), I18n::instance().tr("Settings"));
}

void App::release_settings_window() {
    // Cleared here as well as in the destroy handler, so that no rebuild stays queued even when
    // there is no window to destroy.
    g_clear_handle_id(&m_settings_idle, g_source_remove);
    if (m_settings_popover)
        gtk_widget_destroy(m_settings_popover);
}

// Expects I18n to hold the new language already, as on_language_changed arranges. Direction and
// stylesheet come first, since the label widths measured further down depend on the font.
void App::retranslate() {
    const I18n& i18n = I18n::instance();
    apply_text_direction();
    // The stylesheet's label font depends on the language.
    apply_theme();
    const GtkTextDirection direction = gtk_widget_get_default_direction();
    if (m_window)
        gtk_widget_set_direction(m_window, direction);
    if (m_settings_popover)
        gtk_widget_set_direction(m_settings_popover, direction);
    if (m_gear_button)
        name_gear(m_gear_button);
    accessible::set_name(m_total_panel, i18n.tr("Total"));

    // Widgets and clusters are paired by index, and the loop ends with the shorter of the two
    // lists.
    for (size_t i = 0; i < m_clusters_ui.size() && i < m_clusters.size(); ++i) {
        ClusterUI& ui = m_clusters_ui[i];
        const std::string section = section_title(m_clusters[i]);
        if (ui.name_label)
            gtk_label_set_text(GTK_LABEL(ui.name_label), section.c_str());
        accessible::set_name(ui.section_hdr, section);
        for (CoreWidgets& core : ui.cores) {
            // CPU indexes count from 0 and titles from 1, so cpu_index 0 reads "Core 1".
            const std::string title = i18n.trf("Core %d", core.cpu_index + 1);
            accessible::set_name(core.card, title);
            if (!core.name_label)
                continue;
            gtk_label_set_text(GTK_LABEL(core.name_label), title.c_str());
            // The full title is back in the label, so the flag must say so before fit_core_labels
            // decides again what to shorten.
            core.short_label = false;
        }
    }
    // The new titles may be too long for the cards again.
    if (m_window)
        fit_core_labels(gtk_widget_get_allocated_width(m_window));
    update();
    if (m_settings_popover && m_settings_box)
        rebuild_settings_content();
}

void App::save_settings() const {
    SettingsStore::instance().save();
}
