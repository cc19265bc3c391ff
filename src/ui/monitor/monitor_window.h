#pragma once

#include "machine/cpu_topology.h"
#include "machine/snapshot.h"
#include "ui/monitor/card_grid.h"
#include "ui/monitor/first_layout.h"
#include "ui/monitor/frame_painter.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_visibility.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

class ActiveTheme;
class GeometryStore;
class I18n;
class WindowWay;
struct Settings;

// What a monitor window takes from the program besides its machine; all of it outlives the
// window.
struct MonitorServices {
    const ActiveTheme& theme;
    const Settings& settings;
    const I18n& i18n;
    WindowWay& way;
    // Where its geometry is kept: this machine's file, or another machine's apart.
    GeometryStore& geometry;
};

// The main window: the header, the total panel and one card per logical CPU in sections by
// cluster, in the vertical or the horizontal layout; one refresh a second from a snapshot of
// the machine; its geometry saved as the user moves and sizes it.
class MonitorWindow {
public:
    using Card = CardGrid::Card;
    using Section = CardGrid::Section;
    using Panel = CardGrid::Panel;
    using SnapshotSource = std::function<Snapshot()>;

    MonitorWindow(const MonitorServices& services, std::vector<CpuCluster> clusters,
                  SnapshotSource source);
    ~MonitorWindow();
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    // Another machine's window: its name in the title and the header. Before open().
    void set_host(std::string host) { m_host = std::move(host); }
    const std::string& host() const { return m_host; }
    // Sections built anew for clusters known only now, as another machine's first answer.
    void set_clusters(std::vector<CpuCluster> clusters);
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
    // How its window is placed and sized on this desktop.
    WindowWay& way() const { return m_way; }
    bool horizontal() const { return m_grid.horizontal(); }
    int columns() const { return m_grid.columns(); }
    const std::vector<CpuCluster>& clusters() const { return m_grid.clusters(); }
    const std::vector<Section>& sections() const { return m_grid.sections(); }
    const Panel& panel() const { return m_grid.panel(); }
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
    void place_cards(int columns) { m_grid.place_cards(columns); }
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
    void fit_card_titles(int window_w) { m_grid.fit_card_titles(window_w); }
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
    std::string section_title(const CpuCluster& cluster) const {
        return CardGrid::section_title(cluster, m_i18n);
    }
    static int text_width(GtkWidget* styled_like, const std::string& text) {
        return CardGrid::text_width(styled_like, text);
    }

private:
    friend struct MonitorTestAccess;

    void build_content();
    void release_content();
    void became_visible();

    // The title, and the header's name of the host or that it is awaited; false while it is.
    bool update_host();
    void update_temperature_power();
    void update_info_line();
    void update_throttle();
    void update_cards(std::vector<FramePainter::StaleChart>& stale);

    // Saves what the window's way makes of its geometry; false when there was nothing.
    bool store_geometry(GdkRectangle& geometry,
                        const GdkEventConfigure* configured = nullptr) const;

    static void on_destroy(GtkWidget* window, gpointer monitor);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer monitor);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer monitor);
    static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer monitor);
    static gboolean on_refresh(gpointer monitor);

    const ActiveTheme& m_theme;
    const Settings& m_settings;
    const I18n& m_i18n;
    WindowWay& m_way;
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
    Snapshot m_snapshot;
    FramePainter m_painter;
    CardGrid m_grid;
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
    guint m_refresh_timer = 0;
};
