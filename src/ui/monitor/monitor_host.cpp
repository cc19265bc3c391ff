#include "ui/monitor/monitor_window.h"

#include "look/i18n.h"
#include "store/geometry_store.h"
#include "ui/placement/display.h"

#include <cstring>

// The window of another machine: its name in the header, and while the machine does not
// answer, that it is awaited, with the figures it showed last dimmed.

namespace {

constexpr double DIMMED_OPACITY = 0.4;

void set_label(GtkWidget* label, const std::string& text) {
    if (label && std::strcmp(gtk_label_get_text(GTK_LABEL(label)), text.c_str()) != 0)
        gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void set_opacity(GtkWidget* widget, double opacity) {
    if (widget && gtk_widget_get_opacity(widget) != opacity)
        gtk_widget_set_opacity(widget, opacity);
}

} // namespace

void MonitorWindow::build_host_label(GtkWidget* header) {
    if (m_host.empty())
        return;
    m_panel.host = gtk_label_new(m_host.c_str());
    gtk_label_set_xalign(GTK_LABEL(m_panel.host), 0.0f);
    // One line cut to the window's width: the user typed the name, and a wrapped one costs
    // a layout per line that grows with its square. The title carries the whole name.
    gtk_label_set_ellipsize(GTK_LABEL(m_panel.host), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(m_panel.host), 1);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_panel.host), "cpu-name");
    gtk_box_pack_start(GTK_BOX(header), m_panel.host, FALSE, FALSE, 0);
}

bool MonitorWindow::update_host() {
    if (m_host.empty())
        return true;
    const bool waiting = m_snapshot.waiting;
    set_label(m_panel.host,
              waiting ? I18n::instance().trf("Reconnecting to %s…", m_host.c_str()) : m_host);
    // The name comes with the machine's first answer, after the header was built.
    if (!m_snapshot.cpu_name.empty())
        set_label(m_panel.cpu_name, m_snapshot.cpu_name);
    const double opacity = waiting ? DIMMED_OPACITY : 1.0;
    set_opacity(m_panel.cards, opacity);
    set_opacity(m_panel.total_chart, opacity);
    return !waiting;
}

void MonitorWindow::set_clusters(std::vector<CpuCluster> clusters) {
    m_clusters = std::move(clusters);
    rebuild_content();
    // As at a start without stored geometry: columns enough for the screen's height.
    GdkRectangle area{};
    if (m_window && !m_geometry->load(m_horizontal).valid &&
        display_info::usable_area(m_window, area))
        fit_columns_to_height(area.height);
    apply_columns(m_columns);
    update(m_snapshot);
}
