/*
 * Builds a box of up to two rows: a check box for the native window, present only where that
 * choice matters, and a button that closes the monitor window. Toggling the check box saves the
 * setting and has the settings window rebuild its content, so that the note below it matches the
 * choice.
 */
#include "ui/settings/desktop_rows.h"

#include "look/i18n.h"
#include "store/settings.h"
#include "ui/focus_role.h"
#include "ui/placement/window_way.h"
#include "ui/settings/settings_window.h"

namespace {

void on_native_toggled(GtkToggleButton* button, gpointer settings) {
    auto* window = static_cast<SettingsWindow*>(settings);
    Settings& s = window->store().mutable_get();
    const char* chosen = gtk_toggle_button_get_active(button) ? "native" : "auto";
    // An unchanged choice ends here, with no save and no rebuild.
    if (s.wayland_window == chosen)
        return;
    s.wayland_window = chosen;
    window->store().save();
    // The note comes and goes with the choice.
    window->rebuild_content();
}

void on_quit(GtkWidget*, gpointer monitor_window) {
    // As the monitor's own close request, which saves its geometry.
    gtk_window_close(GTK_WINDOW(monitor_window));
}

} // namespace

GtkWidget* desktop_rows(SettingsWindow& settings, GtkWidget* monitor_window) {
    const I18n& i18n = settings.i18n();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    if (settings.way().native_choice_matters()) {
        const bool native = settings.store().get().native_wayland();
        GtkWidget* choice = gtk_check_button_new_with_label(i18n.tr("Native Wayland window"));
        focus_role::set(choice, "native-wayland");
        gtk_style_context_add_class(gtk_widget_get_style_context(choice), "settings-label");
        // Set before the handler is connected, so that building the row does not count as a
        // toggle.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(choice), native);
        g_signal_connect(choice, "toggled", G_CALLBACK(on_native_toggled), &settings);
        gtk_box_pack_start(GTK_BOX(box), choice, FALSE, FALSE, 0);
        if (native) {
            GtkWidget* note = gtk_label_new(
                i18n.tr("It cannot be kept above other windows. Takes effect at the next start."));
            gtk_label_set_xalign(GTK_LABEL(note), 0.0f);
            gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
            gtk_label_set_max_width_chars(GTK_LABEL(note), 38);
            gtk_style_context_add_class(gtk_widget_get_style_context(note), "about-dim");
            gtk_box_pack_start(GTK_BOX(box), note, FALSE, FALSE, 0);
        }
    }
    if (monitor_window) {
        GtkWidget* quit = gtk_button_new_with_label(i18n.tr("Quit"));
        focus_role::set(quit, "quit");
        // The handler gets the bare pointer and holds no reference, so the monitor window has to
        // outlive this button.
        g_signal_connect(quit, "clicked", G_CALLBACK(on_quit), monitor_window);
        gtk_box_pack_start(GTK_BOX(box), quit, FALSE, FALSE, 0);
    }
    // With neither row wanted this is an empty box, not null, so the caller can pack it
    // unconditionally.
    return box;
}
