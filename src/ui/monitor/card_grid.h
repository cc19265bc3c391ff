#pragma once

#include "machine/cpu_topology.h"
#include "ui/monitor/first_layout.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

class FramePainter;
class I18n;

// The window's content: the header, the total panel and one card per logical CPU in
// sections by cluster, built for the vertical or the horizontal layout and placed in its
// columns.
class CardGrid {
public:
    // One logical CPU's card; the grid holds an extra reference on `card`.
    struct Card {
        GtkWidget* card = nullptr;
        GtkWidget* chart = nullptr;
        GtkWidget* title = nullptr;
        GtkWidget* percent = nullptr;
        int cpu_index = 0;
        bool short_title = false;
    };
    // One cluster's section; the grid holds an extra reference on `header`.
    struct Section {
        GtkWidget* header = nullptr;
        GtkWidget* title = nullptr;
        int grid_row = 0;
        std::vector<Card> cards;
    };
    // The header's and the total panel's widgets.
    struct Panel {
        // Only in the window of another machine: its name, or that it is awaited.
        GtkWidget* host = nullptr;
        GtkWidget* cpu_name = nullptr;
        GtkWidget* info_line = nullptr;
        GtkWidget* temperature_power = nullptr;
        GtkWidget* throttle = nullptr;
        GtkWidget* total = nullptr;
        GtkWidget* total_chart = nullptr;
        GtkWidget* gear = nullptr;
        // A grid, or in the horizontal layout with more than one column a box of rows.
        GtkWidget* cards = nullptr;
    };

    // Charts come from `painter`, texts from `i18n`; `gear_pressed` is called when the gear is.
    CardGrid(FramePainter& painter, const I18n& i18n, std::vector<CpuCluster> clusters,
             std::function<void()> gear_pressed);
    ~CardGrid();
    CardGrid(const CardGrid&) = delete;
    CardGrid& operator=(const CardGrid&) = delete;

    // The layout the content is built for.
    void set_layout(bool horizontal, int columns);
    void set_columns(int columns) { m_columns = columns; }
    bool horizontal() const { return m_horizontal; }
    int columns() const { return m_columns; }
    // The clusters the next build shows.
    void set_clusters(std::vector<CpuCluster> clusters) { m_clusters = std::move(clusters); }
    const std::vector<CpuCluster>& clusters() const { return m_clusters; }

    // Builds the content into `container`; `host` names another machine, empty for this one.
    void build(GtkWidget* container, const std::string& host, const std::string& cpu_name);
    // Forgets the content, whose widgets are destroyed with their container.
    void release();
    const std::vector<Section>& sections() const { return m_sections; }
    const Panel& panel() const { return m_panel; }

    // The cards placed again in `columns` columns, without new widgets.
    void place_cards(int columns);
    // Card titles short enough for the cards of a window `window_w` wide.
    void fit_card_titles(int window_w);
    // What the content needs besides the charts, as it is laid out in `content`.
    first_layout::Measures first_layout_measures(GtkWidget* content) const;
    // The width the cards have in a window `window_w` wide.
    int cards_width(int window_w) const;
    // Texts in the language now in effect.
    void retranslate();

    // A section header's name: the cluster's name and its number of CPUs.
    static std::string section_title(const CpuCluster& cluster, const I18n& i18n);
    static int text_width(GtkWidget* styled_like, const std::string& text);

private:
    GtkWidget* create_total_panel(GtkWidget* header);
    GtkWidget* create_section_header(const CpuCluster& cluster);
    GtkWidget* create_card(int cpu_index, int color_index);
    void build_host_label(GtkWidget* header, const std::string& host);

    FramePainter& m_painter;
    const I18n& m_i18n;
    std::vector<CpuCluster> m_clusters;
    std::function<void()> m_gear_pressed;
    bool m_horizontal = false;
    int m_columns = 1;
    Panel m_panel;
    std::vector<Section> m_sections;
};
