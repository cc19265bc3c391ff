#pragma once

#include "machine/cpu_topology.h"
#include "store/autostart.h"
#include "support/one_shot_idle.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

class ActiveTheme;
class I18n;
class SettingsStore;
class WindowWay;

// What the settings window takes from the program; all of it outlives the window.
struct SettingsServices {
    SettingsStore& store;
    I18n& i18n;
    WindowWay& way;
    const ActiveTheme& theme;
};

// What the settings window asks of the rest of the program. Each choice but the layout is
// already in the settings record, and saved, when its action is called.
class SettingsActions {
public:
    virtual ~SettingsActions() = default;
    // The monitor's column count, which the window's own count starts from.
    virtual int columns() const = 0;
    // Apply: the cards placed in `columns` columns.
    virtual void apply_columns(int columns) = 0;
    // The layout chosen for the monitor, true for horizontal.
    virtual bool horizontal() const = 0;
    // The monitor's layout chosen, stored where that monitor keeps it, and switched to.
    virtual void choose_layout(bool horizontal) = 0;
    virtual void language_changed() = 0;
    // The theme or a colour changed.
    virtual void look_changed() = 0;
    // On every workspace, or only on one.
    virtual void workspaces_changed() = 0;
    // An alert switched on or off, or its duration changed.
    virtual void alerts_changed() = 0;
};

// The settings window the gear opens, centred over the monitor (beside it where the monitor
// is a layer surface): orientation, columns, language, theme and colours, and the about
// block. Closing it only hides it.
class SettingsWindow {
public:
    // `autostart`: the entry the Launch at Login switch writes.
    SettingsWindow(SettingsActions& actions, const SettingsServices& services,
                   std::vector<CpuCluster> clusters, GtkWidget* monitor_window,
                   AutostartEntry autostart = AutostartEntry());
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    GtkWidget* window() const { return m_window; }
    // The settings it shows and writes.
    SettingsStore& store() const { return m_store; }
    const I18n& i18n() const { return m_i18n; }
    WindowWay& way() const { return m_way; }
    // Shown over the monitor, its column count the monitor's.
    void present();
    // The content built again at the next idle moment, keeping the colour rows open or shut;
    // no handler destroys the widget that called it.
    void rebuild_content();
    // Text direction and texts in the language now in effect.
    void retranslate();

    // The count that Apply would give the monitor.
    int pending_columns() const { return m_pending_columns; }
    GtkWidget* content() const { return m_content; }
    GtkWidget* colours_expander() const { return m_colours_expander; }
    GtkWidget* columns_label() const { return m_columns_label; }
    GtkWidget* launch_switch() const { return m_launch_switch; }
    GtkWidget* workspaces_switch() const { return m_workspaces_switch; }
    GtkWidget* alerts_expander() const { return m_alerts_expander; }

    // A colour button's row: its label names the button.
    static GtkWidget* color_row(const char* label, const char* hex, GCallback on_set,
                                gpointer data);

private:
    void build_content();
    void rebuild_now();
    // What the focused control of the content is for, or "" when the focus is elsewhere.
    std::string focused_role() const;
    // The focus to the content's control for `role`, if there is one.
    void focus_role(const std::string& role);
    void show_pending_columns();

    static void on_orientation_changed(GtkComboBox* combo, gpointer self);
    static void on_columns_minus(GtkWidget* button, gpointer self);
    static void on_columns_plus(GtkWidget* button, gpointer self);
    static void on_apply_columns(GtkWidget* button, gpointer self);
    static void on_language_changed(GtkComboBox* combo, gpointer self);
    static void on_theme_changed(GtkComboBox* combo, gpointer self);
    static void on_color_set(GtkColorButton* button, gpointer self);
    static void on_reset_colors(GtkWidget* button, gpointer self);
    static void on_workspaces_toggled(GObject* control, GParamSpec* property, gpointer self);
    static void on_launch_toggled(GObject* control, GParamSpec* property, gpointer self);
    static void on_alert_toggled(GObject* control, GParamSpec* property, gpointer self);
    static void on_alert_hold_changed(GtkComboBox* combo, gpointer self);
    // The "Alerts" section: a switch per kind, a duration for the pegged CPU and the busy
    // machine.
    GtkWidget* alerts_section();
    // The switch as the entry is now: a user may have removed it by hand.
    void show_launch_state();

    SettingsActions& m_actions;
    SettingsStore& m_store;
    I18n& m_i18n;
    WindowWay& m_way;
    const ActiveTheme& m_theme;
    const std::vector<CpuCluster> m_clusters;
    GtkWidget* m_monitor_window = nullptr;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_content = nullptr;
    GtkWidget* m_colours_expander = nullptr;
    GtkWidget* m_columns_label = nullptr;
    GtkWidget* m_launch_switch = nullptr;
    GtkWidget* m_workspaces_switch = nullptr;
    GtkWidget* m_alerts_expander = nullptr;
    const AutostartEntry m_autostart;
    int m_pending_columns = 1;
    // After a switch of layout the next content shows the new layout's count.
    bool m_take_monitor_columns = false;
    OneShotIdle m_rebuild{[this] { rebuild_now(); }};
};
