// The fleet window watching 1, 10, 20 and 50 hosts through private pmcds on loopback, each
// serving this machine's own /proc and /sys; 50 hosts are several sources against each of
// ten pmcds. Reports the client's CPU time per second (its fetch threads, the refresh and the
// drawing of the rows), the time of one refresh (every row taken from its source and drawn
// into a frame), and for 10 hosts the time from opening the window to its first frame and to
// every row's first figures. Needs an X display (Xvfb).

#include "look/active_theme.h"
#include "look/i18n.h"
#include "machine/pcp_host.h"
#include "machine/pcp_machine.h"
#include "private_pmcd.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "ui/fleet/fleet_window.h"
#include "ui/placement/window_way.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t MOST_PMCDS = 10;
constexpr auto MEASURED_FOR = 10s;

double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The main loop as the program runs it: asleep but for its timers and events.
void run_loop_for(std::chrono::milliseconds length) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(
        static_cast<guint>(length.count()),
        +[](gpointer quit) {
            g_main_loop_quit(static_cast<GMainLoop*>(quit));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

template <typename Done> bool run_loop_until(Done done, std::chrono::seconds limit = 30s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && !done())
        run_loop_for(1ms);
    return done();
}

std::vector<std::unique_ptr<PrivatePmcd>>& pmcds() {
    static std::vector<std::unique_ptr<PrivatePmcd>> started;
    return started;
}

bool start_pmcds(benchmark::State& state, size_t count) {
    while (pmcds().size() < count) {
        auto pmcd = std::make_unique<PrivatePmcd>("/");
        if (!pmcd->start()) {
            state.SkipWithError(pmcd->reason().c_str());
            return false;
        }
        pmcds().push_back(std::move(pmcd));
    }
    return true;
}

struct Fleet {
    explicit Fleet(size_t hosts) {
        std::vector<std::string> names;
        std::vector<std::shared_ptr<MachineSource>> sources;
        for (size_t i = 0; i < hosts; ++i) {
            names.push_back(pmcds()[i % pmcds().size()]->host());
            sources.push_back(std::make_shared<PcpMachine>(names.back()));
        }
        window = std::make_unique<FleetWindow>(
            FleetServices{theme, SettingsStore::instance().get(), I18n::instance(),
                          WindowWay::instance(), GeometryStore::for_fleet()},
            names, std::move(sources));
        // Each size its own height, as each fleet of other hosts takes.
        window->set_other_hosts(true);
    }
    bool all_answer() const {
        for (const FleetWindow::RowView& view : window->rows())
            if (view.row.state != fleet_row::State::ANSWERING || view.row.history.size() < 2)
                return false;
        return true;
    }
    ActiveTheme theme{SettingsStore::instance().get(), I18n::instance()};
    std::unique_ptr<FleetWindow> window;
};

// One refresh as the timer does it, and the frame it leads to: every row drawn.
double refresh_ms(FleetWindow& window) {
    GtkWidget* toplevel = window.window();
    const int w = gtk_widget_get_allocated_width(toplevel);
    const int h = gtk_widget_get_allocated_height(toplevel);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(image);
    const auto start = Clock::now();
    window.update();
    gtk_widget_draw(toplevel, cr);
    const double ms = ms_since(start);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return ms;
}

void BM_Fleet(benchmark::State& state) {
    const auto hosts = static_cast<size_t>(state.range(0));
    if (!start_pmcds(state, std::min(hosts, MOST_PMCDS)))
        return;
    for (auto _ : state) {
        Fleet fleet(hosts);
        const auto opened = Clock::now();
        bool drawn = false;
        fleet.window->open(nullptr);
        g_signal_connect(fleet.window->window(), "draw",
                         G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) {
                             *static_cast<bool*>(flag) = true;
                             return FALSE;
                         }),
                         &drawn);
        run_loop_until([&] { return drawn; });
        state.counters["first_frame_ms"] = ms_since(opened);
        if (!run_loop_until([&] { return fleet.all_answer(); })) {
            state.SkipWithError("not every host answered");
            return;
        }
        state.counters["all_rows_ms"] = ms_since(opened);

        const double before = own_cpu_seconds();
        run_loop_for(MEASURED_FOR);
        state.counters["client_cpu_ms_per_s"] = (own_cpu_seconds() - before) * 1000 /
                                                std::chrono::duration<double>(MEASURED_FOR).count();
        double total = 0;
        double worst = 0;
        constexpr int REFRESHES = 20;
        for (int i = 0; i < REFRESHES; ++i) {
            run_loop_for(std::chrono::milliseconds(sampling::INTERVAL));
            const double ms = refresh_ms(*fleet.window);
            total += ms;
            worst = std::max(worst, ms);
        }
        state.counters["refresh_ms"] = total / REFRESHES;
        state.counters["worst_refresh_ms"] = worst;
        if (const char* picture = std::getenv("FLEET_BENCH_PNG"); picture && hosts == 10) {
            GtkWidget* toplevel = fleet.window->window();
            cairo_surface_t* image = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, gtk_widget_get_allocated_width(toplevel),
                gtk_widget_get_allocated_height(toplevel));
            cairo_t* cr = cairo_create(image);
            gtk_widget_draw(toplevel, cr);
            cairo_destroy(cr);
            cairo_surface_write_to_png(image, picture);
            cairo_surface_destroy(image);
        }
        fleet.window->close();
    }
}
BENCHMARK(BM_Fleet)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The fleet's stored geometry and hosts go to a home of the benchmark's own.
    static TempTree home;
    setenv("HOME", home.root().c_str(), 1);
    pcp_host::prepare_library();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "needs a display\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    pmcds().clear();
    return 0;
}
