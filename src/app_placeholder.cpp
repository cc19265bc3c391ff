#include "app.h"

#include <cstdio>

// Stand-in content until the panels exist.
void App::build_layout() {
    m_info_label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(m_window), m_info_label);
}

void App::update() {
    m_cache.cores = m_cpu_reader->get_cores();
    m_cache.total = m_cpu_reader->get_total();
    m_cache.total_history = m_cpu_reader->get_total_history();
    char text[64];
    std::snprintf(text, sizeof text, "%zu CPUs\n%.0f%%", m_cache.cores.size(),
                  m_cache.total * 100.0);
    gtk_label_set_text(GTK_LABEL(m_info_label), text);
}

void App::on_win_size_alloc(GtkWidget*, GdkRectangle*, gpointer) {}
