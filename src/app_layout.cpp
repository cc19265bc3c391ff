/*
 * Builds the widget tree of the monitor window and rearranges its core cards when the column count
 * or the orientation changes. build_layout creates the header, the total panel and one card per
 * CPU, and stores the section headers and cards in m_clusters_ui with a reference of their own.
 * Because of these references populate_core_grid can take the cards out of one container and put
 * them into another without losing them. replace_content tears the tree down in a fixed order,
 * destroy, release, build, and is needed when the container itself must change type. The widths
 * worked out here also decide whether a card shows its long or its short title.
 */
#include "app.h"

#include "look/i18n.h"
#include "ui/accessible.h"

#include <algorithm>
#include <cstdio>

namespace {

void add_class(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

GtkWidget* new_chart(int cpu_index, int color_index, gpointer app) {
    GtkWidget* chart = gtk_drawing_area_new();
    // The chart owns its ChartMeta: the destroy function set below deletes it when the chart goes,
    // so the draw handler can read it for as long as the chart exists.
    auto* meta = new ChartMeta{cpu_index, color_index};
    g_object_set_data_full(G_OBJECT(chart), "meta", meta,
                           [](gpointer data) { delete static_cast<ChartMeta*>(data); });
    g_signal_connect(chart, "draw", G_CALLBACK(App::draw_chart), app);
    return chart;
}

// A percentage that changes its text asks for a new layout of the whole window; this box
// settles it within itself while what it needs still fits the space it has.
void keep_resizes_inside(GtkWidget* box) {
    // GTK 3 marks the resize mode as deprecated, so the warning is silenced around this one call
    // and nowhere else.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(box), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// Removing a widget drops the reference its container held. The caller must hold another one, as
// m_clusters_ui does for headers and cards, or the widget is freed here. A widget without a parent
// is left as it is.
void remove_from_parent(GtkWidget* widget) {
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
}

// A grid lists its children last attached first, and a screen reader reads them in that
// list's order: attaching from the end lets it read them as the eye does.
struct Cell {
    GtkWidget* widget;
    int left;
    int top;
    // Counted in grid columns; attach_in_reading_order gives each cell a height of one row.
    int width;
};

void attach_in_reading_order(GtkGrid* grid, const std::vector<Cell>& cells) {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        gtk_grid_attach(grid, it->widget, it->left, it->top, it->width, 1);
}

} // namespace

// Expects m_clusters_ui to be empty and m_window to have no child, since it appends to the first
// and a GtkBin takes only one child. m_clusters, m_horizontal and m_num_columns must be set
// before, because they decide what is built. Nothing is shown here; that is left to the caller.
void App::build_layout() {
    GtkWidget* outer =
        gtk_box_new(m_horizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, 0);

    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    add_class(header, "header");
    m_cpu_label = gtk_label_new(m_sys_metrics->get_cpu_name().c_str());
    gtk_label_set_xalign(GTK_LABEL(m_cpu_label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(m_cpu_label), TRUE);
    add_class(m_cpu_label, "cpu-name");
    gtk_box_pack_start(GTK_BOX(header), m_cpu_label, FALSE, FALSE, 0);

    GtkWidget* info_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(info_row, TRUE);
    m_info_label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_info_label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(m_info_label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(m_info_label), PANGO_WRAP_WORD_CHAR);
    // One character of natural width lets the label wrap to whatever the box gives it.
    gtk_label_set_max_width_chars(GTK_LABEL(m_info_label), 1);
    add_class(m_info_label, "info-line");
    gtk_box_pack_start(GTK_BOX(info_row), m_info_label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(header), info_row, FALSE, FALSE, 0);

    // Side by side, the header goes inside the total panel, which keeps the fixed width TOTAL_W
    // while the cards take the rest. Stacked, the header stands above the panel and both use the
    // full width.
    if (m_horizontal) {
        m_total_panel = create_total_panel(header);
        gtk_widget_set_size_request(m_total_panel, TOTAL_W, -1);
        gtk_widget_set_hexpand(m_total_panel, FALSE);
        gtk_box_pack_start(GTK_BOX(outer), m_total_panel, FALSE, FALSE, 0);
    } else {
        gtk_box_pack_start(GTK_BOX(outer), header, FALSE, FALSE, 0);
        m_total_panel = create_total_panel(nullptr);
        gtk_box_pack_start(GTK_BOX(outer), m_total_panel, FALSE, FALSE, 0);
    }

    // This choice of container must agree with the test in relayout_cores and with the branches of
    // populate_core_grid, which cast m_core_grid to GtkBox or GtkGrid without asking. Only a
    // horizontal layout with a column count other than 1 gets the box.
    if (m_horizontal && m_num_columns != 1) {
        m_core_grid = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    } else {
        m_core_grid = gtk_grid_new();
        gtk_grid_set_column_homogeneous(GTK_GRID(m_core_grid), TRUE);
        gtk_grid_set_column_spacing(GTK_GRID(m_core_grid), 3);
        gtk_grid_set_row_spacing(GTK_GRID(m_core_grid), 2);
    }
    gtk_widget_set_margin_start(m_core_grid, OUTER_MARGIN);
    gtk_widget_set_margin_end(m_core_grid, OUTER_MARGIN);
    gtk_widget_set_margin_bottom(m_core_grid, 2);
    gtk_widget_set_vexpand(m_core_grid, TRUE);

    for (const CpuCluster& cluster : m_clusters) {
        // The reference holds until the next emplace_back, which may move the elements, so it is
        // not kept beyond this pass of the loop.
        ClusterUI& ui = m_clusters_ui.emplace_back();
        ui.section_hdr = create_section_header(cluster);
        // Turns the floating reference into one that m_clusters_ui owns. Without it the header
        // would be freed as soon as populate_core_grid takes it out of its container;
        // release_content gives it back.
        g_object_ref_sink(ui.section_hdr);
        ui.name_label = GTK_WIDGET(g_object_get_data(G_OBJECT(ui.section_hdr), "name_label"));
        for (int cpu : cluster.cpu_indices) {
            GtkWidget* card = create_core_card(cpu, cluster.color_index);
            g_object_ref_sink(card);
            CoreWidgets core;
            core.card = card;
            // The chart and the two labels are borrowed pointers left on the card by
            // create_core_card. They belong to the card's tree, so only the card itself is
            // referenced.
            core.chart = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "chart"));
            core.name_label = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "name_label"));
            core.pct_label = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "pct_label"));
            core.cpu_index = cpu;
            ui.cores.push_back(core);
        }
    }

    // Needs the complete m_clusters_ui, so it runs after the loop above has created all cards.
    populate_core_grid(m_num_columns);

    gtk_box_pack_start(GTK_BOX(outer), m_core_grid, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), outer);
}

// Gives back the references taken in build_layout and forgets the borrowed pointers. The labels,
// charts and panels were owned by the widget tree, so they are only set to null; the updating
// methods test several of them for null and then do nothing.
void App::release_content() {
    for (ClusterUI& cluster : m_clusters_ui) {
        if (cluster.section_hdr)
            g_object_unref(cluster.section_hdr);
        for (CoreWidgets& core : cluster.cores)
            g_object_unref(core.card);
    }
    m_clusters_ui.clear();
    m_cpu_label = nullptr;
    m_info_label = nullptr;
    m_right_info_label = nullptr;
    m_total_chart = nullptr;
    m_total_panel = nullptr;
    m_throttle_label = nullptr;
    m_core_grid = nullptr;
    m_gear_button = nullptr;
}

// Destroying comes first, while m_clusters_ui still keeps the cards allocated; release_content
// then drops those references and empties the list that build_layout fills again. The new content
// is still hidden on return, so callers show it themselves.
void App::replace_content() {
    if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(m_window)))
        gtk_widget_destroy(content);
    release_content();
    build_layout();
}

// A non-null header is packed at the top of the panel, as the horizontal layout wants it; the
// vertical layout passes null and places the header itself. Besides returning the panel, this sets
// m_gear_button, m_right_info_label, m_throttle_label and m_total_chart.
GtkWidget* App::create_total_panel(GtkWidget* header) {
    GtkWidget* panel = accessible::readout_new(GTK_ORIENTATION_VERTICAL, 3);
    accessible::set_name(panel, I18n::instance().tr("Total"));
    add_class(panel, "total-card");
    gtk_widget_set_hexpand(panel, TRUE);
    if (header)
        gtk_box_pack_start(GTK_BOX(panel), header, FALSE, FALSE, 0);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* gear = gtk_button_new_with_label("⚙");
    add_class(gear, "flat");
    add_class(gear, "gear-btn");
    gtk_button_set_relief(GTK_BUTTON(gear), GTK_RELIEF_NONE);
    name_gear(gear);
    g_signal_connect(gear, "clicked", G_CALLBACK(on_settings_clicked), this);
    m_gear_button = gear;
    gtk_box_pack_start(GTK_BOX(top), gear, FALSE, FALSE, 0);

    m_right_info_label = gtk_label_new("");
    gtk_label_set_use_markup(GTK_LABEL(m_right_info_label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_right_info_label), 0.0f);
    add_class(m_right_info_label, "info-line");
    gtk_box_pack_start(GTK_BOX(top), m_right_info_label, FALSE, FALSE, 4);

    m_throttle_label = gtk_label_new("");
    gtk_label_set_use_markup(GTK_LABEL(m_throttle_label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_throttle_label), 1.0f);
    add_class(m_throttle_label, "throttle-label");
    gtk_box_pack_end(GTK_BOX(top), m_throttle_label, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(panel), top, FALSE, FALSE, 0);

    // The total stands for no single CPU and no cluster colour, so both indices are -1.
    m_total_chart = new_chart(-1, -1, this);
    accessible::set_chart(panel, m_total_chart);
    gtk_widget_set_size_request(m_total_chart, -1, TOTAL_CHART_H);
    gtk_widget_set_hexpand(m_total_chart, TRUE);
    // TOTAL_CHART_H is the least height in both layouts. Only in the horizontal one does the chart
    // also grow to fill the panel, which there is as tall as the window's content.
    if (m_horizontal) {
        gtk_widget_set_vexpand(m_total_chart, TRUE);
        gtk_box_pack_start(GTK_BOX(panel), m_total_chart, TRUE, TRUE, 0);
    } else {
        gtk_box_pack_start(GTK_BOX(panel), m_total_chart, FALSE, FALSE, 0);
    }
    g_signal_connect(panel, "draw", G_CALLBACK(draw_only_chart), m_total_chart);
    return panel;
}

GtkWidget* App::create_section_header(const CpuCluster& cluster) {
    // Read as one heading: its colour bar and labels say nothing more.
    GtkWidget* box = accessible::box_new(GTK_ORIENTATION_HORIZONTAL, 5, ATK_ROLE_HEADING);
    add_class(box, "section-header");
    gtk_widget_set_hexpand(box, TRUE);

    GtkWidget* bar = gtk_drawing_area_new();
    gtk_widget_set_size_request(bar, 3, 14);
    // The index is packed into the pointer itself, so there is nothing to free with the bar.
    g_object_set_data(G_OBJECT(bar), "color_index", GINT_TO_POINTER(cluster.color_index));
    g_signal_connect(bar, "draw", G_CALLBACK(draw_color_bar), this);
    accessible::hide(bar);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

    const std::string title = section_title(cluster);
    GtkWidget* name_label = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(name_label), 0.0f);
    add_class(name_label, "group-name");
    accessible::hide(name_label);
    accessible::set_name(box, title);
    gtk_box_pack_start(GTK_BOX(box), name_label, FALSE, FALSE, 0);
    // build_layout reads the label back under this key, as the function can return only the box.
    g_object_set_data(G_OBJECT(box), "name_label", name_label);

    // A cluster with no known top clock gets no frequency label and no description. From 1000 MHz
    // on the text is in GHz: 4700 gives "4.700 GHz", while 800 gives "800 MHz".
    if (cluster.max_freq_mhz > 0) {
        char freq[32];
        if (cluster.max_freq_mhz >= 1000)
            std::snprintf(freq, sizeof freq, "%.3f GHz", cluster.max_freq_mhz / 1000.0);
        else
            std::snprintf(freq, sizeof freq, "%.0f MHz", cluster.max_freq_mhz);
        GtkWidget* freq_label = gtk_label_new(freq);
        gtk_label_set_xalign(GTK_LABEL(freq_label), 0.0f);
        add_class(freq_label, "group-freq");
        accessible::hide(freq_label);
        accessible::set_description(box, freq);
        gtk_box_pack_start(GTK_BOX(box), freq_label, FALSE, FALSE, 0);
    }
    return box;
}

void App::name_gear(GtkWidget* gear) {
    const char* settings = I18n::instance().tr("Settings");
    gtk_widget_set_tooltip_text(gear, settings);
    // Its label, a glyph, would be its name.
    atk_object_set_name(gtk_widget_get_accessible(gear), settings);
}

// Appends the number of CPUs, so a cluster of 8 ends in " (8)". snprintf cuts the whole at 95
// bytes, so a very long name can lose the count.
std::string App::section_title(const CpuCluster& cluster) {
    char name[96];
    std::snprintf(name, sizeof name, "%s (%d)", cluster.display_name().c_str(),
                  static_cast<int>(cluster.cpu_indices.size()));
    return name;
}

GtkWidget* App::create_core_card(int cpu_index, int color_index) {
    GtkWidget* card = accessible::readout_new(GTK_ORIENTATION_VERTICAL, 2);
    add_class(card, "core-card");
    gtk_widget_set_hexpand(card, TRUE);
    gtk_widget_set_vexpand(card, TRUE);
    // A screen reader user moves from card to card and hears each one's load.
    gtk_widget_set_can_focus(card, TRUE);
    // CPU indices start at 0 and titles at 1, so CPU 0 is shown as "Core 1". fit_core_labels
    // builds the same text again when it measures, and the two must stay alike.
    const std::string title = I18n::instance().trf("Core %d", cpu_index + 1);
    accessible::set_name(card, title);

    // The card's name and value say what its title and percentage show.
    GtkWidget* title_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    keep_resizes_inside(title_row);
    accessible::hide(title_row);
    GtkWidget* name_label = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(name_label), 0.0f);
    // Ellipsizing lets the name shrink below its full text, so in a narrow card the percentage at
    // the other end keeps its room.
    gtk_label_set_ellipsize(GTK_LABEL(name_label), PANGO_ELLIPSIZE_END);
    add_class(name_label, "core-label");
    gtk_box_pack_start(GTK_BOX(title_row), name_label, TRUE, TRUE, 0);
    GtkWidget* pct_label = gtk_label_new("0%");
    add_class(pct_label, "pct-label");
    gtk_box_pack_end(GTK_BOX(title_row), pct_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(card), title_row, FALSE, FALSE, 0);

    GtkWidget* chart = new_chart(cpu_index, color_index, this);
    accessible::set_chart(card, chart);
    // A minimum height of one pixel lets the cards shrink with the window; the expand flags below
    // give the chart whatever height is left.
    gtk_widget_set_size_request(chart, -1, 1);
    gtk_widget_set_hexpand(chart, TRUE);
    gtk_widget_set_vexpand(chart, TRUE);
    gtk_box_pack_start(GTK_BOX(card), chart, TRUE, TRUE, 0);
    g_signal_connect(card, "draw", G_CALLBACK(draw_only_chart), chart);

    // These three keys are how build_layout fills CoreWidgets; renaming one here means renaming it
    // there.
    g_object_set_data(G_OBJECT(card), "chart", chart);
    g_object_set_data(G_OBJECT(card), "name_label", name_label);
    g_object_set_data(G_OBJECT(card), "pct_label", pct_label);
    return card;
}

// Places all headers and cards anew for n columns, with anything below 1 taken as 1 for the grid
// arithmetic. It can run again and again on the same container, but m_core_grid must already be of
// the type that m_horizontal and m_num_columns call for.
void App::populate_core_grid(int n) {
    const int cols = std::max(n, 1);

    for (ClusterUI& ui : m_clusters_ui) {
        // Headers and cards leave their containers before the leftovers are destroyed, because
        // destroying a row box would also destroy the cards still inside it.
        remove_from_parent(ui.section_hdr);
        for (CoreWidgets& core : ui.cores)
            remove_from_parent(core.card);
    }
    // What is left are the row and filler boxes of an earlier placement.
    GList* leftovers = gtk_container_get_children(GTK_CONTAINER(m_core_grid));
    // The list is a copy made by GTK, so destroying children does not disturb the walk through it.
    for (GList* it = leftovers; it; it = it->next)
        gtk_widget_destroy(GTK_WIDGET(it->data));
    g_list_free(leftovers);

    if (!m_horizontal) {
        std::vector<Cell> cells;
        int row = 0;
        for (ClusterUI& ui : m_clusters_ui) {
            // The header spans all columns, and its cards follow from the next row on. With 4
            // columns, card 5 of a cluster lands in column 5 % 4 = 1, one row below the cluster's
            // first cards.
            cells.push_back({ui.section_hdr, 0, row, cols});
            row += 1;
            ui.grid_row = row;
            const int count = static_cast<int>(ui.cores.size());
            for (int j = 0; j < count; ++j)
                cells.push_back({ui.cores[j].card, j % cols, row + j / cols, 1});
            // Rounds up to whole rows: 6 cards in 4 columns take (6 + 3) / 4 = 2 rows, and the
            // next header goes below them.
            row += (count + cols - 1) / cols;
        }
        attach_in_reading_order(GTK_GRID(m_core_grid), cells);
    } else if (m_num_columns == 1) {
        std::vector<Cell> cells;
        int col = 0;
        for (ClusterUI& ui : m_clusters_ui) {
            const int count = static_cast<int>(ui.cores.size());
            // An empty cluster would ask for a header zero columns wide, which GtkGrid refuses.
            if (count < 1)
                continue;
            // The clusters stand side by side, each header above its own cards. After a cluster of
            // 8, the next header starts at column 8, and its cards lie in row 1 below it.
            cells.push_back({ui.section_hdr, col, 0, count});
            ui.grid_row = 1;
            for (int j = 0; j < count; ++j)
                cells.push_back({ui.cores[j].card, col + j, 1, 1});
            col += count;
        }
        attach_in_reading_order(GTK_GRID(m_core_grid), cells);
    } else {
        GtkBox* box = GTK_BOX(m_core_grid);
        // Counts the children packed so far, so that grid_row becomes the position of the
        // cluster's first row box. A first cluster with two rows fills positions 0 to 2, and the
        // second cluster's grid_row is 4.
        int p = 0;
        for (ClusterUI& ui : m_clusters_ui) {
            gtk_box_pack_start(box, ui.section_hdr, FALSE, FALSE, 0);
            p += 1;
            ui.grid_row = p;
            const int count = static_cast<int>(ui.cores.size());
            // With n of 0 or less a cluster keeps all its cards in one row. An empty cluster then
            // makes per_row 0, but the loop below does not run for it, so the step of 0 does no
            // harm.
            const int per_row = n <= 1 ? count : cols;
            for (int i = 0; i < count; i += per_row) {
                GtkWidget* row_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
                gtk_box_set_homogeneous(GTK_BOX(row_box), TRUE);
                // The last row may be short: 6 cards at 4 per row leave end - i = 2 cards and
                // therefore 2 fillers.
                const int end = std::min(i + per_row, count);
                for (int j = i; j < end; ++j)
                    gtk_box_pack_start(GTK_BOX(row_box), ui.cores[j].card, TRUE, TRUE, 0);
                // Fillers keep the cards of a short last row as wide as in full rows.
                for (int j = end - i; j < per_row; ++j)
                    gtk_box_pack_start(GTK_BOX(row_box), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0),
                                       TRUE, TRUE, 0);
                gtk_box_pack_start(box, row_box, TRUE, TRUE, 0);
                p += 1;
            }
        }
    }
}

// m_num_columns is set first because build_layout, populate_core_grid and the size calculations
// below read it.
void App::relayout_cores(int new_cols) {
    m_num_columns = new_cols;
    // The horizontal layout keeps one column in a grid and more in a box of rows; between
    // the two only new content has the right container.
    if (GTK_IS_GRID(m_core_grid) == (m_horizontal && new_cols != 1)) {
        replace_content();
        gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
        // Zero matches no real width, so the next size allocation fits the titles and the info
        // line of the new widgets even if the window kept its size.
        m_last_window_w = 0;
        m_last_window_h = 0;
        update();
    } else {
        populate_core_grid(new_cols);
        gtk_widget_show_all(m_core_grid);
    }

    int width = 0;
    int height = 0;
    // The horizontal layout takes both sizes from the new arrangement. The vertical one keeps the
    // height the window has now and changes only the width.
    if (m_horizontal) {
        default_horizontal_size(width, height);
    } else {
        gtk_window_get_size(GTK_WINDOW(m_window), nullptr, &height);
        width = cards_width_for(new_cols);
    }
    gtk_window_resize(GTK_WINDOW(m_window), width, height);
    // The resize takes effect later, so the titles are fitted to the width asked for;
    // on_win_size_alloc corrects them if the window ends up with another.
    fit_core_labels(width);

    save_window_geometry();
}

// Chooses between "Core 12" and "12" for each card, from the width one card gets in a window
// window_w pixels wide.
void App::fit_core_labels(int window_w) {
    const int cols = std::max(m_num_columns, 1);
    int per_row = cols;
    int usable = window_w;
    if (m_horizontal) {
        usable = window_w - TOTAL_W;
        // In this layout all cards of all clusters share one row, so the width is divided by their
        // total number instead of the column count.
        if (m_num_columns == 1) {
            per_row = 0;
            for (const ClusterUI& ui : m_clusters_ui)
                per_row += static_cast<int>(ui.cores.size());
            if (per_row < 1)
                return;
        }
    }
    // The gaps of 3 match the spacing given to the grid and the row boxes. In a vertical window
    // 240 wide with 4 columns, each card gets (240 - 12 - 9) / 4 = 54 pixels.
    const int avail = (usable - 12 - 3 * (per_row - 1)) / per_row;
    if (avail <= 0)
        return;

    for (ClusterUI& ui : m_clusters_ui) {
        for (CoreWidgets& core : ui.cores) {
            if (!core.name_label || !core.pct_label)
                continue;
            const std::string long_title = I18n::instance().trf("Core %d", core.cpu_index + 1);
            // Measures the long title and "100%", not the texts now shown, so the choice depends
            // on the width and the font and does not flip as the load changes.
            const int needed =
                text_width(core.name_label, long_title) + text_width(core.pct_label, "100%") + 10;
            const bool shorten = avail < needed;
            // short_label remembers which form is shown, so a card whose choice stands is not laid
            // out again.
            if (shorten == core.short_label)
                continue;
            core.short_label = shorten;
            const std::string title = shorten ? std::to_string(core.cpu_index + 1) : long_title;
            gtk_label_set_text(GTK_LABEL(core.name_label), title.c_str());
        }
    }
}

// The layout takes the font and style of the given widget, so the result in pixels is right only
// for text shown in a widget styled the same way.
int App::text_width(GtkWidget* styled_like, const std::string& text) {
    PangoLayout* layout = gtk_widget_create_pango_layout(styled_like, text.c_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

int App::cards_width(int window_w) const {
    return window_w - 2 * OUTER_MARGIN - (m_horizontal ? TOTAL_W : 0);
}

// Changing label texts here can lead to another allocation. The comparison with the last width
// ends that cycle, since a second allocation of the same width changes nothing.
void App::on_win_size_alloc(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    App* app = static_cast<App*>(data);
    if (allocation->width != app->m_last_window_w) {
        app->m_last_window_w = allocation->width;
        app->fit_core_labels(allocation->width);
        app->update_info_line();
    }
    if (allocation->height != app->m_last_window_h)
        app->m_last_window_h = allocation->height;
}
