#pragma once

#include "look/theme.h"
#include "machine/cpu_topology.h"
#include "machine/snapshot.h"
#include "ui/monitor/first_layout.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_visibility.h"
#include "ui/render/stamp_cache.h"
#include "ui/render/text_cache.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

class ActiveTheme;
class GeometryStore;
namespace chart_painter {
class ChartLayer;
}

// Carried by every chart drawing area under "meta"; -1, -1 marks the total chart.
struct ChartMeta {
    int cpu_index = -1;
    int color_index = -1;
};

// The main window: the header, the total panel and one card per logical CPU in sections by
// cluster, in the vertical or the horizontal layout; one refresh a second from a snapshot of
// the machine; its geometry saved as the user moves and sizes it.
class MonitorWindow {
public:
    // One logical CPU's card; the window holds an extra reference on `card`.
    struct Card {
        GtkWidget* card = nullptr;
        GtkWidget* chart = nullptr;
        GtkWidget* title = nullptr;
        GtkWidget* percent = nullptr;
        int cpu_index = 0;
        bool short_title = false;
    };
    // One cluster's section; the window holds an extra reference on `header`.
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
    using SnapshotSource = std::function<Snapshot()>;
    // What a chart, or a card's percentage, shows differently from its last paint.
    struct StaleChart {
        GtkWidget* chart = nullptr;
        // Where `chart` paints on what lies beneath it, the widget drawn for it, in whose
        // coordinates the areas are; null where it paints opaquely.
        GtkWidget* backdrop = nullptr;
        GdkRectangle areas[2] = {};
        int count = 0;
        // Never painted yet: new content, perhaps before its first layout.
        bool never_painted = false;
        // A percentage whose area nothing else of its card draws on.
        bool owns_area = false;
    };
    // A stale chart or percentage with its place in the window.
    struct PlacedChart {
        StaleChart stale;
        int x;
        int y;
    };

    MonitorWindow(const ActiveTheme& theme, std::vector<CpuCluster> clusters,
                  SnapshotSource source);
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    // Another machine's window: its name in the title and the header. Before open().
    void set_host(std::string host) { m_host = std::move(host); }
    const std::string& host() const { return m_host; }
    // Sections built anew for clusters known only now, as another machine's first answer.
    void set_clusters(std::vector<CpuCluster> clusters);
    // Where its geometry is kept; this machine's file unless another is given. Before open().
    void set_geometry_store(GeometryStore& store) { m_geometry = &store; }
    GeometryStore& geometry_store() const { return *m_geometry; }
    // Whether moves and resizes go to the store; a window of a host that never answered
    // leaves no file behind.
    void keep_geometry(bool keep) { m_keeps_geometry = keep; }
    // The count of windows opened before it that it would cover: placed without a stored
    // place, it is moved that many steps down and to the end. Before place().
    void set_cascade(int steps) { m_cascade = steps; }
    // Where it goes in `area` without a stored place: the middle, cascaded.
    void default_position(const GdkRectangle& area, int width, int height, int& x, int& y) const;
    // Called when the window is gone; by default the program ends.
    void set_close_handler(std::function<void()> handler) { m_on_close = std::move(handler); }
    // The gear was pressed.
    void set_gear_handler(std::function<void()> handler) { m_on_gear = std::move(handler); }
    // After each refresh that reached the readouts; snapshot() is what they show.
    void set_refresh_handler(std::function<void()> handler) { m_on_refresh = std::move(handler); }
    using SampleHandler = std::function<void(const Snapshot&)>;
    // At every refresh tick with the machine's snapshot, also while the window cannot be seen
    // as long as `wanted` says so: a snapshot is only taken for it then.
    void set_sample_handler(SampleHandler handler, std::function<bool()> wanted) {
        m_on_sample = std::move(handler);
        m_sample_wanted = std::move(wanted);
    }
    // On every workspace of the window manager (X11), now and when the window is opened.
    void set_on_all_workspaces(bool all);
    // The layout the content is built for.
    void set_layout(bool horizontal, int columns);
    // Creates the window with its content, not yet placed; `application` may be null.
    void open(GtkApplication* application);
    // Sizes and places it as at start: the stored geometry, else fitted to the monitor.
    void place();
    // The refresh at the samplers' pace; it ends with the window.
    void start_refreshing();
    bool refreshing() const { return m_refresh_timer != 0; }

    GtkWidget* window() const { return m_window; }
    bool horizontal() const { return m_horizontal; }
    int columns() const { return m_columns; }
    const std::vector<CpuCluster>& clusters() const { return m_clusters; }
    const std::vector<Section>& sections() const { return m_sections; }
    const Panel& panel() const { return m_panel; }
    const Snapshot& snapshot() const { return m_snapshot; }

    // One refresh from the source; while the window cannot be seen nothing is drawn or
    // changed, and the first refresh after it shows again is at once.
    void update();
    // Shows `snapshot` in every readout and chart.
    void update(const Snapshot& snapshot);
    bool can_be_seen() const { return m_visibility.can_be_seen(); }

    // The content built anew for the current layout and shown.
    void rebuild_content();
    // The cards placed again in `columns` columns, without new widgets.
    void place_cards(int columns);
    // A new column count: the cards placed for it, the window sized for it.
    void apply_columns(int columns);
    // In the vertical layout with nothing stored: from the current count on, the fewest
    // columns with which the window's minimum height is within the limit.
    void fit_columns_to_height(int limit);
    // In the vertical layout at a first start: the cards placed in the columns that
    // first_layout chooses for a room of that size; the size it chose for the window.
    first_layout::Choice choose_first_layout(const GdkRectangle& room);
    // What the content needs besides the charts, as it is laid out now.
    first_layout::Measures first_layout_measures() const;
    // The size of a first start in a room of that size, the cards placed for it.
    placement::Size first_size(const GdkRectangle& room);
    // Card titles short enough for the cards of a window `window_w` wide.
    void fit_card_titles(int window_w);
    // Texts and text direction in the language now in effect.
    void retranslate();

    // Saves the window's position and size with the column count for the current layout,
    // the stored ones where they cannot be read or are not the user's; returns what it
    // saved, nothing for a window without a size.
    GdkRectangle save_geometry() const;
    // The sizes and positions the window passes through meanwhile are not the user's.
    void freeze_geometry(bool frozen) { m_geometry_frozen = frozen; }
    bool geometry_frozen() const { return m_geometry_frozen; }

    // A section header's name: the cluster's name and its number of CPUs.
    static std::string section_title(const CpuCluster& cluster);
    static int text_width(GtkWidget* styled_like, const std::string& text);

private:
    friend struct MonitorTestAccess;

    void build_content();
    void release_content();
    GtkWidget* create_total_panel(GtkWidget* header);
    GtkWidget* create_section_header(const CpuCluster& cluster);
    GtkWidget* create_card(int cpu_index, int color_index);
    GtkWidget* new_chart(int cpu_index, int color_index);
    int cards_width(int window_w) const;
    void became_visible();

    void build_host_label(GtkWidget* header);
    // The title, and the header's name of the host or that it is awaited; false while it is.
    bool update_host();
    void update_temperature_power();
    void update_info_line();
    void update_throttle();
    void update_cards(std::vector<StaleChart>& stale);
    Rgb group_color(int index) const;
    // What a chart is painted through, and what it showed at its last paint.
    static chart_painter::ChartLayer& chart_layer(GtkWidget* chart);
    StaleChart stale_chart(GtkWidget* chart) const;
    StaleChart stale_percent(const Card& card) const;
    void repaint_charts(const std::vector<StaleChart>& stale);
    // Into the frame of `cr`, which is clipped to `region`, the union of their areas.
    void draw_in_frame(cairo_t* cr, const std::vector<PlacedChart>& placed,
                       const cairo_region_t* region);
    // The charts and percentages of `placed` drawn into `image`, whose corner is the corner
    // of `extents`, as `cr` would draw them.
    void fill_frame(cairo_t* cr, cairo_surface_t* image, const std::vector<PlacedChart>& placed,
                    const cairo_rectangle_int_t& extents);
    // Straight into the frame's `image` at device pixel x, y, as `like` would draw them;
    // false where only the toolkit's drawing will do.
    bool paint_chart_into(GtkWidget* chart, cairo_t* like, cairo_surface_t* image, int x, int y);
    // What the pictures of one frame's percentages share, found once a frame: what they are
    // drawn into (its font options, antialiasing and scale).
    struct FrameTextOptions {
        explicit FrameTextOptions(cairo_t* like);
        ~FrameTextOptions();
        FrameTextOptions(const FrameTextOptions&) = delete;
        FrameTextOptions& operator=(const FrameTextOptions&) = delete;
        cairo_font_options_t* options;
        unsigned long options_hash;
        cairo_antialias_t antialias;
        double sx = 1;
        double sy = 1;
    };
    // The percentages' text cache follows their look, which all of them share.
    void follow_percent_look(const std::vector<PlacedChart>& placed);
    bool stamp_percent_into(const StaleChart& stale, const FrameTextOptions& look,
                            cairo_surface_t* image, int x, int y);
    // The picture of a stale percentage's area, kept by the window; null where none will do.
    cairo_surface_t* percent_stamp(const StaleChart& stale, const FrameTextOptions& look);
    static gboolean draw_window(GtkWidget* widget, cairo_t* cr, gpointer monitor);
    bool draw_toolkit_frame(cairo_t* cr);

    // Saves what the window's way makes of its geometry; false when there was nothing.
    bool store_geometry(GdkRectangle& geometry,
                        const GdkEventConfigure* configured = nullptr) const;

    static void on_destroy(GtkWidget* window, gpointer monitor);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer monitor);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer monitor);
    static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer monitor);
    static gboolean on_refresh(gpointer monitor);
    static gboolean draw_chart(GtkWidget* widget, cairo_t* cr, gpointer monitor);
    static gboolean draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer monitor);

    const ActiveTheme& m_theme;
    std::vector<CpuCluster> m_clusters;
    SnapshotSource m_source;
    GeometryStore* m_geometry;
    std::function<void()> m_on_gear;
    std::function<void()> m_on_refresh;
    SampleHandler m_on_sample;
    std::function<bool()> m_sample_wanted;
    bool m_on_all_workspaces = true;
    bool m_keeps_geometry = true;
    int m_cascade = 0;
    std::string m_host;
    std::function<void()> m_on_close;
    WindowVisibility m_visibility;
    // The cards' percentages, laid out once for every text and colour they show.
    TextCache m_percent_texts;
    // And as pictures on their cards' background, copied into each frame.
    StampCache m_percent_stamps;
    // Where the toolkit's frame is the only way to the screen (Wayland): the stale charts and
    // percentages it was asked to draw, drawn by the window itself when that is all the
    // frame holds.
    std::vector<PlacedChart> m_toolkit_frame;
    // Moves on whenever a card's look may have changed.
    unsigned m_style_generation = 0;
    Snapshot m_snapshot;
    bool m_horizontal = false;
    int m_columns = 1;
    bool m_geometry_frozen = false;
    // A refresh was left out while the window could not be seen.
    bool m_refresh_skipped = false;
    int m_last_window_w = 0;
    // The text direction of the window's last layout; none before its first.
    GtkTextDirection m_laid_out_direction = GTK_TEXT_DIR_NONE;
    // What the info line was last made of, and the text chosen from it.
    std::string m_info_line_inputs;
    std::string m_info_line_chosen;
    GtkWidget* m_window = nullptr;
    Panel m_panel;
    std::vector<Section> m_sections;
    guint m_refresh_timer = 0;
};
