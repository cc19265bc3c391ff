#pragma once

#include "app/machine_window.h"
#include "look/active_theme.h"
#include "machine/cpu_reader.h"
#include "machine/machine_source.h"
#include "machine/machine_sources.h"
#include "machine/system_metrics.h"
#include "ui/settings/settings_window.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class FleetWindow;
class CpuPopover;
class MonitorWindow;
class OrientationSwitch;

// The composition root: builds the samplers, the look, the machines' windows and the
// settings window, and wires them together; runs the program.
class App final : private SettingsActions {
public:
    // The machine's own samplers unless others are given.
    explicit App(std::unique_ptr<CPUReader> cpu_reader = nullptr,
                 std::unique_ptr<SystemMetrics> metrics = nullptr);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    int run(int argc, char** argv);

    // Settings, language, clusters, stored geometry, look and this machine's placed window,
    // not yet shown, in place of one it had; what the start does before its main loop.
    void open_window();
    // The windows the command line names, shown and started: this machine's, or those of
    // the machines named with --host.
    void start();
    // open_window, then the window shown, the samplers and the refresh started.
    void start_local();
    // What became of a watch: 0 when the window is open (answering or waiting for its host),
    // else the status a start would end with, and why.
    using WatchReply = std::function<void(int status, const std::string& why)>;
    // Another machine's window beside the others, opened and started; `host` in libpcp's
    // host string. A password it needs is asked for first, unless another view of the host
    // has its source running already.
    void watch(const std::string& host, WatchReply reply = {});
    // The fleet window of these hosts (libpcp's host strings, in order), in place of one open
    // before; they are stored as the last fleet.
    void open_fleet(const std::vector<std::string>& hosts);
    FleetWindow* fleet() const { return m_fleet.get(); }
    // The settings window, created on first use, shown over the monitor.
    void open_settings();
    // The geometry written now, then the main loop ended.
    void save_geometry_and_quit();

    // This machine's window and its parts; null, or not to be called, before open_window().
    MonitorWindow* monitor() const;
    OrientationSwitch& orientation_switch() const;
    CpuPopover* cpu_popover() const;
    // The windows of other machines, in the order they were opened.
    std::span<const std::unique_ptr<MachineWindow>> host_windows() const;
    SettingsWindow* settings_window() const { return m_settings.get(); }
    ActiveTheme& theme() { return m_theme; }
    // Each watched machine's one source, which every view of it shares.
    MachineSources& sources() { return m_sources; }

private:
    int columns() const override;
    void apply_columns(int columns) override;
    bool horizontal() const override;
    void choose_layout(bool horizontal) override;
    void language_changed() override;
    void look_changed() override;
    void workspaces_changed() override;
    void alerts_changed() override;

    // The application id on the session bus and the main loop: the first start opens the
    // window, a later one raises it from its own process, which then ends with 0, or hands
    // its hosts over (hand_over).
    int run_instance(int argc, char** argv);
    // A later start's hosts handed to the running instance; the status to end with once it
    // has said what became of each (its messages on this start's standard error).
    int hand_over();
    // Says on the bus what became of a host handed over.
    void announce_watch(const std::string& host, int status, const std::string& why);
    static void on_activate(GApplication* application, gpointer app);
    // A later start's --host, handed over on the session bus.
    static void on_watch(GSimpleAction* action, GVariant* host, gpointer app);
    // A later start's --fleet, handed over with its hosts.
    static void on_fleet(GSimpleAction* action, GVariant* hosts, gpointer app);
    // An alert's notification or its "Show" button: the window of its host to the front,
    // and a pegged CPU's card window opened.
    static void on_show_alert(GSimpleAction* action, GVariant* target, gpointer app);
    void show_alert(const std::string& host, int cpu);
    // Settings, language and look, once, before the first window.
    void prepare_look();
    void open_settings_for(MachineWindow& window);
    // The message said, and shown in a dialog where other windows run on; the window closed.
    void host_failed(MachineWindow& window, const std::string& message);
    // This machine's window, first in the list; null when there is none.
    MachineWindow* local_window() const;
    // The window whose columns and layout the settings change: the one whose gear opened
    // them, else this machine's.
    MachineWindow* settings_target() const;
    // What every window's gear and close do.
    MachineWindow::Handlers window_handlers();
    // Ends the program once no monitor window is left.
    void window_closed();

    std::shared_ptr<MachineSource> m_machine;
    MachineSources m_sources;
    ActiveTheme m_theme;
    // This machine's first when it has one, then the others as they were opened.
    std::vector<std::unique_ptr<MachineWindow>> m_windows;
    std::unique_ptr<SettingsWindow> m_settings;
    // The window whose gear opened the settings.
    MachineWindow* m_settings_owner = nullptr;
    // The machines the command line named; none for this machine.
    std::vector<std::string> m_start_hosts;
    // The hosts of the fleet the command line named.
    std::vector<std::string> m_start_fleet;
    std::unique_ptr<FleetWindow> m_fleet;
    bool m_look_prepared = false;
    // Set when the program is to end with a status of its own.
    int m_exit_status = 0;
    // Null when running without one, as in the tests that start the program directly.
    GtkApplication* m_application = nullptr;
    // The first activation started the program; later ones only present its window.
    bool m_started = false;
    // Ending: no window opens any more.
    bool m_quitting = false;
};
