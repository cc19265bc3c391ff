#pragma once

// Looking into a widget tree the way the tests need it.

#include <gtk/gtk.h>

#include <vector>

inline bool has_class(GtkWidget* widget, const char* name) {
    return gtk_style_context_has_class(gtk_widget_get_style_context(widget), name);
}

inline std::vector<GtkWidget*> children(GtkWidget* container) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* it = list; it; it = it->next)
        out.push_back(GTK_WIDGET(it->data));
    g_list_free(list);
    return out;
}
