#include "ui/monitor/monitor_window.h"

#include "store/geometry_store.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/placement/display.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_way.h"

#include <algorithm>

// The window sized and laid out for its content: a new layout, column count or set of
// clusters, and what the first start chooses.

void MonitorWindow::rebuild_content() {
    if (!m_window)
        return;
    if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(m_window)))
        gtk_widget_destroy(content);
    release_content();
    build_content();
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
    m_last_window_w = 0;
}

void MonitorWindow::set_clusters(std::vector<CpuCluster> clusters) {
    m_grid.set_clusters(std::move(clusters));
    rebuild_content();
    // As at a start without stored geometry: columns enough for the screen's height.
    GdkRectangle area{};
    if (m_window && !m_geometry->load(horizontal()).valid &&
        display_info::usable_area(m_window, area))
        fit_columns_to_height(area.height);
    apply_columns(columns());
    update(m_snapshot);
}

void MonitorWindow::apply_columns(int new_cols) {
    m_grid.set_columns(new_cols);
    // The horizontal layout keeps one column in a grid and more in a box of rows; between
    // the two only new content has the right container.
    if (GTK_IS_GRID(panel().cards) == (horizontal() && new_cols != 1)) {
        rebuild_content();
        update();
    } else {
        m_grid.place_cards(new_cols);
        gtk_widget_show_all(panel().cards);
    }

    int width = 0;
    int height = 0;
    if (horizontal()) {
        const placement::Size size = placement::default_horizontal_size(clusters(), new_cols);
        width = size.width;
        height = size.height;
    } else {
        gtk_window_get_size(GTK_WINDOW(m_window), nullptr, &height);
        width = placement::cards_width_for(new_cols);
    }
    m_way.resize(m_window, width, height);
    m_grid.fit_card_titles(width);

    save_geometry();
}

void MonitorWindow::on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<MonitorWindow*>(data);
    // After the window's own handler, which has placed every child by now.
    self->m_laid_out_direction = gtk_widget_get_direction(self->m_window);
    if (allocation->width != self->m_last_window_w) {
        self->m_last_window_w = allocation->width;
        self->m_grid.fit_card_titles(allocation->width);
        self->update_info_line();
    }
}

void MonitorWindow::fit_columns_to_height(int limit) {
    if (horizontal() || !panel().cards)
        return;
    for (int n = std::max(columns(), 1);; ++n) {
        if (n != columns()) {
            m_grid.set_columns(n);
            m_grid.place_cards(n);
            gtk_widget_show_all(panel().cards);
        }
        int w = placement::cards_width_for(n);
        int h = 0;
        placement::real_window_size(m_window, w, h, nullptr);
        if (h <= limit || n >= layout::MAX_COLUMNS)
            return;
    }
}

first_layout::Choice MonitorWindow::choose_first_layout(const GdkRectangle& room) {
    std::vector<int> sizes;
    for (const Section& section : sections())
        sizes.push_back(static_cast<int>(section.cards.size()));
    const first_layout::Choice choice =
        first_layout::choose(sizes, first_layout_measures(), room.width, room.height);
    if (choice.columns != columns()) {
        m_grid.set_columns(choice.columns);
        m_grid.place_cards(choice.columns);
        gtk_widget_show_all(panel().cards);
    }
    return choice;
}

first_layout::Measures MonitorWindow::first_layout_measures() const {
    return m_grid.first_layout_measures(m_window ? gtk_bin_get_child(GTK_BIN(m_window)) : nullptr);
}

void MonitorWindow::retranslate() {
    if (m_window)
        gtk_widget_set_direction(m_window, gtk_widget_get_default_direction());
    m_grid.retranslate();
    // The new titles may be too long for the cards again.
    if (m_window)
        m_grid.fit_card_titles(gtk_widget_get_allocated_width(m_window));
    update();
}
