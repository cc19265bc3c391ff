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

// The monitor window of one machine with its source, its layout switch, its card windows and
// its alerts: this machine's, or another one's with its geometry and layout kept apart. Another
// machine's window builds its sections once the machine first answers, again whenever it
// answers with other CPUs, and reports a machine that can never be watched. A closed window
// lets go of its source.
class MachineWindow {
public:
    struct Handlers {
        std::function<void(MachineWindow&)> gear;
        // The window is gone; its source let go of.
        std::function<void(MachineWindow&)> closed;
        // The machine can never be watched: why, in the words of libpcp or the resolver.
        std::function<void(MachineWindow&, const std::string& why)> failed;
        // Once, when the machine first answered or was found not to answer yet; not after
        // a failure. Never for this machine.
        std::function<void(MachineWindow&)> settled;
    };
    // How often another machine's window looks for the first answer and for a failure, and
    // afterwards for other CPUs and for a failure, at the pace of the machine's samples.
    static constexpr guint WATCH_INTERVAL_MS = 200;
    static constexpr guint FOLLOW_INTERVAL_MS = 1000;

    MachineWindow(const ActiveTheme& theme, std::shared_ptr<MachineSource> machine,
                  Handlers handlers);
    ~MachineWindow();
    MachineWindow(const MachineWindow&) = delete;
    MachineWindow& operator=(const MachineWindow&) = delete;

    // Created in the layout last chosen for it (another machine's falls back on this
    // machine's), placed from its stored geometry (else `cascade` steps off the middle); not
    // yet shown.
    void build(GtkApplication* application, int cascade = 0);
    // Shown, its source and its refresh started.
    void show();
    // The window closed, as when the user closes it.
    void close();

    // Empty for this machine.
    const std::string& host() const { return m_host; }
    bool is_open() const;
    MonitorWindow& monitor() { return *m_monitor; }
    // Null before build().
    OrientationSwitch* orientation_switch() const { return m_switch.get(); }
    CpuPopover* popover() const { return m_popover.get(); }
    AlertNotifier* alerts() const { return m_alerts.get(); }

    // To the front, with the card window of `cpu` open unless it is -1.
    void present(int cpu = -1);
    // Its geometry written now, when it is open.
    void save_geometry();

private:
    static gboolean on_watch(gpointer self);
    // The window's sections follow the machine's CPUs; the host has answered.
    void follow_clusters();

    const std::string m_host;
    std::shared_ptr<MachineSource> m_machine;
    Handlers m_handlers;
    std::unique_ptr<MonitorWindow> m_monitor;
    std::unique_ptr<OrientationSwitch> m_switch;
    std::unique_ptr<CpuPopover> m_popover;
    std::unique_ptr<AlertNotifier> m_alerts;
    guint m_watch_timer = 0;
    bool m_settled = false;
};
