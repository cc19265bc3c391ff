#pragma once

// A monitor window in a known state (clusters, columns, orientation, fake samplers)
// without the program's start-up sequence, for the GUI tests and benchmarks.

#include "look/active_theme.h"
#include "look/i18n.h"
#include "machine/cpu_reader.h"
#include "machine/snapshot.h"
#include "machine/system_metrics.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "ui/monitor/monitor_window.h"
#include "ui/placement/window_way.h"
#include "ui/settings/settings_window.h"

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

inline CpuCluster cluster(int first_cpu, int count, int color_index, double max_mhz = 0.0) {
    CpuCluster c;
    c.name_key = "Performance";
    c.color_index = color_index;
    c.max_freq_mhz = max_mhz;
    for (int i = 0; i < count; ++i)
        c.cpu_indices.push_back(first_cpu + i);
    return c;
}

// Clusters of the given sizes, CPUs numbered on from 0, colours 0, 1, 2, ...
inline std::vector<CpuCluster> clusters(std::initializer_list<int> sizes) {
    std::vector<CpuCluster> out;
    int next = 0;
    for (int size : sizes) {
        out.push_back(cluster(next, size, static_cast<int>(out.size()) % 4));
        next += size;
    }
    return out;
}

// A configure event as the window manager sends one, through the window's handlers.
inline void send_configure(GtkWidget* window, GdkEventConfigure event) {
    event.window = gtk_widget_get_window(window);
    event.send_event = TRUE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "configure-event", &event, &handled);
}

inline void pump_events() {
    for (int i = 0; i < 30; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A /proc/stat text whose CPU i has spent busy[i] of every 1000 ticks busy, `round` times over.
inline std::string proc_stat(const std::vector<int>& busy, int round) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (size_t i = 0; i < busy.size(); ++i) {
        const long user = static_cast<long>(busy[i]) * round;
        const long idle = static_cast<long>(1000 - busy[i]) * round;
        text += "cpu" + std::to_string(i) + " " + std::to_string(user) + " 0 0 " +
                std::to_string(idle) + " 0 0 0 0 0 0\n";
    }
    return text + "intr 0\n";
}

// A machine whose CPUs form tiers of maximum clock of the given sizes, the fastest first:
// one cluster each.
inline void tiered_machine(const TempTree& tree, std::initializer_list<int> sizes) {
    int cpu = 0;
    int tier = 0;
    std::string cpuinfo;
    for (int size : sizes) {
        for (int i = 0; i < size; ++i, ++cpu) {
            const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
            tree.write(dir + "/cpufreq/cpuinfo_max_freq",
                       std::to_string(5000000 - tier * 1500000) + "\n");
            tree.write(dir + "/topology/physical_package_id", "0\n");
            tree.write(dir + "/topology/core_id", std::to_string(cpu) + "\n");
            cpuinfo += "processor\t: " + std::to_string(cpu) + "\nmodel name\t: Test CPU\n\n";
        }
        ++tier;
    }
    tree.write("sys/devices/system/cpu/present", "0-" + std::to_string(cpu - 1) + "\n");
    tree.write("sys/devices/system/cpu/online", "0-" + std::to_string(cpu - 1) + "\n");
    tree.write("proc/cpuinfo", cpuinfo);
    std::vector<int> idle(static_cast<size_t>(cpu), 0);
    tree.write("proc/stat", proc_stat(idle, 1));
}

// A load sampler over a fake /proc/stat that has already taken `samples` samples.
inline std::unique_ptr<CPUReader> sampled_reader(const TempTree& tree, const std::vector<int>& busy,
                                                 int samples) {
    tree.write("proc/stat", proc_stat(busy, 1));
    auto reader = std::make_unique<CPUReader>(tree.root());
    reader->take_first_sample();
    for (int round = 2; round < samples + 2; ++round) {
        tree.write("proc/stat", proc_stat(busy, round));
        reader->sample_once();
    }
    return reader;
}

} // namespace fixture

// What the program hands a settings window, in the look `theme`.
inline SettingsServices settings_services(const ActiveTheme& theme) {
    return {SettingsStore::instance(), I18n::instance(), WindowWay::instance(), theme};
}

// The monitor window as the program builds it, fed from samplers the test owns, opened but
// neither placed nor shown, so its size is the test's. The look is light until applied.
class TestMonitor {
public:
    explicit TestMonitor(std::vector<CpuCluster> clusters, bool horizontal = false, int columns = 1,
                         std::unique_ptr<CPUReader> reader = std::make_unique<CPUReader>(),
                         std::unique_ptr<SystemMetrics> metrics = std::make_unique<SystemMetrics>())
        : m_theme(SettingsStore::instance().get(), I18n::instance()), m_reader(std::move(reader)),
          m_metrics(std::move(metrics)),
          m_window(MonitorServices{m_theme, SettingsStore::instance().get(), I18n::instance(),
                                   WindowWay::instance(), GeometryStore::instance()},
                   std::move(clusters), [this] { return snapshot(); }) {
        m_window.set_layout(horizontal, columns);
    }

    MonitorWindow& open() {
        m_window.open(nullptr);
        return m_window;
    }

    // What the samplers hold now, as each refresh reads it.
    Snapshot snapshot() const { return take_snapshot(*m_reader, *m_metrics); }
    MonitorWindow& window() { return m_window; }
    ActiveTheme& theme() { return m_theme; }
    CPUReader& reader() { return *m_reader; }
    SystemMetrics& metrics() { return *m_metrics; }
    // Hands the monitor `reader` and takes back the one it had.
    void swap_reader(std::unique_ptr<CPUReader>& reader) { std::swap(m_reader, reader); }
    void set_metrics(std::unique_ptr<SystemMetrics> metrics) { m_metrics = std::move(metrics); }

private:
    ActiveTheme m_theme;
    std::unique_ptr<CPUReader> m_reader;
    std::unique_ptr<SystemMetrics> m_metrics;
    MonitorWindow m_window;
};

// Stands in for the program behind the settings window and counts what it was asked.
struct RecordingActions : SettingsActions {
    int monitor_columns = 1;
    std::vector<int> applied;
    bool monitor_horizontal = false;
    std::vector<bool> chosen_layouts;
    int language_changes = 0;
    int look_changes = 0;
    int workspaces_changes = 0;
    int alerts_changes = 0;

    int columns() const override { return monitor_columns; }
    void apply_columns(int columns) override { applied.push_back(columns); }
    bool horizontal() const override { return monitor_horizontal; }
    void choose_layout(bool horizontal) override { chosen_layouts.push_back(horizontal); }
    void language_changed() override { ++language_changes; }
    void look_changed() override { ++look_changes; }
    void workspaces_changed() override { ++workspaces_changes; }
    void alerts_changed() override { ++alerts_changes; }
};
