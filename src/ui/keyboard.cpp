#include "ui/keyboard.h"

namespace keyboard {

namespace {

gboolean on_close_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer window) {
    // The same request as the window's close button, so the close saves as that one does.
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
}

gboolean on_settings_key(GtkWidget* window, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    // As its close button: hidden, for the gear to show again.
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
}

} // namespace

void install_close_shortcut(GtkWidget* window, GtkWidget* closed) {
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_accel_group_connect(group, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(on_close_shortcut), closed, nullptr));
    gtk_window_add_accel_group(GTK_WINDOW(window), group);
    g_object_unref(group);
}

void install_settings_keys(GtkWidget* settings_window, GtkWidget* monitor_window) {
    g_signal_connect(settings_window, "key-press-event", G_CALLBACK(on_settings_key), nullptr);
    if (monitor_window)
        install_close_shortcut(settings_window, monitor_window);
}

} // namespace keyboard
