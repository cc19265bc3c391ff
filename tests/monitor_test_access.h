#pragma once

#include "ui/monitor_window.h"

// The one piece of the monitor window's state that no event sets without laying out the
// whole window: the width its info line falls back on before it has an allocation.
struct MonitorTestAccess {
    static void set_last_window_w(MonitorWindow& monitor, int w) { monitor.m_last_window_w = w; }
};
