// One full refresh of the monitor window, for a 64- and a 256-CPU machine: update() with new
// data, which changes every label and paints every chart on the display, until the X
// server has done it too. Needs an X display (Xvfb).
// BM_RefreshWithBridge compares the accessibility bridge's share: run it under a session
// bus (dbus-run-session) and once more with NO_AT_BRIDGE=1, which keeps the bridge out.

#include "app_fixture.h"
#include "store/settings.h"
#include "ui/monitor/readout_format.h"
#include "ui/render/chart_painter.h"
#include "ui/render/chart_raster.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void write_fake_machine(const TempTree& tree, int cpus) {
    for (int i = 0; i < cpus; ++i) {
        const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
        tree.write(cpu + "/topology/physical_package_id", "0\n");
        tree.write(cpu + "/topology/core_id", std::to_string(i / 2) + "\n");
        tree.write(cpu + "/cpufreq/scaling_cur_freq", std::to_string(2000000 + i * 7000) + "\n");
        tree.write(cpu + "/cpufreq/cpuinfo_max_freq", "4700000\n");
    }
    tree.write("proc/meminfo", "MemTotal: 32505856 kB\nMemAvailable: 19922944 kB\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "65000\n");
}

// A load sampler over a fake /proc/stat whose CPUs each jump by almost half their time from
// one sample to the next, as under a load that keeps changing: every chart is jagged.
std::unique_ptr<CPUReader> jagged_reader(const TempTree& tree, int cpus, int samples, int phase) {
    std::vector<long> user(static_cast<size_t>(cpus), 0);
    std::vector<long> idle(static_cast<size_t>(cpus), 0);
    auto write = [&](int round) {
        std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < cpus; ++i) {
            const long busy = (i * 37 + round * 450 + phase * 500) % 1000;
            user[static_cast<size_t>(i)] += busy;
            idle[static_cast<size_t>(i)] += 1000 - busy;
            text += "cpu" + std::to_string(i) + " " + std::to_string(user[static_cast<size_t>(i)]) +
                    " 0 0 " + std::to_string(idle[static_cast<size_t>(i)]) + " 0 0 0 0 0 0\n";
        }
        tree.write("proc/stat", text + "intr 0\n");
    };
    write(0);
    auto reader = std::make_unique<CPUReader>(tree.root());
    reader->take_first_sample();
    for (int round = 1; round <= samples; ++round) {
        write(round);
        reader->sample_once();
    }
    return reader;
}

struct Refresh {
    TempTree tree;
    std::unique_ptr<TestMonitor> test_monitor;
    std::vector<GtkWidget*> charts;
    std::vector<std::unique_ptr<chart_painter::ChartLayer>> layers;
    std::vector<cairo_surface_t*> surfaces;
    TempTree other_tree;
    std::unique_ptr<CPUReader> other; // a second load picture, so every label changes

    // Steady loads, or with `jagged` loads that jump at every sample.
    Refresh(int cpus, int columns, bool jagged = false) {
        write_fake_machine(tree, cpus);
        std::vector<int> busy;
        for (int i = 0; i < cpus; ++i)
            busy.push_back((i * 37) % 1000);
        std::unique_ptr<CPUReader> reader =
            jagged ? jagged_reader(tree, cpus, 60, 0) : fixture::sampled_reader(tree, busy, 60);
        for (int& b : busy)
            b = 1000 - b;
        other = jagged ? jagged_reader(other_tree, cpus, 60, 1)
                       : fixture::sampled_reader(other_tree, busy, 60);
        auto metrics = std::make_unique<SystemMetrics>(tree.root());
        metrics->sample_once();
        test_monitor = std::make_unique<TestMonitor>(
            std::vector<CpuCluster>{fixture::cluster(0, cpus / 2, 0, 4700),
                                    fixture::cluster(cpus / 2, cpus / 2, 1, 3600)},
            false, columns, std::move(reader), std::move(metrics));
        MonitorWindow& window = test_monitor->open();
        gtk_window_set_default_size(GTK_WINDOW(window.window()), 58 * columns + 8, 1000);
        gtk_widget_show_all(window.window());
        fixture::pump_events();
        window.update();

        charts.push_back(window.panel().total_chart);
        for (const MonitorWindow::Section& section : window.sections())
            for (const MonitorWindow::Card& card : section.cards)
                charts.push_back(card.chart);
        for (GtkWidget* chart : charts) {
            surfaces.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                          gtk_widget_get_allocated_width(chart),
                                                          gtk_widget_get_allocated_height(chart)));
            layers.push_back(std::make_unique<chart_painter::ChartLayer>());
        }
    }
    ~Refresh() {
        for (cairo_surface_t* s : surfaces)
            cairo_surface_destroy(s);
    }

    MonitorWindow& monitor() { return test_monitor->window(); }
    void swap() { test_monitor->swap_reader(other); }

    // Each chart as its draw handler paints it, through a layer of its own.
    void paint_all() {
        const Snapshot& snapshot = monitor().snapshot();
        for (size_t i = 0; i < charts.size(); ++i) {
            const auto* meta =
                static_cast<const ChartMeta*>(g_object_get_data(G_OBJECT(charts[i]), "meta"));
            cairo_t* cr = cairo_create(surfaces[i]);
            chart_painter::draw_through_layer(
                *layers[i], cr, gtk_widget_get_allocated_width(charts[i]),
                gtk_widget_get_allocated_height(charts[i]),
                chart_painter::chart_inputs(snapshot, meta->cpu_index),
                group_color(SettingsStore::instance().get(), meta->color_index),
                test_monitor->theme().palette());
            cairo_destroy(cr);
        }
    }
};

// A screen reader's stand-in in a child process: it walks the whole tree, so that every
// accessible object exists, and listens to the events a screen reader listens to.
struct ScreenReader {
    pid_t pid = -1;
    int objects = 0;

    // Runs the main loop meanwhile: the bridge answers the walk from there.
    bool start() {
        int out[2];
        if (pipe(out) != 0)
            return false;
        const std::string app = std::to_string(getpid());
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl("/usr/bin/python3", "python3", VANTOREL_BENCH_DIR "/screen_reader_stub.py",
                  app.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        std::string said;
        for (int i = 0; i < 30000 && said.find('\n') == std::string::npos; ++i) {
            while (gtk_events_pending())
                gtk_main_iteration();
            char buffer[64];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                said.append(buffer, static_cast<size_t>(n));
            else if (n == 0)
                break;
            usleep(1000);
        }
        close(out[0]);
        return std::sscanf(said.c_str(), "ready %d", &objects) == 1 && objects > 1;
    }
    ~ScreenReader() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool display_ready(benchmark::State& state) {
    if (gtk_init_check(nullptr, nullptr) && gdk_display_get_default())
        return true;
    state.SkipWithError("no display");
    return false;
}

// BM_FullRefresh/N/1: every history jagged, each sample far from the one before.
void BM_FullRefresh(benchmark::State& state) {
    if (!display_ready(state))
        return;
    const int cpus = static_cast<int>(state.range(0));
    Refresh refresh(cpus, 16, state.range(1) != 0);
    state.counters["chart_px"] =
        static_cast<double>(gtk_widget_get_allocated_width(refresh.charts.back())) *
        gtk_widget_get_allocated_height(refresh.charts.back());
    GdkDisplay* display = gdk_display_get_default();
    for (auto _ : state) {
        // Every percentage and every history differs from the refresh before.
        refresh.swap();
        refresh.monitor().update();
        gdk_display_sync(display);
    }
}

// A refresh whose data did not change: nothing to paint, no label to set.
void BM_UpdateOnly(benchmark::State& state) {
    if (!display_ready(state))
        return;
    Refresh refresh(static_cast<int>(state.range(0)), 16);
    for (auto _ : state)
        refresh.monitor().update();
}

// Every chart painted into an image surface of its own: the drawing alone, without
// the display.
void BM_PaintOnly(benchmark::State& state) {
    if (!display_ready(state))
        return;
    Refresh refresh(static_cast<int>(state.range(0)), 16);
    for (auto _ : state)
        refresh.paint_all();
}

// One card chart, by the parts it paints: 0 background and grid, 1 with the clock text,
// 2 with the graph, 3 with both.
void BM_PaintOneChart(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 54, h);
    const std::deque<double> history =
        parts & 2 ? std::deque<double>(60, 0.4) : std::deque<double>();
    const std::vector<std::string> clock_texts =
        parts & 1 ? readout_format::freq_texts(3456) : std::vector<std::string>();
    const Palette pal = Palette::light_look();
    const Rgb accent{0.0, 0.5, 0.85};
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        chart_painter::paint_chart(cr, 54, h, history, accent, pal, clock_texts, -1.0);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}

// The program's rasterizer alone on one card's chart: an idle history (low, jittering by a
// few percent), a busy one (every sample far from the last) and a steady one (one load
// throughout, as BM_FullRefresh's), at the size of a 256-CPU window's cards and a 16-CPU
// one's, from its layer and filled layer into a frame as a frame paints it.
void BM_RasterChart(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int w = 54;
    const int h = static_cast<int>(state.range(1));
    std::deque<double> history;
    for (int i = 0; i < 60; ++i)
        history.push_back(kind == 1   ? ((i * 37) % 100) / 100.0
                          : kind == 2 ? 0.37
                                      : 0.03 + 0.02 * ((i * 7) % 3));
    cairo_surface_t* under = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_t* filled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    const Rgb accent{0.0, 0.5, 0.85};
    chart_raster::fill_whole(under, filled, accent);
    for (auto _ : state)
        chart_raster::paint_graph(image, 0, 0, w, h, history, accent, 1.2, 1.0, filled, under);
    for (cairo_surface_t* s : {under, filled, image})
        cairo_surface_destroy(s);
}

// One refresh in which every percentage changes, and the main-loop work it leaves (the
// window's own relayout and repaint, and the bridge sends its events from there); with a
// stand-in screen reader when the second argument is 1. "objects" counts what the
// reader's walk found; "refresh_ms" is update() with the painting of every chart alone,
// "loop_ms" the main loop's share.
void BM_RefreshWithBridge(benchmark::State& state) {
    if (!display_ready(state))
        return;
    Refresh refresh(static_cast<int>(state.range(0)), 16);
    ScreenReader reader;
    if (state.range(1) == 1 && !reader.start()) {
        state.SkipWithError("no accessibility bus: needs a session bus and no NO_AT_BRIDGE");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration refreshing{};
    Clock::duration looping{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        refresh.swap();
        refresh.monitor().update();
        const Clock::time_point refreshed = Clock::now();
        while (gtk_events_pending())
            gtk_main_iteration();
        refreshing += refreshed - start;
        looping += Clock::now() - refreshed;
    }
    auto per_iteration_ms = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["objects"] = reader.objects;
    state.counters["refresh_ms"] = per_iteration_ms(refreshing);
    state.counters["loop_ms"] = per_iteration_ms(looping);
}

BENCHMARK(BM_PaintOneChart)->ArgsProduct({{0, 1, 2, 3}, {30, 120}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterChart)->ArgsProduct({{0, 1, 2}, {28, 60}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRefresh)
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({64, 1})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateOnly)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOnly)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshWithBridge)->Args({256, 0})->Args({256, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
