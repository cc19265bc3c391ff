#include "ui/main_loop.h"

#include <gtk/gtk.h>

void quit_main_loop() {
    // Quitting at once keeps GApplication from dispatching what is still pending, such as a
    // refresh of widgets that are gone.
    if (GApplication* application = g_application_get_default())
        g_application_quit(application);
    else if (gtk_main_level() > 0)
        gtk_main_quit();
}
