#pragma once

#include "machine/machine_source.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

class ActiveTheme;
class AlertNotifier;
class CpuPopover;
class MonitorWindow;
class OrientationSwitch;

// The monitor window of another machine with its source and its layout switch, its
// geometry and layout kept apart from this machine's. It builds its sections once the machine first
// answers, again whenever it answers with other CPUs, and reports a machine that can never be
// watched.
class HostWindow {
public:
    struct Handlers {
        std::function<void(HostWindow&)> gear;
        // The window is gone; the machine is stopped.
        std::function<void(HostWindow&)> closed;
        // The machine can never be watched: why, in the words of libpcp or the resolver.
        std::function<void(HostWindow&, const std::string& why)> failed;
        // Once, when the machine first answered or was found not to answer yet; not after
        // a failure.
        std::function<void(HostWindow&)> settled;
    };
    // How often the window looks for the first answer and for a failure, and afterwards for
    // other CPUs and for a failure, at the pace of the machine's samples.
    static constexpr guint WATCH_INTERVAL_MS = 200;
    static constexpr guint FOLLOW_INTERVAL_MS = 1000;

    HostWindow(const ActiveTheme& theme, std::unique_ptr<MachineSource> machine, Handlers handlers);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Created in the layout last chosen for the host, or else in this machine's, placed from
    // the host's stored geometry (else `cascade` steps off the middle), shown, started.
    void open(GtkApplication* application, int cascade = 0);
    // The window closed and its machine stopped, as when the user closes it.
    void close();

    const std::string& host() const { return m_host; }
    bool is_open() const;
    MonitorWindow& monitor() { return *m_monitor; }
    OrientationSwitch& orientation_switch() { return *m_switch; }
    // Null before open().
    CpuPopover* popover() const { return m_popover.get(); }
    AlertNotifier* alerts() const { return m_alerts.get(); }

private:
    static gboolean on_watch(gpointer self);
    // The window's sections follow the machine's CPUs; the host has answered.
    void follow_clusters();

    const std::string m_host;
    std::unique_ptr<MachineSource> m_machine;
    Handlers m_handlers;
    std::unique_ptr<MonitorWindow> m_monitor;
    std::unique_ptr<OrientationSwitch> m_switch;
    std::unique_ptr<CpuPopover> m_popover;
    std::unique_ptr<AlertNotifier> m_alerts;
    guint m_watch_timer = 0;
    bool m_settled = false;
};
