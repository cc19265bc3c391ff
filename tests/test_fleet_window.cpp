#include "app/machine_window.h"
#include "pcp_widget_test.h"
#include "pmcd_connections.h"
#include "private_pmproxy.h"
#include "served_machine.h"
#include "store/fleet_hosts.h"
#include "ui/fleet/fleet_window.h"
#include "ui/monitor/readout_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace served_machine;

// A machine whose first CPU is busy and whose second idles, at `round` seconds.
StatLines busy_and_idle(int cpus, uint64_t round) {
    StatLines lines;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        const uint64_t busy = cpu == 0 ? 90 : 10;
        lines.push_back(
            std::vector<uint64_t>{busy * round, 0, 0, (100 - busy) * round, 0, 0, 0, 0});
    }
    return lines;
}

// The program's fleet window in this process, against pmcds of the test's own.
class FleetWindowTest : public PcpWidgetTest {
protected:
    std::string serve() override {
        const std::string why = PrivatePmcd::missing_tool();
        if (!why.empty())
            return why;
        for (auto& machine : m_machines) {
            machine = std::make_unique<ServedMachine>(two_tier_pair, 2);
            advance(*machine);
            if (!machine->pmcd.start())
                return machine->pmcd.reason();
        }
        return {};
    }

    void advance(ServedMachine& machine) {
        machine.tree.replace("proc/stat", proc_stat(busy_and_idle(machine.cpus, ++m_round)));
    }

    // Runs the main loop until `done` holds, the machines' counters moving on each second.
    bool loop_until(const std::function<bool()>& done) {
        auto last = std::chrono::steady_clock::now();
        return eventually(
            [&] {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                if (std::chrono::steady_clock::now() - last > 500ms) {
                    last = std::chrono::steady_clock::now();
                    for (auto& machine : m_machines)
                        if (machine->pmcd.pid() > 0)
                            advance(*machine);
                }
                return done();
            },
            30s);
    }

    // The row's area as drawn now: its pixel at x, y.
    static Rgb pixel(GtkWidget* area, int x, int y) {
        const int w = gtk_widget_get_allocated_width(area);
        const int h = gtk_widget_get_allocated_height(area);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(image);
        gtk_widget_draw(area, cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        const auto* data = cairo_image_surface_get_data(image);
        const uint32_t value = *reinterpret_cast<const uint32_t*>(
            data + y * cairo_image_surface_get_stride(image) + x * 4);
        cairo_surface_destroy(image);
        return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                (value & 0xFF) / 255.0};
    }

    static bool near(const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) < 0.01 && std::abs(a.g - b.g) < 0.01 &&
               std::abs(a.b - b.b) < 0.01;
    }

    std::unique_ptr<ServedMachine> m_machines[2];
    uint64_t m_round = 0;
};

// Each host its row, its cells in the cards' load colours; a host gone is dimmed and says
// that it reconnects while the other runs on; a click opens the host's own window; the
// fleet is stored for the next start.
TEST_F(FleetWindowTest, RowsFollowTheirHostsAndOpenTheirWindows) {
    m_app = std::make_unique<App>();
    const std::vector<std::string> hosts = {m_machines[0]->pmcd.host(), m_machines[1]->pmcd.host()};
    m_app->open_fleet(hosts);
    ASSERT_NE(m_app->fleet(), nullptr);
    const FleetWindow& fleet = *m_app->fleet();
    EXPECT_EQ(fleet_hosts::load(), hosts);
    ASSERT_EQ(fleet.rows().size(), 2u);
    const FleetWindow::RowView& first = fleet.rows()[0];
    const FleetWindow::RowView& second = fleet.rows()[1];
    EXPECT_EQ(first.row.host, hosts[0]);
    EXPECT_EQ(second.row.host, hosts[1]);

    const auto loaded = [](const FleetWindow::RowView& view) {
        const auto& cells = view.row.cells;
        return view.row.state == fleet_row::State::ANSWERING && cells.size() == 2 &&
               std::abs(cells[0] - 0.9) < 0.02 && std::abs(cells[1] - 0.1) < 0.02;
    };
    ASSERT_TRUE(loop_until([&] { return loaded(first) && loaded(second); }));
    EXPECT_EQ(first.row.tooltip, "Core 1: 90%\nCore 2: 10%");
    AtkObject* accessible = gtk_widget_get_accessible(first.box);
    EXPECT_EQ(std::string(atk_object_get_name(accessible)), hosts[0]);
    EXPECT_EQ(std::string(atk_object_get_description(accessible)), "Load: " + first.row.total_text);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_LIST_ITEM);

    // Each cell in the colour of its CPU's load, as the cards have it.
    const int width = gtk_widget_get_allocated_width(first.area);
    for (int cpu = 0; cpu < 2; ++cpu) {
        SCOPED_TRACE(cpu);
        const GdkRectangle cell =
            FleetWindow::cell_rect(first.row.shape, cpu, FleetWindow::strip_x(width),
                                   FleetWindow::strip_width(width), fleet.row_height());
        Rgb expected;
        readout_format::usage_color(first.row.cells[static_cast<size_t>(cpu)],
                                    m_app->theme().palette(), expected.r, expected.g, expected.b);
        EXPECT_TRUE(
            near(pixel(first.area, cell.x + cell.width / 2, cell.y + cell.height / 2), expected));
    }

    // A host that hangs holds up none of the others.
    m_machines[1]->pmcd.pause();
    ASSERT_TRUE(loop_until([&] { return second.row.state == fleet_row::State::WAITING; }));
    const size_t before = first.row.history.size();
    EXPECT_TRUE(loop_until([&] { return first.row.history.size() > before + 1; }));
    m_machines[1]->pmcd.resume();
    ASSERT_TRUE(loop_until([&] { return loaded(second); }));

    m_machines[1]->pmcd.kill_now();
    ASSERT_TRUE(loop_until([&] { return second.row.state == fleet_row::State::WAITING; }));
    EXPECT_EQ(second.row.status_text, "Reconnecting to " + hosts[1] + "…");
    EXPECT_EQ(std::string(atk_object_get_description(gtk_widget_get_accessible(second.box))),
              "Load: " + second.row.total_text + ", Reconnecting to " + hosts[1] + "…");
    // Dimmed: its busy cell is no longer in the busy colour.
    {
        const GdkRectangle cell =
            FleetWindow::cell_rect(second.row.shape, 0, FleetWindow::strip_x(width),
                                   FleetWindow::strip_width(width), fleet.row_height());
        Rgb busy;
        readout_format::usage_color(0.9, m_app->theme().palette(), busy.r, busy.g, busy.b);
        EXPECT_FALSE(
            near(pixel(second.area, cell.x + cell.width / 2, cell.y + cell.height / 2), busy));
    }
    const size_t samples = first.row.history.size();
    EXPECT_TRUE(loop_until([&] {
        return first.row.history.size() > samples && first.row.state == fleet_row::State::ANSWERING;
    }));
    // Back by itself once its pmcd runs again.
    ASSERT_TRUE(m_machines[1]->pmcd.start()) << m_machines[1]->pmcd.reason();
    EXPECT_TRUE(loop_until([&] { return loaded(second) && second.row.status_text.empty(); }));

    // A click on a row opens its host's window; Enter on it brings that window back.
    GdkEventButton click{};
    click.type = GDK_BUTTON_RELEASE;
    click.button = GDK_BUTTON_PRIMARY;
    click.window = gtk_widget_get_window(first.area);
    gboolean handled = FALSE;
    g_signal_emit_by_name(first.area, "button-release-event", &click, &handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(m_app->host_windows().size(), 1u);
    EXPECT_EQ(m_app->host_windows().front()->host(), hosts[0]);
    // The host's window shows the row's own source: one connection to its pmcd.
    EXPECT_EQ(connections_to(m_machines[0]->pmcd.port()), 1);
    GdkEventKey enter{};
    enter.type = GDK_KEY_PRESS;
    enter.keyval = GDK_KEY_Return;
    enter.window = gtk_widget_get_window(first.box);
    g_signal_emit_by_name(first.box, "key-press-event", &enter, &handled);
    EXPECT_EQ(m_app->host_windows().size(), 1u);
}

// A host reached through a pmproxy gateway (libpcp's HOST@PROXY) is a row as a direct one.
TEST_F(FleetWindowTest, AHostThroughAProxyIsARowAsAnother) {
    PrivatePmproxy proxy;
    if (!PrivatePmproxy::missing_tool().empty())
        GTEST_SKIP() << PrivatePmproxy::missing_tool();
    ASSERT_TRUE(proxy.start()) << proxy.reason();
    m_app = std::make_unique<App>();
    const std::string through =
        m_machines[0]->pmcd.host() + "@localhost:" + std::to_string(proxy.port());
    m_app->open_fleet({through});
    const FleetWindow::RowView& row = m_app->fleet()->rows().front();
    EXPECT_TRUE(loop_until([&] {
        return row.row.state == fleet_row::State::ANSWERING && row.row.cells.size() == 2 &&
               std::abs(row.row.cells[0] - 0.9) < 0.02;
    })) << row.row.status_text;
    EXPECT_EQ(row.row.host, through);
}

} // namespace
