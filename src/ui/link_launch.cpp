/*
 * Replaces a link button's own way of opening its link: the user's default program is launched
 * with a context from which one variable of this program's environment is removed.
 */
#include "ui/link_launch.h"

#include "support/toolkit_environment.h"

#include <cstdio>

namespace link_launch {

namespace {

gboolean on_activate_link(GtkLinkButton* button, gpointer) {
    GdkAppLaunchContext* context =
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(button)));
    // The time of the click lets the window manager give the opened window the focus.
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    if (const char* variable = toolkit_environment::own_variable())
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), variable);
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(gtk_link_button_get_uri(button),
                                          G_APP_LAUNCH_CONTEXT(context), &error)) {
        gtk_link_button_set_visited(button, TRUE);
    } else {
        std::fprintf(stderr, "vantorel: cannot open %s: %s\n", gtk_link_button_get_uri(button),
                     error->message);
        g_error_free(error);
    }
    g_object_unref(context);
    // TRUE stops the button's default handler, which would open the link again.
    return TRUE;
}

} // namespace

void open_with_users_environment(GtkWidget* link_button) {
    g_signal_connect(link_button, "activate-link", G_CALLBACK(on_activate_link), nullptr);
}

} // namespace link_launch
