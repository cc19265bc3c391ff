// One orientation switch, from its start until the settle callback has saved the
// settled geometry, for a 16- and a 256-CPU machine; the two layouts take turns and each
// has its geometry stored. The wall time holds the fixed 450 ms settle delay; the CPU time
// is the main thread's work: rebuilding, sizing, moving, refreshing and drawing the window.
// A second benchmark times the switch's own run alone. Needs an X display (Xvfb).

#include "app/app.h"
#include "app_fixture.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/placement.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Switching {
    TempTree home;
    TempTree machine;
    std::unique_ptr<App> app;

    Switching(int cpus, int horizontal_columns) {
        setenv("HOME", home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        unsetenv("VANTOREL_TRACE");
        fixture::tiered_machine(machine, {cpus / 2, cpus / 2});
        std::vector<int> busy;
        for (int i = 0; i < cpus; ++i)
            busy.push_back((i * 37) % 1000);
        app = std::make_unique<App>(fixture::sampled_reader(machine, busy, 60),
                                    std::make_unique<SystemMetrics>(machine.root()));
        const int vertical_columns = cpus > 16 ? 16 : 4;
        GeometryStore::instance().save(200, 50, placement::cards_width_for(vertical_columns), 900,
                                       vertical_columns, false);
        GeometryStore::instance().save(100, 300, 1400, 500, horizontal_columns, true);
        SettingsStore::instance().mutable_get() = Settings{};
        SettingsStore::instance().save();
        app->open_window();
        gtk_widget_show_all(app->monitor()->window());
        fixture::pump_events();
    }

    // Starts the switch to the other layout; the settle callback is then pending.
    void begin() {
        SettingsStore::instance().mutable_get().orientation =
            app->monitor()->horizontal() ? "vertical" : "horizontal";
        app->orientation_switch().run();
    }
    void settle() {
        while (app->orientation_switch().pending())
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
