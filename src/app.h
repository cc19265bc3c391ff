#pragma once

#include "look/theme.h"
#include "machine/cpu_reader.h"
#include "machine/cpu_topology.h"
#include "machine/system_metrics.h"
#include "store/geometry_store.h"

#include <gtk/gtk.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// Carried by every chart drawing area under "meta"; -1, -1 marks the total chart.
struct ChartMeta {
    int cpu_index = -1;
    int color_index = -1;
};

// The one application object: owns the samplers, the window and every widget.
class App {
public:
    // The main thread's copy of everything the samplers published.
    struct Cache {
        std::vector<CoreStats> cores;
        double total = 0.0;
        std::deque<double> total_history;
        std::vector<double> frequencies;
        std::vector<double> max_frequencies;
        double mem_used_gb = -1.0;
        double mem_total_gb = -1.0;

        // The sampler has values and none for this CPU: it is offline and reports
        // nothing. Before the first sample no CPU counts as offline.
        bool cpu_offline(int cpu) const;
        // The CPUs whose lines the last sample held.
        int online_count() const;
    };

    // Widgets of one logical CPU's card.
    struct CoreWidgets {
        GtkWidget* card = nullptr; // the App holds an extra reference
        GtkWidget* chart = nullptr;
        GtkWidget* name_label = nullptr;
        GtkWidget* pct_label = nullptr;
        int cpu_index = 0;
        bool short_label = false;
    };

    // Widgets of one cluster's section.
    struct ClusterUI {
        GtkWidget* section_hdr = nullptr; // the App holds an extra reference
        GtkWidget* name_label = nullptr;
        int grid_row = 0;
        std::vector<CoreWidgets> cores;
    };

    // Layout sizes in pixels.
    static constexpr int COL_W = 54;
    static constexpr int OUTER_MARGIN = 6;
    static constexpr int TOTAL_W = 230;
    static constexpr int TOTAL_CHART_H = 60;
    static constexpr int CELL_H = 92;
    static constexpr int SECTION_ROW_H = 20;
    // The window is never smaller than this either way.
    static constexpr int MIN_WINDOW_SIZE = 150;
    // Busy fraction from which a CPU counts in the throttle figure.
    static constexpr double BUSY_THRESHOLD = 0.5;

    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    int run(int argc, char** argv);

    GtkWidget* window() const { return m_window; }
    int num_columns() const { return m_num_columns; }
    bool is_horizontal() const { return m_horizontal; }

    // The application id on the session bus and the main loop: the first start opens the
    // window (start), a later one raises it from its own process, which then ends with 0.
    int run_instance(int argc, char** argv);
    static void on_activate(GApplication* application, gpointer app);
    // Settings, window, theme, samplers and refresh timer, in the order of start-up.
    void start();

    // Start-up pieces, public so tests can build a window without the main loop.
    // Settings, language, clusters and column count, as at start-up.
    void load_start_state();
    // Right to left for the languages written so, for every widget created afterwards.
    static void apply_text_direction();
    void create_window();
    void build_layout();
    // The 1000 ms refresh; it ends with the window.
    void install_refresh_timer();
    // One refresh of every readout; nothing without a window.
    void update();
    void default_horizontal_size(int& w, int& h) const;
    // The column count of the horizontal layout when nothing is stored for it.
    int default_horizontal_columns() const;
    // The size the window takes for a layout's stored geometry: the stored size where it is
    // sane, else the layout's default.
    void window_size(const WindowGeometry& stored, int& w, int& h) const;
    // The size the window really takes for a requested one: no less than its minimum and
    // than its content needs, and within the limit (the monitor) if one is given.
    void real_window_size(int& w, int& h, const GdkRectangle* limit) const;
    // In the vertical layout with nothing stored: from the current count on, the fewest
    // columns (up to 16) with which the window's minimum height is within the limit.
    void fit_columns_to_height(int limit);
    // Window width that n card columns need in the vertical layout.
    static int cards_width_for(int columns);

    // Switching between the vertical and horizontal layouts; the new one is read from the
    // settings. The queued form runs once at the next idle moment, however often it is asked.
    void queue_rebuild_layout();
    void rebuild_layout();

    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer app);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer app);
    static gboolean on_update(gpointer app);
    static void on_win_size_alloc(GtkWidget* widget, GdkRectangle* allocation, gpointer app);
    static void on_settings_clicked(GtkWidget* button, gpointer app);
    // Ctrl+Q in `window` closes `closed` as its close button does.
    static void install_close_shortcut(GtkWidget* window, GtkWidget* closed);
    // Escape closes the settings window; Ctrl+Q there closes the monitor.
    void install_settings_keys(GtkWidget* settings_window);

    // Settings window.
    GtkWidget* create_settings_popover();
    void build_settings_content(GtkWidget* box);
    // Rebuilds the content at idle time, so no handler destroys the widget that called it.
    void rebuild_settings_content();
    static GtkWidget* color_row(const char* label, const char* hex, GCallback on_set,
                                gpointer data);
    // Brings the main window and the settings window into the language now in effect.
    void retranslate();
    void save_settings() const;
    static void on_orientation_changed(GtkComboBox* combo, gpointer app);
    static void on_columns_minus(GtkWidget* button, gpointer app);
    static void on_columns_plus(GtkWidget* button, gpointer app);
    static void on_apply_columns(GtkWidget* button, gpointer app);
    static void on_language_changed(GtkComboBox* combo, gpointer app);
    static void on_theme_changed(GtkComboBox* combo, gpointer app);
    static void on_color_set(GtkColorButton* button, gpointer app);
    static void on_reset_colors(GtkWidget* button, gpointer app);

    // Panel layout.
    GtkWidget* create_total_panel(GtkWidget* header);
    GtkWidget* create_section_header(const CpuCluster& cluster);
    // A section header's name: the cluster's name and its number of CPUs.
    static std::string section_title(const CpuCluster& cluster);
    // Tooltip and accessible name of the gear, in the language in effect.
    static void name_gear(GtkWidget* gear);
    GtkWidget* create_core_card(int cpu_index, int color_index);
    void populate_core_grid(int n);
    // Between one and more columns of the horizontal layout the content is rebuilt, so
    // call it from no handler of the main window's own widgets.
    void relayout_cores(int new_cols);
    void fit_core_labels(int window_w);
    static int text_width(GtkWidget* styled_like, const std::string& text);
    int cards_width(int window_w) const;

    // Readouts.
    void update_info_line();
    double compute_throttle() const;
    void update_throttle_label();
    static std::vector<std::string> freq_texts(double mhz);
    static void usage_color(double u, bool dark, double& r, double& g, double& b);

    // Charts.
    static gboolean draw_chart(GtkWidget* widget, cairo_t* cr, gpointer app);
    static gboolean draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer app);
    // Handler of a card's or the total panel's "draw": only the chart when only it shows,
    // and only the flat background and the children when nothing else lies in the clip.
    static gboolean draw_only_chart(GtkWidget* holder, cairo_t* cr, gpointer chart);
    static void paint_chart(cairo_t* cr, int w, int h, const std::deque<double>& history,
                            const Rgb& accent, const Palette& pal,
                            const std::vector<std::string>& ghost, double pct);
    static void draw_ghost(cairo_t* cr, int w, int h, const std::vector<std::string>& texts,
                           const Palette& pal);
    static void draw_ghost_text(cairo_t* cr, int w, int h, const std::string& text, double size,
                                const Palette& pal);
    Rgb group_color(int index) const;
    // What a chart shows differently from its last paint, in its own coordinates: the
    // rows its graph changed, or all of it.
    struct StaleChart {
        GtkWidget* chart = nullptr;
        GdkRectangle areas[2] = {};
        int count = 0;
        // Never painted yet: new content, perhaps before its first layout.
        bool first = false;
    };
    StaleChart stale_chart(GtkWidget* chart) const;
    // Repaints those areas at once, in one frame of their own, where the window shows
    // them; without a window on the display it asks the toolkit for the repaint instead.
    void repaint_charts(const std::vector<StaleChart>& stale);

    // Saves the window's position and size as the toolkit reports them, with the column
    // count, for the current layout.
    void save_window_geometry() const;
    // The position to store: the toolkit's, or under Wayland the stored one (0, 0 if none).
    void stored_or_current_position(int& x, int& y) const;
    // The same, then quits the main loop.
    void save_geometry_and_quit();

    // Light or dark look, and following the desktop's colour-scheme preference.
    const Palette& palette() const;
    bool resolve_dark() const;
    static bool system_prefers_dark();
    void apply_theme();
    void queue_apply_theme();
    void watch_system_theme();
    // Drops the portal subscription, a pending theme idle and the stylesheet provider;
    // for the destructor, so no callback outlives the object.
    void release_theme();
    // Drops a pending content rebuild and destroys the settings window.
    void release_settings_window();
    static void on_portal_setting_changed(GDBusConnection* connection, const gchar* sender,
                                          const gchar* path, const gchar* interface,
                                          const gchar* signal, GVariant* parameters, gpointer app);

    // Whether the window can be seen: not iconified, withdrawn or unmapped (another
    // workspace), not fully covered, the screen not locked. While it cannot, refreshes
    // draw nothing and change no label; the first one after it shows again is at once.
    bool can_be_seen() const;
    void watch_visibility();
    // Drops the screen lock subscriptions; for the destructor.
    void release_visibility();
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer app);
    static gboolean on_visibility(GtkWidget* widget, GdkEventVisibility* event, gpointer app);
    static gboolean on_map_event(GtkWidget* widget, GdkEvent* event, gpointer app);
    static gboolean on_unmap_event(GtkWidget* widget, GdkEvent* event, gpointer app);
    static void on_screensaver_active(GDBusConnection* connection, const gchar* sender,
                                      const gchar* path, const gchar* interface,
                                      const gchar* signal, GVariant* parameters, gpointer app);

private:
    // Runs (this->*RUN)() once at the next idle moment, its source id kept in this->*ID
    // until then; while one is pending, a second request adds nothing.
    template <guint App::*ID, void (App::*RUN)()> void queue_idle_once() {
        if (this->*ID)
            return;
        this->*ID = g_idle_add(
            +[](gpointer data) -> gboolean {
                App* app = static_cast<App*>(data);
                app->*ID = 0;
                (app->*RUN)();
                return G_SOURCE_REMOVE;
            },
            this);
    }
    // The settings window's content built again, keeping the colour section open or shut.
    void rebuild_settings_now();

    friend struct AppTestAccess;

    // Drops the extra references on the cards and section headers and forgets every widget
    // of the window's content; the widgets themselves go with their container.
    void release_content();
    // Destroys the window's content and builds it anew for the current layout.
    void replace_content();
    // The window is gone: its timers and content go with it.
    static void on_window_destroy(GtkWidget* window, gpointer app);
    void remove_window_sources();
    static gboolean on_move_timeout(gpointer app);
    static gboolean on_settle_timeout(gpointer app);
    // Why the window cannot be seen; each is set and cleared by its own event.
    struct Hidden {
        bool iconified = false;
        bool unmapped = false;
        bool covered = false;
        bool screen_locked = false;
    };
    void set_hidden(bool& flag, bool hidden);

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
    // Width and candidates of the last info line choice.
    std::string m_info_line_key;
    GDBusConnection* m_portal_bus = nullptr;
    guint m_theme_idle = 0;
    guint m_refresh_timer = 0;
    // One-shot sources of an orientation switch.
    guint m_rebuild_idle = 0;
    guint m_move_timeout = 0;
    guint m_settle_timeout = 0;
    // Null when running without one, as in the tests that build a window directly.
    GtkApplication* m_application = nullptr;
    // The first activation started the program; later ones only present its window.
    bool m_started = false;
    GtkWidget* m_gear_button = nullptr;
    guint m_settings_idle = 0;
    Hidden m_hidden;
    // A refresh was left out while the window could not be seen.
    bool m_refresh_skipped = false;
    GDBusConnection* m_screensaver_bus = nullptr;
    guint m_screensaver_subs[2] = {0, 0};
};
