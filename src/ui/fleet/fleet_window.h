#pragma once

#include "machine/machine_source.h"
#include "ui/fleet/fleet_row.h"
#include "ui/placement/window_visibility.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ActiveTheme;
class GeometryStore;
class I18n;
class WindowWay;
struct Settings;

// What a fleet window takes from the program besides its hosts; all of it outlives the window.
struct FleetServices {
    const ActiveTheme& theme;
    const Settings& settings;
    const I18n& i18n;
    const WindowWay& way;
    GeometryStore& geometry;
};

// Many machines in one compact window, one row per host in the order given: its name, total
// load and chart, a block of its CPUs coloured by load, its temperature and memory. Kept
// above and placed as the monitor is. It reads the sources' published snapshots only, so a
// host that does not answer holds up neither the window nor the other rows.
class FleetWindow {
public:
    // One host's row: a single object for assistive technologies, drawn in one area.
    struct RowView {
        std::string host_string;
        std::shared_ptr<MachineSource> source;
        GtkWidget* box = nullptr;
        GtkWidget* area = nullptr;
        fleet_row::Row row;
    };
    // The heights a row's parts take; a row grows with its texts.
    static constexpr int ROW_HEIGHT = 56;
    static constexpr int STRIP_HEIGHT = 48;
    // The widest a cell is, with the gap to the next.
    static constexpr int MAX_CELL_PITCH = 12;

    // `host_strings` and `sources` alike in length and order. The sources are started when
    // the window opens; they stop when their last holder lets them go.
    FleetWindow(const FleetServices& services, std::vector<std::string> host_strings,
                std::vector<std::shared_ptr<MachineSource>> sources);
    ~FleetWindow();
    FleetWindow(const FleetWindow&) = delete;
    FleetWindow& operator=(const FleetWindow&) = delete;

    // A row was clicked, or Enter pressed on it: its host string.
    void set_open_handler(std::function<void(const std::string&)> handler) {
        m_on_open = std::move(handler);
    }
    // The window is gone.
    void set_close_handler(std::function<void()> handler) { m_on_close = std::move(handler); }
    void set_on_all_workspaces(bool all);
    // The stored size is of a fleet of other hosts: the window keeps its place and width
    // and takes the height its rows need. Before open().
    void set_other_hosts(bool other) { m_other_hosts = other; }

    // Created, placed from the stored geometry (else in the middle), shown, started.
    void open(GtkApplication* application);
    void close();
    // Every row from its source's snapshot now; rows that did not change are not drawn.
    // While the window cannot be seen nothing is taken, and the first refresh after it
    // shows again is at once.
    void update();
    void save_geometry() const;
    // Texts in the language now in effect.
    void retranslate();

    GtkWidget* window() const { return m_window; }
    // The height of a row for the texts in effect.
    int row_height() const { return m_row_height; }
    const std::vector<RowView>& rows() const { return m_rows; }
    // The square a CPU's cell takes in a row's area `row_height` high.
    static GdkRectangle cell_rect(const fleet_row::Shape& shape, int cpu, int strip_x,
                                  int strip_width, int row_height = ROW_HEIGHT);
    // Where the strip of CPUs begins in a row `width` wide, and how wide it is.
    static int strip_x(int width);
    static int strip_width(int width);

private:
    GtkWidget* build_row(RowView& view);
    void show_row(RowView& view, fleet_row::Row row);
    void open_host(const RowView& view) const;
    bool store_geometry(const GdkEventConfigure* configured) const;

    static gboolean on_draw_row(GtkWidget* area, cairo_t* cr, gpointer view);
    static gboolean on_row_button(GtkWidget* area, GdkEventButton* event, gpointer view);
    static gboolean on_row_key(GtkWidget* box, GdkEventKey* event, gpointer view);
    static gboolean on_refresh(gpointer self);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static void on_destroy(GtkWidget* window, gpointer self);

    const ActiveTheme& m_theme;
    const Settings& m_settings;
    const I18n& m_i18n;
    const WindowWay& m_way;
    GeometryStore& m_store;
    std::vector<RowView> m_rows;
    std::function<void(const std::string&)> m_on_open;
    std::function<void()> m_on_close;
    bool m_on_all_workspaces = true;
    bool m_other_hosts = false;
    int m_row_height = ROW_HEIGHT;
    // A text line's height, from the row's font.
    int m_line_height = 18;
    WindowVisibility m_visibility;
    GtkWidget* m_window = nullptr;
    guint m_refresh_timer = 0;
};
