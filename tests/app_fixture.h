#pragma once

// Puts an App into a known state (clusters, cache, columns, orientation, fake
// samplers) without its start-up sequence, for the GUI tests and benchmarks.

#include "app.h"
#include "temp_tree.h"

#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct AppTestAccess {
    static App::Cache& cache(App& app) { return app.m_cache; }
    static std::vector<App::ClusterUI>& clusters_ui(App& app) { return app.m_clusters_ui; }
    static GtkWidget* core_grid(App& app) { return app.m_core_grid; }
    static GtkWidget* total_panel(App& app) { return app.m_total_panel; }
    static GtkWidget* total_chart(App& app) { return app.m_total_chart; }
    static GtkWidget* info_label(App& app) { return app.m_info_label; }
    static GtkWidget* right_info_label(App& app) { return app.m_right_info_label; }
    static GtkWidget* throttle_label(App& app) { return app.m_throttle_label; }
    static GtkWidget* cpu_label(App& app) { return app.m_cpu_label; }
    static bool frozen(const App& app) { return app.m_freeze_geometry_save; }
    // The ids of the pending one-shot sources of an orientation switch, 0 where none.
    static std::vector<guint> switch_sources(const App& app) {
        return {app.m_rebuild_idle, app.m_move_timeout, app.m_settle_timeout};
    }
    static GtkWidget* settings_popover(App& app) { return app.m_settings_popover; }
    static GtkWidget* settings_box(App& app) { return app.m_settings_box; }
    static GtkWidget* colors_expander(App& app) { return app.m_colors_expander; }
    static GtkWidget* col_label(App& app) { return app.m_col_label; }
    static GtkWidget* gear_button(App& app) { return app.m_gear_button; }
    static bool dark(const App& app) { return app.m_dark; }

    static void set_clusters(App& app, std::vector<CpuCluster> clusters) {
        app.m_clusters = std::move(clusters);
    }
    static void set_columns(App& app, int columns) { app.m_num_columns = columns; }
    static void set_horizontal(App& app, bool horizontal) { app.m_horizontal = horizontal; }
    static void set_dark(App& app, bool dark) { app.m_dark = dark; }
    static void set_last_window_w(App& app, int w) { app.m_last_window_w = w; }
    static void set_cpu_reader(App& app, std::unique_ptr<CPUReader> reader) {
        app.m_cpu_reader = std::move(reader);
    }
    // Hands the App `reader` and takes back the one it had.
    static void swap_cpu_reader(App& app, std::unique_ptr<CPUReader>& reader) {
        std::swap(app.m_cpu_reader, reader);
    }
    static void set_sys_metrics(App& app, std::unique_ptr<SystemMetrics> metrics) {
        app.m_sys_metrics = std::move(metrics);
    }

    // A bare top-level window, so build_layout runs without placement or stored geometry.
    static void make_window(App& app) {
        app.m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_signal_connect(app.m_window, "destroy", G_CALLBACK(App::on_window_destroy), &app);
    }

    static void update_info_line(App& app) { app.update_info_line(); }
    static void update_throttle_label(App& app) { app.update_throttle_label(); }
    static double compute_throttle(App& app) { return app.compute_throttle(); }
    static void fit_core_labels(App& app, int w) { app.fit_core_labels(w); }
    static void populate_core_grid(App& app, int n) { app.populate_core_grid(n); }
    static void relayout_cores(App& app, int n) { app.relayout_cores(n); }
    static GtkWidget* create_section_header(App& app, const CpuCluster& c) {
        return app.create_section_header(c);
    }
    static Rgb group_color(const App& app, int index) { return app.group_color(index); }
};

namespace fixture {

inline CpuCluster cluster(int first_cpu, int count, int color_index, double max_mhz = 0.0) {
    CpuCluster c;
    c.name_key = "Performance";
    c.color_index = color_index;
    c.max_freq_mhz = max_mhz;
    for (int i = 0; i < count; ++i)
        c.cpu_indices.push_back(first_cpu + i);
    return c;
}

// Clusters of the given sizes, CPUs numbered on from 0, colours 0, 1, 2, ...
inline std::vector<CpuCluster> clusters(std::initializer_list<int> sizes) {
    std::vector<CpuCluster> out;
    int next = 0;
    for (int size : sizes) {
        out.push_back(cluster(next, size, static_cast<int>(out.size()) % 4));
        next += size;
    }
    return out;
}

inline void pump_events() {
    for (int i = 0; i < 30; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A /proc/stat text whose CPU i has spent busy[i] of every 1000 ticks busy, `round` times over.
inline std::string proc_stat(const std::vector<int>& busy, int round) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (size_t i = 0; i < busy.size(); ++i) {
        const long user = static_cast<long>(busy[i]) * round;
        const long idle = static_cast<long>(1000 - busy[i]) * round;
        text += "cpu" + std::to_string(i) + " " + std::to_string(user) + " 0 0 " +
                std::to_string(idle) + " 0 0 0 0 0 0\n";
    }
    return text + "intr 0\n";
}

// A load sampler over a fake /proc/stat that has already taken `samples` samples.
inline std::unique_ptr<CPUReader> sampled_reader(const TempTree& tree, const std::vector<int>& busy,
                                                 int samples) {
    tree.write("proc/stat", proc_stat(busy, 1));
    auto reader = std::make_unique<CPUReader>(tree.root());
    reader->take_first_sample();
    for (int round = 2; round < samples + 2; ++round) {
        tree.write("proc/stat", proc_stat(busy, round));
        reader->sample_once();
    }
    return reader;
}

} // namespace fixture
