// One orientation switch, from rebuild_layout() until the settle callback has saved the
// settled geometry, for a 16- and a 256-CPU machine; the two layouts take turns and each
// has its geometry stored. The wall time holds the fixed 450 ms settle delay; the CPU time
// is the main thread's work: rebuilding, sizing, moving, refreshing and drawing the window.
// A second benchmark times rebuild_layout() alone. Needs an X display (Xvfb).

#include "app_fixture.h"
#include "store/geometry_store.h"
#include "store/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Switching {
    TempTree home;
    TempTree machine;
    App app;

    Switching(int cpus, int horizontal_columns) {
        setenv("HOME", home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        unsetenv("VANTOREL_TRACE");
        std::vector<int> busy;
        for (int i = 0; i < cpus; ++i)
            busy.push_back((i * 37) % 1000);
        AppTestAccess::set_cpu_reader(app, fixture::sampled_reader(machine, busy, 60));
        AppTestAccess::set_sys_metrics(app, std::make_unique<SystemMetrics>(machine.root()));
        AppTestAccess::set_clusters(app, {fixture::cluster(0, cpus / 2, 0, 4700),
                                          fixture::cluster(cpus / 2, cpus / 2, 1, 3600)});
        const int vertical_columns = cpus > 16 ? 16 : 4;
        GeometryStore::instance().save(200, 50, App::cards_width_for(vertical_columns), 900,
                                       vertical_columns, false);
        GeometryStore::instance().save(100, 300, 1400, 500, horizontal_columns, true);
        SettingsStore::instance().mutable_get() = Settings{};
        AppTestAccess::set_columns(app, vertical_columns);
        app.create_window();
        gtk_widget_show_all(app.window());
        fixture::pump_events();
    }
    ~Switching() {
        if (app.window())
            gtk_widget_destroy(app.window());
    }

    // Starts the switch to the other layout; the settle callback is then pending.
    void begin() {
        SettingsStore::instance().mutable_get().orientation =
            app.is_horizontal() ? "vertical" : "horizontal";
        app.rebuild_layout();
    }
    void settle() {
        while (AppTestAccess::switch_sources(app)[2] != 0)
            g_main_context_iteration(nullptr, TRUE);
    }
};

bool display_ready(benchmark::State& state) {
    if (gtk_init_check(nullptr, nullptr) && gdk_display_get_default())
        return true;
    state.SkipWithError("no display");
    return false;
}

void BM_SwitchUntilSettled(benchmark::State& state) {
    if (!display_ready(state))
        return;
    const int cpus = static_cast<int>(state.range(0));
    Switching switching(cpus, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        switching.begin();
        switching.settle();
    }
}

void BM_RebuildLayoutOnly(benchmark::State& state) {
    if (!display_ready(state))
        return;
    Switching switching(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        switching.begin();
        state.PauseTiming();
        switching.settle();
        state.ResumeTiming();
    }
}

// 16 CPUs with the horizontal layout's default single row; 256 CPUs in rows of 16.
BENCHMARK(BM_SwitchUntilSettled)
    ->Args({16, 1})
    ->Args({256, 16})
    ->Iterations(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildLayoutOnly)
    ->Args({16, 1})
    ->Args({256, 16})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
