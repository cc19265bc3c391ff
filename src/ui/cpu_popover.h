#pragma once

#include "machine/cpu_process_watch.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class I18n;
class MonitorWindow;
class WindowWay;

// What a card tells when asked: hovering it, or Enter or the menu key on the focused card,
// shows a small window beside the monitor with the card's kernel CPU number, cluster and
// clocks, its core's temperature where it has a sensor of its own, its load by kind from the sample
// the card shows, and the processes that ran on it in the last second. Refreshed with the monitor;
// Escape, leaving the card or moving the focus closes it. Its lines are labels, so a screen reader
// reads them.
class CpuPopover {
public:
    // Before a hovered card opens it, so that a pointer passing by opens nothing.
    static constexpr guint HOVER_DELAY_MS = 400;
    // Before leaving the card closes it, so that the gaps between cards do not flicker it.
    static constexpr guint LEAVE_DELAY_MS = 250;

    // `process_root` holds the proc/ of the machine shown; none for a machine without local
    // processes, whose popover leaves the process lines out.
    CpuPopover(MonitorWindow& monitor, const I18n& i18n, const WindowWay& way,
               std::optional<std::string> process_root);
    ~CpuPopover();
    CpuPopover(const CpuPopover&) = delete;
    CpuPopover& operator=(const CpuPopover&) = delete;

    // Shown beside the card of `cpu`; nothing when the monitor has no such card.
    void open(int cpu);
    void close();
    bool is_open() const { return m_cpu >= 0; }
    int cpu() const { return m_cpu; }
    GtkWidget* window() const { return m_window; }
    // The texts shown, top to bottom.
    std::vector<std::string> lines() const;
    // Null without processes to scan.
    const CpuProcessWatch* watch() const { return m_watch.get(); }

    // The lines from the monitor's snapshot and the latest scan.
    void refresh();

private:
    GtkWidget* card_of(int cpu) const;
    // The CPU of the card under the pointer at root coordinates, or -1.
    int cpu_at(double x_root, double y_root) const;
    int focused_cpu() const;
    void build_window();
    void place();
    // Hidden and its scan stopped, the pointer's next card still awaited.
    void hide_now();
    void hover(int cpu);
    // One line for each fact, in order, the lines of none hidden.
    void show_facts(const std::vector<std::string>& facts);
    void cancel_timers();
    void forget_monitor_window();

    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean on_leave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void on_set_focus(GtkWindow* window, GtkWidget* focus, gpointer self);
    static void on_monitor_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_hover_due(gpointer self);
    static gboolean on_leave_due(gpointer self);

    MonitorWindow& m_monitor;
    const I18n& m_i18n;
    const WindowWay& m_way;
    GtkWidget* m_monitor_window = nullptr;
    std::unique_ptr<CpuProcessWatch> m_watch;
    GtkWidget* m_window = nullptr;
    // What assistive technologies see as the tool tip: the lines' box.
    GtkWidget* m_content = nullptr;
    GtkWidget* m_title = nullptr;
    std::vector<GtkWidget*> m_facts;
    GtkWidget* m_process_heading = nullptr;
    std::vector<GtkWidget*> m_processes;
    int m_cpu = -1;
    // The keyboard opened it: the focus, not the pointer, closes it.
    bool m_by_key = false;
    int m_hovered_cpu = -1;
    guint m_hover_timer = 0;
    guint m_leave_timer = 0;
};
