#pragma once

#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/window_way.h"
#include "ui/render/chart_painter.h"

#include <vector>

// The little of the objects' state that no event reaches without laying out or running
// the whole window.
struct MonitorTestAccess {
    // The width the info line falls back on before it has an allocation.
    static void set_last_window_w(MonitorWindow& monitor, int w) { monitor.m_last_window_w = w; }
    // What a chart showed at its last paint, by the toolkit or by the window's own frame.
    static const chart_painter::ChartLayer::Shown& chart_shown(GtkWidget* chart) {
        return FramePainter::chart_layer(chart).shown;
    }
};

struct SwitchTestAccess {
    // The ids of a switch's pending rebuild, move and settle sources, 0 where none.
    static std::vector<guint> sources(const OrientationSwitch& s) {
        return {s.m_rebuild.id(), s.m_move_timeout, s.m_settle_timeout};
    }
};

struct WindowWayTestAccess {
    // What the start would have learnt of a desktop that the test's X display is not.
    static void set_facts(const DesktopFacts& facts) { WindowWay::instance().m_facts = facts; }
};
