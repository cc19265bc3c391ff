/*
 * Builds the panel of the total and the cards of the CPUs, grouped in sections by cluster, and
 * arranges it upright or lying. set_layout() comes first, since build() picks the containers by
 * it; build() creates the widgets and place_cards() arranges them, again whenever the number of
 * columns changes. That works because m_sections holds a reference of its own to every header and
 * card until release(). fit_card_titles() and first_layout_measures() work from requested and
 * measured sizes, not from what is on screen.
 */
#include "ui/monitor/card_grid.h"

#include "look/cluster_name.h"
#include "look/i18n.h"
#include "look/text_scale.h"
#include "ui/accessible.h"
#include "ui/monitor/chart_holder.h"
#include "ui/monitor/frame_painter.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/percent_readout.h"
#include "ui/monitor/readout_format.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

void add_class(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

// Tooltip and accessible name of the gear, in the language in effect.
void name_gear(GtkWidget* gear, const I18n& i18n) {
    const char* settings = i18n.tr("Settings");
    gtk_widget_set_tooltip_text(gear, settings);
    // Its label, a glyph, would be its name.
    atk_object_set_name(gtk_widget_get_accessible(gear), settings);
}

// A label of a section's heading, which the heading's accessible name or description tells.
GtkWidget* pack_heading_label(GtkWidget* heading, const std::string& text, const char* style) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    add_class(label, style);
    accessible::hide(label);
    gtk_box_pack_start(GTK_BOX(heading), label, FALSE, FALSE, 0);
    return label;
}

// A percentage that changes its text asks for a new layout of the whole window; this box
// settles it within itself while what it needs still fits the space it has.
void keep_resizes_inside(GtkWidget* box) {
    // GTK 3 marks resize modes as deprecated, hence the warnings silenced around this one call.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(box), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// Taking a widget out drops its parent's reference, which destroys it unless somebody else holds
// one. The headers and cards outlive this through the references build() took.
void remove_from_parent(GtkWidget* widget) {
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
}

// A grid lists its children last attached first, and a screen reader reads them in that
// list's order: attaching from the end lets it read them as the eye does.
struct Cell {
    // The place is in grid columns and rows, and the width is a number of columns; the height is
    // one row for all.
    GtkWidget* widget;
    int left;
    int top;
    int width;
};

// The caller lists the cells in reading order: header, first card, second card. They are attached
// as second card, first card, header.
void attach_in_reading_order(GtkGrid* grid, const std::vector<Cell>& cells) {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        gtk_grid_attach(grid, it->widget, it->left, it->top, it->width, 1);
}

// A widget's margin, border and padding across: what it is wider than its content.
int frame_width(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder margin{};
    GtkBorder border{};
    GtkBorder padding{};
    gtk_style_context_get_margin(style, state, &margin);
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_padding(style, state, &padding);
    return margin.left + margin.right + border.left + border.right + padding.left + padding.right +
           gtk_widget_get_margin_start(widget) + gtk_widget_get_margin_end(widget);
}

} // namespace

CardGrid::CardGrid(FramePainter& painter, const I18n& i18n, std::vector<CpuCluster> clusters,
                   std::function<void()> gear_pressed)
    : m_painter(painter), m_i18n(i18n), m_clusters(std::move(clusters)),
      m_gear_pressed(std::move(gear_pressed)) {}

CardGrid::~CardGrid() {
    release();
}

// Changes nothing on screen. The orientation and the type of the cards' container are settled in
// build(), so a change of orientation needs a new build, while another number of columns may do
// with place_cards().
void CardGrid::set_layout(bool horizontal, int columns) {
    m_horizontal = horizontal;
    m_columns = columns;
}

void CardGrid::build_host_label(GtkWidget* header, const std::string& host) {
    if (host.empty())
        return;
    m_panel.host = gtk_label_new(host.c_str());
    gtk_label_set_xalign(GTK_LABEL(m_panel.host), 0.0f);
    // One line cut to the window's width: the user typed the name, and a wrapped one costs
    // a layout per line that grows with its square. The title carries the whole name.
    gtk_label_set_ellipsize(GTK_LABEL(m_panel.host), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(m_panel.host), 1);
    add_class(m_panel.host, "cpu-name");
    gtk_box_pack_start(GTK_BOX(header), m_panel.host, FALSE, FALSE, 0);
}

// Upright, the header, the total and the cards are stacked. Lying, the header moves into the
// total's panel, which stands at the side, and the cards take the rest.
void CardGrid::build(GtkWidget* container, const std::string& host, const std::string& cpu_name) {
    GtkWidget* outer =
        gtk_box_new(m_horizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, 0);

    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    add_class(header, "header");
    build_host_label(header, host);
    m_panel.cpu_name = gtk_label_new(cpu_name.c_str());
    gtk_label_set_xalign(GTK_LABEL(m_panel.cpu_name), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(m_panel.cpu_name), TRUE);
    add_class(m_panel.cpu_name, "cpu-name");
    gtk_box_pack_start(GTK_BOX(header), m_panel.cpu_name, FALSE, FALSE, 0);

    GtkWidget* info_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_hexpand(info_row, TRUE);
    m_panel.info_line = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_panel.info_line), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(m_panel.info_line), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(m_panel.info_line), PANGO_WRAP_WORD_CHAR);
    // One character of natural width lets the label wrap to whatever the box gives it.
    gtk_label_set_max_width_chars(GTK_LABEL(m_panel.info_line), 1);
    add_class(m_panel.info_line, "info-line");
    gtk_box_pack_start(GTK_BOX(info_row), m_panel.info_line, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(header), info_row, FALSE, FALSE, 0);

    if (m_horizontal) {
        m_panel.total = create_total_panel(header);
        gtk_widget_set_size_request(m_panel.total, text_scale::scaled(layout::TOTAL_W), -1);
        // create_total_panel() lets the panel expand. Turned off again here, so that spare width
        // goes to the cards.
        gtk_widget_set_hexpand(m_panel.total, FALSE);
        gtk_box_pack_start(GTK_BOX(outer), m_panel.total, FALSE, FALSE, 0);
    } else {
        gtk_box_pack_start(GTK_BOX(outer), header, FALSE, FALSE, 0);
        m_panel.total = create_total_panel(nullptr);
        gtk_box_pack_start(GTK_BOX(outer), m_panel.total, FALSE, FALSE, 0);
    }

    // A lying layout has a box of rows, except with one column, which means a single row and uses
    // the grid. place_cards() makes the same choice from the same fields and casts accordingly, so
    // a lying layout that goes to or from one column needs a new build().
    if (m_horizontal && m_columns != 1) {
        m_panel.cards = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    } else {
        m_panel.cards = gtk_grid_new();
        gtk_grid_set_column_homogeneous(GTK_GRID(m_panel.cards), TRUE);
        gtk_grid_set_column_spacing(GTK_GRID(m_panel.cards), layout::COLUMN_GAP);
        gtk_grid_set_row_spacing(GTK_GRID(m_panel.cards), layout::ROW_GAP);
    }
    gtk_widget_set_margin_start(m_panel.cards, layout::OUTER_MARGIN);
    gtk_widget_set_margin_end(m_panel.cards, layout::OUTER_MARGIN);
    gtk_widget_set_margin_bottom(m_panel.cards, 2);
    gtk_widget_set_vexpand(m_panel.cards, TRUE);

    for (const CpuCluster& cluster : m_clusters) {
        // The reference is good until the next emplace_back(), so it is not kept beyond this round
        // of the loop.
        Section& section = m_sections.emplace_back();
        section.header = create_section_header(cluster);
        // A new widget's reference is floating and would pass to the first container. Sinking it
        // makes it ours, so the widget survives being moved between containers; release() gives it
        // back.
        g_object_ref_sink(section.header);
        section.title = GTK_WIDGET(g_object_get_data(G_OBJECT(section.header), "name_label"));
        for (int cpu : cluster.cpu_indices) {
            GtkWidget* card = create_card(cpu, cluster.color_index);
            g_object_ref_sink(card);
            Card entry;
            entry.card = card;
            // The parts are found under the keys create_card() stored them with. These pointers
            // are borrowed and valid as long as the card is.
            entry.chart = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "chart"));
            entry.title = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "name_label"));
            entry.percent = GTK_WIDGET(g_object_get_data(G_OBJECT(card), "pct_label"));
            entry.cpu_index = cpu;
            section.cards.push_back(entry);
        }
    }

    // Needs both the container and the finished sections, so it comes after them.
    place_cards(m_columns);

    gtk_box_pack_start(GTK_BOX(outer), m_panel.cards, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(container), outer);
}

// Gives up the references build() took. Widgets still in a container live on until that lets go of
// them. The lists are emptied, so a second call, such as the destructor's, finds nothing to
// release.
void CardGrid::release() {
    for (Section& section : m_sections) {
        if (section.header)
            g_object_unref(section.header);
        for (Card& card : section.cards)
            g_object_unref(card.card);
    }
    m_sections.clear();
    // These widgets belong to their containers; the pointers are just forgotten.
    m_panel = Panel{};
}

// `header` is given in the lying layout alone, where it goes on top of the panel; upright it is
// null and packed by build().
GtkWidget* CardGrid::create_total_panel(GtkWidget* header) {
    GtkWidget* panel = accessible::readout_new(GTK_ORIENTATION_VERTICAL, 3);
    accessible::set_name(panel, m_i18n.tr("Total"));
    add_class(panel, "total-card");
    gtk_widget_set_hexpand(panel, TRUE);
    if (header)
        gtk_box_pack_start(GTK_BOX(panel), header, FALSE, FALSE, 0);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* gear = gtk_button_new_with_label("⚙");
    add_class(gear, "flat");
    add_class(gear, "gear-btn");
    gtk_button_set_relief(GTK_BUTTON(gear), GTK_RELIEF_NONE);
    name_gear(gear, m_i18n);
    // The button keeps a bare pointer to this object, so the grid must live as long as the gear
    // can be pressed.
    g_signal_connect(gear, "clicked", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<CardGrid*>(data);
                         if (self->m_gear_pressed)
                             self->m_gear_pressed();
                     }),
                     this);
    m_panel.gear = gear;
    gtk_box_pack_start(GTK_BOX(top), gear, FALSE, FALSE, 0);

    m_panel.temperature_power = gtk_label_new("");
    gtk_label_set_use_markup(GTK_LABEL(m_panel.temperature_power), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_panel.temperature_power), 0.0f);
    add_class(m_panel.temperature_power, "info-line");
    gtk_box_pack_start(GTK_BOX(top), m_panel.temperature_power, FALSE, FALSE, 4);

    m_panel.throttle = gtk_label_new("");
    gtk_label_set_use_markup(GTK_LABEL(m_panel.throttle), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_panel.throttle), 1.0f);
    add_class(m_panel.throttle, "throttle-label");
    // Packed from the far end, so it stays at the edge however long the temperature text gets.
    gtk_box_pack_end(GTK_BOX(top), m_panel.throttle, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(panel), top, FALSE, FALSE, 0);

    m_panel.total_chart = m_painter.new_chart(-1, -1);
    accessible::set_chart(panel, m_panel.total_chart);
    // The width is left open; the height grows with the text size.
    gtk_widget_set_size_request(m_panel.total_chart, -1, text_scale::scaled(layout::TOTAL_CHART_H));
    gtk_widget_set_hexpand(m_panel.total_chart, TRUE);
    // Lying, the chart fills the height left in the panel. Upright, it keeps the height requested
    // above, so that spare height goes to the cards.
    if (m_horizontal) {
        gtk_widget_set_vexpand(m_panel.total_chart, TRUE);
        gtk_box_pack_start(GTK_BOX(panel), m_panel.total_chart, TRUE, TRUE, 0);
    } else {
        gtk_box_pack_start(GTK_BOX(panel), m_panel.total_chart, FALSE, FALSE, 0);
    }
    g_signal_connect(panel, "draw", G_CALLBACK(draw_only_chart), m_panel.total_chart);
    return panel;
}

GtkWidget* CardGrid::create_section_header(const CpuCluster& cluster) {
    // Read as one heading: its colour bar and labels say nothing more.
    GtkWidget* box = accessible::box_new(GTK_ORIENTATION_HORIZONTAL, 5, ATK_ROLE_HEADING);
    add_class(box, "section-header");
    gtk_widget_set_hexpand(box, TRUE);

    GtkWidget* bar = gtk_drawing_area_new();
    gtk_widget_set_size_request(bar, 3, 14);
    m_painter.paint_colour_bar(bar, cluster.color_index);
    accessible::hide(bar);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

    const std::string title = section_title(cluster, m_i18n);
    GtkWidget* name_label = pack_heading_label(box, title, "group-name");
    accessible::set_name(box, title);
    // Lets build() find the label again, so that retranslate() can change its text.
    g_object_set_data(G_OBJECT(box), "name_label", name_label);

    // A cluster without a known clock gets neither the label nor a description.
    if (cluster.max_freq_mhz > 0) {
        const std::string freq = readout_format::clock_text(cluster.max_freq_mhz);
        pack_heading_label(box, freq, "group-freq");
        accessible::set_description(box, freq);
    }
    return box;
}

// A cluster of 8 CPUs gives its name followed by "(8)". The buffer holds at most 95 bytes of text.
std::string CardGrid::section_title(const CpuCluster& cluster, const I18n& i18n) {
    char name[96];
    std::snprintf(name, sizeof name, "%s (%d)", cluster_name(cluster, i18n).c_str(),
                  static_cast<int>(cluster.cpu_indices.size()));
    return name;
}

// Returns a card whose reference is still floating, for build() to take. Its chart and two labels
// are handed over as data on the card.
GtkWidget* CardGrid::create_card(int cpu_index, int color_index) {
    GtkWidget* card = accessible::readout_new(GTK_ORIENTATION_VERTICAL, 2);
    add_class(card, "core-card");
    gtk_widget_set_hexpand(card, TRUE);
    gtk_widget_set_vexpand(card, TRUE);
    // A screen reader user moves from card to card and hears each one's load.
    gtk_widget_set_can_focus(card, TRUE);
    // CPUs are numbered from 0 and shown from 1: CPU 0 is "Core 1".
    const std::string title = m_i18n.trf("Core %d", cpu_index + 1);
    accessible::set_name(card, title);

    // The card's name and value say what its title and percentage show.
    // The title gives way before the gap does, and the card's minimum holds the widest
    // percentage, so the window cannot be made narrow enough to run the two together.
    GtkWidget* title_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, layout::TITLE_GAP);
    keep_resizes_inside(title_row);
    accessible::hide(title_row);
    GtkWidget* name_label = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(name_label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(name_label), PANGO_ELLIPSIZE_END);
    add_class(name_label, "core-label");
    // The name takes the space the percentage leaves, which keeps the percentage at the card's far
    // edge.
    gtk_box_pack_start(GTK_BOX(title_row), name_label, TRUE, TRUE, 0);
    GtkWidget* pct_label = percent_readout::create(m_painter.percent_texts(), "0%");
    add_class(pct_label, "pct-label");
    gtk_box_pack_end(GTK_BOX(title_row), pct_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(card), title_row, FALSE, FALSE, 0);

    GtkWidget* chart = m_painter.new_chart(cpu_index, color_index);
    accessible::set_chart(card, chart);
    // One pixel is just the least height. The chart gets its real height by expanding, so the
    // cards can shrink with the window.
    gtk_widget_set_size_request(chart, -1, 1);
    gtk_widget_set_hexpand(chart, TRUE);
    gtk_widget_set_vexpand(chart, TRUE);
    gtk_box_pack_start(GTK_BOX(card), chart, TRUE, TRUE, 0);
    g_signal_connect(card, "draw", G_CALLBACK(draw_only_chart), chart);
    m_painter.follow_card_look(card);

    g_object_set_data(G_OBJECT(card), "chart", chart);
    g_object_set_data(G_OBJECT(card), "name_label", name_label);
    g_object_set_data(G_OBJECT(card), "pct_label", pct_label);
    return card;
}

// Arranges the existing headers and cards anew, with `n` columns, and creates nothing but row and
// filler boxes. There are three arrangements: an upright grid, one lying row, and lying rows in
// boxes. In each, grid_row of a section ends up as the position of its first row of cards.
void CardGrid::place_cards(int n) {
    // Used as a divisor below, so a count of 0 or less is taken as 1.
    const int cols = std::max(n, 1);

    // Has to come before the boxes are destroyed: destroying a row box also destroys the cards
    // still in it.
    for (Section& section : m_sections) {
        remove_from_parent(section.header);
        for (Card& card : section.cards)
            remove_from_parent(card.card);
    }
    // What is left are the row and filler boxes of an earlier placement.
    GList* leftovers = gtk_container_get_children(GTK_CONTAINER(m_panel.cards));
    for (GList* it = leftovers; it; it = it->next)
        gtk_widget_destroy(GTK_WIDGET(it->data));
    // The list is ours to free; the widgets in it were not.
    g_list_free(leftovers);

    if (!m_horizontal) {
        std::vector<Cell> cells;
        // The next free grid row. With 4 columns and sections of 6 and 4 cards, the first header
        // is in row 0 and its cards in rows 1 and 2; the second header follows in row 3 and its
        // cards in row 4.
        int row = 0;
        for (Section& section : m_sections) {
            cells.push_back({section.header, 0, row, cols});
            row += 1;
            section.grid_row = row;
            const int count = static_cast<int>(section.cards.size());
            // Fills row by row: the sixth card, j = 5, of 4 columns is in column 1 of the
            // section's second row.
            for (int j = 0; j < count; ++j)
                cells.push_back({section.cards[j].card, j % cols, row + j / cols, 1});
            // Rounds up, so a last row that is not full counts as a row: (6 + 3) / 4 = 2. A
            // section without cards adds none.
            row += (count + cols - 1) / cols;
        }
        attach_in_reading_order(GTK_GRID(m_panel.cards), cells);
    } else if (m_columns == 1) {
        std::vector<Cell> cells;
        // All cards stand in grid row 1 with their headers above them. Sections of 6 and 4 cards
        // start in columns 0 and 6, and their headers span 6 and 4 columns.
        int col = 0;
        for (Section& section : m_sections) {
            const int count = static_cast<int>(section.cards.size());
            // A header cannot span zero columns, so a section without cards is left out.
            if (count < 1)
                continue;
            cells.push_back({section.header, col, 0, count});
            section.grid_row = 1;
            for (int j = 0; j < count; ++j)
                cells.push_back({section.cards[j].card, col + j, 1, 1});
            col += count;
        }
        attach_in_reading_order(GTK_GRID(m_panel.cards), cells);
    } else {
        GtkBox* box = GTK_BOX(m_panel.cards);
        // Counts the children of the box, headers and rows alike. With 4 cards a row, a section of
        // 6 takes positions 0 to 2, so the next section's header is at 3 and its first row at 4.
        int p = 0;
        for (Section& section : m_sections) {
            gtk_box_pack_start(box, section.header, FALSE, FALSE, 0);
            p += 1;
            section.grid_row = p;
            const int count = static_cast<int>(section.cards.size());
            // With no column count the whole section goes in one row. For a section without cards
            // this is 0, but then the loop below does not run.
            const int per_row = n <= 1 ? count : cols;
            for (int i = 0; i < count; i += per_row) {
                GtkWidget* row_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, layout::COLUMN_GAP);
                gtk_box_set_homogeneous(GTK_BOX(row_box), TRUE);
                // Of 6 cards with 4 a row, the second row has i = 4 and end = 6: two cards, and
                // two fillers after them.
                const int end = std::min(i + per_row, count);
                for (int j = i; j < end; ++j)
                    gtk_box_pack_start(GTK_BOX(row_box), section.cards[j].card, TRUE, TRUE, 0);
                // Fillers keep the cards of a short last row as wide as in full rows.
                for (int j = end - i; j < per_row; ++j)
                    gtk_box_pack_start(GTK_BOX(row_box), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0),
                                       TRUE, TRUE, 0);
                // The rows expand and the headers do not, so the rows share the spare height.
                gtk_box_pack_start(box, row_box, TRUE, TRUE, 0);
                p += 1;
            }
        }
    }
}

// Chooses between "Core 5" and "5" for each card by the width it would have in a window `window_w`
// wide. It calculates that width instead of asking the card, so it does not depend on a layout
// having been done.
void CardGrid::fit_card_titles(int window_w) {
    const int cols = std::max(m_columns, 1);
    int per_row = cols;
    int usable = window_w;
    if (m_horizontal) {
        usable = window_w - text_scale::scaled(layout::TOTAL_W);
        // In the single row the cards of all sections stand side by side, so they are counted.
        // Without any there is nothing to fit, and zero must not reach the division.
        if (m_columns == 1) {
            per_row = 0;
            for (const Section& section : m_sections)
                per_row += static_cast<int>(section.cards.size());
            if (per_row < 1)
                return;
        }
    }
    // Takes off the two outer margins and the gaps between the cards, one fewer than the cards,
    // and shares out the rest. If the margins were 6 and the gaps 4, four cards in 400 pixels
    // would get (400 - 12 - 12) / 4 = 94 each.
    const int avail =
        (usable - 2 * layout::OUTER_MARGIN - layout::COLUMN_GAP * (per_row - 1)) / per_row;
    if (avail <= 0)
        return;

    for (Section& section : m_sections) {
        for (Card& card : section.cards) {
            if (!card.title || !card.percent)
                continue;
            const std::string long_title = m_i18n.trf("Core %d", card.cpu_index + 1);
            // Measures with "100%" instead of the present percentage, so that a title does not
            // switch back and forth with the load.
            const int needed = text_width(card.title, long_title) + layout::TITLE_GAP +
                               text_width(card.percent, "100%") + 10;
            const bool shorten = avail < needed;
            // Setting a label's text asks for a new layout, so titles that already have the right
            // form are left alone.
            if (shorten == card.short_title)
                continue;
            card.short_title = shorten;
            // Only the visible label is shortened; the card's accessible name stays as it was set.
            const std::string title = shorten ? std::to_string(card.cpu_index + 1) : long_title;
            gtk_label_set_text(GTK_LABEL(card.title), title.c_str());
        }
    }
}

// Gives the width in pixels that `text` would take in the font of `styled_like`, without touching
// that widget's own text.
int CardGrid::text_width(GtkWidget* styled_like, const std::string& text) {
    PangoLayout* pango_layout = gtk_widget_create_pango_layout(styled_like, text.c_str());
    int width = 0;
    pango_layout_get_pixel_size(pango_layout, &width, nullptr);
    g_object_unref(pango_layout);
    return width;
}

// The width inside the outer margins, less the total's panel when that stands at the side. The
// gaps between the cards are still part of it.
int CardGrid::cards_width(int window_w) const {
    return window_w - 2 * layout::OUTER_MARGIN -
           (m_horizontal ? text_scale::scaled(layout::TOTAL_W) : 0);
}

// Measures what the content asks for, split into the shares of headers, cards and panels. Without
// content, or lying, just the text scale is filled in and the rest keeps its defaults.
first_layout::Measures CardGrid::first_layout_measures(GtkWidget* content) const {
    first_layout::Measures m;
    m.text_scale = text_scale::current();
    if (!content || m_horizontal)
        return m;
    gtk_widget_get_preferred_width(content, &m.min_window_w, nullptr);
    int content_h = 0;
    // The header's labels wrap, so the height depends on the width; it is asked for at the same
    // least width that is returned.
    gtk_widget_get_preferred_height_for_width(content, m.min_window_w, &content_h, nullptr);

    const int cols = std::max(m_columns, 1);
    int rows = 0;
    int chart_min = 0;
    for (const Section& section : m_sections) {
        int header_h = 0;
        gtk_widget_get_preferred_height(section.header, &header_h, nullptr);
        // The highest header stands for all of them, as the sum below multiplies it by the number
        // of sections.
        m.section_h = std::max(m.section_h, header_h);
        for (const Card& card : section.cards) {
            int card_w = 0;
            gtk_widget_get_preferred_width(card.card, &card_w, nullptr);
            m.card_min_w = std::max(m.card_min_w, card_w);
            int card_h = 0;
            int chart_h = 0;
            gtk_widget_get_preferred_height(card.card, &card_h, nullptr);
            gtk_widget_get_preferred_height(card.chart, &chart_h, nullptr);
            // The card without its chart: a card asking for 40 with a chart asking for 1 counts as
            // 39. The chart's share is kept apart and added back in the sum below.
            m.card_h = std::max(m.card_h, card_h - chart_h);
            chart_min = std::max(chart_min, chart_h);
        }
        // Rounded up as in place_cards(), so 6 cards in 4 columns are 2 rows.
        rows += (static_cast<int>(section.cards.size()) + cols - 1) / cols;
        if (!section.cards.empty())
            m.card_frame_w = frame_width(section.cards.front().card);
    }
    // What the grid's rows take of the content's height; the rest is the panels'.
    const int sections = static_cast<int>(m_sections.size());
    // Every header and every row of cards is one grid row, with a gap between neighbours: 2
    // sections with 3 rows of cards make 5 grid rows and 4 gaps. The maximum keeps an empty grid
    // from counting a negative gap.
    const int grid_h = sections * m.section_h + rows * (m.card_h + chart_min) +
                       std::max(sections + rows - 1, 0) * layout::ROW_GAP;
    m.panel_h = content_h - grid_h;
    return m;
}

// Renames the widgets in place, so nothing is rebuilt and the arrangement stays.
void CardGrid::retranslate() {
    const I18n& i18n = m_i18n;
    if (m_panel.gear)
        name_gear(m_panel.gear, i18n);
    accessible::set_name(m_panel.total, i18n.tr("Total"));

    // build() made one section for each cluster in the same order, so one index serves both lists.
    for (size_t i = 0; i < m_sections.size() && i < m_clusters.size(); ++i) {
        Section& section = m_sections[i];
        const std::string title = section_title(m_clusters[i], i18n);
        if (section.title)
            gtk_label_set_text(GTK_LABEL(section.title), title.c_str());
        accessible::set_name(section.header, title);
        for (Card& card : section.cards) {
            const std::string card_title = i18n.trf("Core %d", card.cpu_index + 1);
            accessible::set_name(card.card, card_title);
            if (!card.title)
                continue;
            // Puts the long title back and records it as such, since the new language's word may
            // have another width. The next fit_card_titles() shortens it again where needed.
            gtk_label_set_text(GTK_LABEL(card.title), card_title.c_str());
            card.short_title = false;
        }
    }
}
