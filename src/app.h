#pragma once

#include "cpu_reader.h"
#include "cpu_topology.h"
#include "system_metrics.h"

#include <gtk/gtk.h>

#include <deque>
#include <memory>
#include <vector>

// The one application object: owns the samplers, the window and every widget.
class App {
public:
    // The main thread's copy of everything the samplers published.
    struct Cache {
        std::vector<CoreStats> cores;
        double total = 0.0;
        std::deque<double> total_history;
        double mem_used_gb = -1.0;
        double mem_total_gb = -1.0;
    };

    // Widgets of one cluster's section.
    struct ClusterUI {
        GtkWidget* header = nullptr;
        std::vector<GtkWidget*> cards;
    };

    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    int run(int argc, char** argv);

    GtkWidget* window() const { return m_window; }
    int num_columns() const { return m_num_columns; }
    bool is_horizontal() const { return m_horizontal; }

    // Start-up pieces, public so tests can build a window without the main loop.
    // Settings, language, clusters and column count, as at start-up.
    void load_start_state();
    void create_window();
    void build_layout();
    void update();
    void default_horizontal_size(int& w, int& h) const;

    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer app);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer app);
    static gboolean on_update(gpointer app);
    static void on_win_size_alloc(GtkWidget* widget, GdkRectangle* allocation, gpointer app);

    // Saves the window's geometry as the toolkit reports it and quits the main loop.
    void save_geometry_and_quit();

private:
    friend struct AppTestAccess;

    GtkWidget* m_window = nullptr;
    GtkWidget* m_cpu_label = nullptr;
    GtkWidget* m_info_label = nullptr;
    GtkWidget* m_right_info_label = nullptr;
    GtkWidget* m_total_chart = nullptr;
    GtkWidget* m_total_panel = nullptr;
    GtkWidget* m_throttle_label = nullptr;
    GtkWidget* m_core_grid = nullptr;
    GtkWidget* m_settings_popover = nullptr;
    GtkWidget* m_settings_box = nullptr;
    GtkWidget* m_colors_expander = nullptr;
    GtkWidget* m_col_label = nullptr;
    GtkCssProvider* m_css = nullptr;
    std::vector<ClusterUI> m_clusters_ui;
    Cache m_cache;
    std::unique_ptr<CPUReader> m_cpu_reader;
    std::unique_ptr<SystemMetrics> m_sys_metrics;
    std::vector<CpuCluster> m_clusters;
    int m_num_columns = 4;
    bool m_horizontal = false;
    bool m_freeze_geometry_save = false;
    int m_pending_move_x = 0;
    int m_pending_move_y = 0;
    int m_last_window_h = 0;
    int m_last_window_w = 0;
    bool m_dark = false;
    unsigned int m_portal_sub = 0;
};
