#pragma once

#include "look/active_theme.h"
#include "machine/cpu_reader.h"
#include "machine/machine_source.h"
#include "machine/system_metrics.h"
#include "ui/settings_window.h"

#include <gtk/gtk.h>

#include <memory>

class MonitorWindow;
class OrientationSwitch;

// The composition root: builds the samplers, the look, the monitor window, its layout
// switch and the settings window, and wires them together; runs the program.
class App final : private SettingsActions {
public:
    // The machine's own samplers unless others are given.
    explicit App(std::unique_ptr<CPUReader> cpu_reader = nullptr,
                 std::unique_ptr<SystemMetrics> metrics = nullptr);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    int run(int argc, char** argv);

    // Settings, language, clusters, stored geometry, look and the placed window, not yet
    // shown; what the start does before its main loop.
    void open_window();
    // open_window, then the window shown, the samplers and the refresh started.
    void start();
    // The settings window, created on first use, shown over the monitor.
    void open_settings();
    // The geometry written now, then the main loop ended.
    void save_geometry_and_quit();

    MonitorWindow* monitor() const { return m_monitor.get(); }
    SettingsWindow* settings_window() const { return m_settings.get(); }
    OrientationSwitch& orientation_switch() { return *m_switch; }
    ActiveTheme& theme() { return m_theme; }

private:
    int columns() const override;
    void apply_columns(int columns) override;
    void orientation_changed() override;
    void language_changed() override;
    void look_changed() override;

    // The application id on the session bus and the main loop: the first start opens the
    // window, a later one raises it from its own process, which then ends with 0.
    int run_instance(int argc, char** argv);
    static void on_activate(GApplication* application, gpointer app);

    std::unique_ptr<MachineSource> m_machine;
    ActiveTheme m_theme;
    std::unique_ptr<MonitorWindow> m_monitor;
    std::unique_ptr<OrientationSwitch> m_switch;
    std::unique_ptr<SettingsWindow> m_settings;
    // Null when running without one, as in the tests that start the program directly.
    GtkApplication* m_application = nullptr;
    // The first activation started the program; later ones only present its window.
    bool m_started = false;
};
