#pragma once

#include "support/one_shot_idle.h"

#include <gtk/gtk.h>

class MonitorWindow;

// Moves the monitor window between the vertical and the horizontal layout: the layout it
// leaves is saved, the one it enters is built and placed from its own stored geometry, and
// what the window passes through until it settles is not saved.
class OrientationSwitch {
public:
    explicit OrientationSwitch(MonitorWindow& monitor) : m_monitor(monitor) {}
    ~OrientationSwitch();
    OrientationSwitch(const OrientationSwitch&) = delete;
    OrientationSwitch& operator=(const OrientationSwitch&) = delete;

    // The switch to the layout the settings name, once at the next idle moment however
    // often it is asked.
    void queue();
    void run();
    // Whether a rebuild, a move or a settle is still to come.
    bool pending() const { return m_rebuild.pending() || m_move_timeout || m_settle_timeout; }

private:
    friend struct SwitchTestAccess;

    static gboolean on_move_timeout(gpointer self);
    static gboolean on_settle_timeout(gpointer self);

    MonitorWindow& m_monitor;
    OneShotIdle m_rebuild{[this] { run(); }};
    guint m_move_timeout = 0;
    guint m_settle_timeout = 0;
    int m_pending_move_x = 0;
    int m_pending_move_y = 0;
};
