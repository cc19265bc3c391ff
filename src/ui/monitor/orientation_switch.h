#pragma once

#include "support/one_shot_idle.h"

#include <gtk/gtk.h>

#include <functional>

class MonitorWindow;
class SettingsStore;

// Where a window's chosen layout is kept: the settings for this machine's window, a store of
// its own for another machine's.
struct LayoutChoice {
    // True for horizontal.
    std::function<bool()> horizontal;
    std::function<void(bool horizontal)> store;

    // The layout in `store`'s settings, saved there.
    static LayoutChoice in_settings(SettingsStore& store);
};

// Moves the monitor window between the vertical and the horizontal layout: the layout it
// leaves is saved, the one it enters is built and placed from its own stored geometry, and
// what the window passes through until it settles is not saved.
class OrientationSwitch {
public:
    OrientationSwitch(MonitorWindow& monitor, LayoutChoice choice)
        : m_monitor(monitor), m_choice(std::move(choice)) {}
    ~OrientationSwitch();
    OrientationSwitch(const OrientationSwitch&) = delete;
    OrientationSwitch& operator=(const OrientationSwitch&) = delete;

    // The layout chosen for the window, which it has once a queued switch has run.
    bool chosen_horizontal() const { return m_choice.horizontal(); }
    // The choice stored, then the switch queued.
    void choose(bool horizontal);
    // The switch to the chosen layout, once at the next idle moment however often it is asked.
    void queue();
    void run();
    // Whether a rebuild, a move or a settle is still to come.
    bool pending() const { return m_rebuild.pending() || m_move_timeout || m_settle_timeout; }

private:
    friend struct SwitchTestAccess;

    static gboolean on_move_timeout(gpointer self);
    static gboolean on_settle_timeout(gpointer self);

    MonitorWindow& m_monitor;
    const LayoutChoice m_choice;
    OneShotIdle m_rebuild{[this] { run(); }};
    guint m_move_timeout = 0;
    guint m_settle_timeout = 0;
    int m_pending_move_x = 0;
    int m_pending_move_y = 0;
};
