// A reference for what the toolkit alone costs: a GTK 3 window that draws one small cairo
// chart per CPU once a second from /proc/stat, with nothing else of the program.
#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each timer tick re-reads the kernel's counters into a shared per-CPU list, then queues a redraw
// that paints the charts from that list. Sampling and drawing both run on the GTK main loop's
// thread, so the list needs no lock. One sample must be taken before the window is sized, because
// the number of rows comes from the list's length.
constexpr int CHART_W = 54;
constexpr int CHART_H = 60;
constexpr int COLUMNS = 4;
constexpr size_t SAMPLES = 60;

struct Cpu {
    unsigned long long busy = 0;
    unsigned long long total = 0;
    std::deque<double> history;
};

std::vector<Cpu> cpus;

void sample() {
    std::ifstream stat("/proc/stat");
    std::string line;
    size_t index = 0;
    while (std::getline(stat, line)) {
        // Skips the aggregate line, which has a space after "cpu", and keeps "cpu0", "cpu1" and so
        // on.
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] == ' ')
            continue;
        std::istringstream fields(line.substr(line.find(' ')));
        // The guest fields after these eight are left out because the kernel already counts them
        // in user and nice time.
        unsigned long long v[8] = {};
        for (auto& value : v)
            fields >> value;
        const unsigned long long idle = v[3] + v[4];
        unsigned long long total = 0;
        for (auto value : v)
            total += value;
        if (index >= cpus.size())
            cpus.emplace_back();
        Cpu& cpu = cpus[index++];
        const unsigned long long busy = total - idle;
        // The counters are cumulative, so the first reading only sets the baseline. Busy going
        // from 300 to 350 while total goes from 1000 to 1100 gives 0.5. An unchanged total adds no
        // point, which avoids dividing by zero.
        if (cpu.total && total > cpu.total)
            cpu.history.push_back(double(busy - cpu.busy) / double(total - cpu.total));
        if (cpu.history.size() > SAMPLES)
            cpu.history.pop_front();
        cpu.busy = busy;
        cpu.total = total;
    }
}

gboolean draw(GtkWidget*, cairo_t* cr, gpointer) {
    for (size_t i = 0; i < cpus.size(); ++i) {
        cairo_save(cr);
        cairo_translate(cr, double(i % COLUMNS) * (CHART_W + 4),
                        double(i / COLUMNS) * (CHART_H + 4));
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_rectangle(cr, 0, 0, CHART_W, CHART_H);
        cairo_fill(cr);
        const auto& h = cpus[i].history;
        if (!h.empty()) {
            const double step = double(CHART_W) / (SAMPLES - 1);
            // Keeps the newest sample at the right edge: one sample starts at x = 54, a full 60 at
            // x = 0.
            const double x0 = CHART_W - step * double(h.size() - 1);
            cairo_move_to(cr, x0, CHART_H);
            for (size_t k = 0; k < h.size(); ++k)
                cairo_line_to(cr, x0 + step * double(k), (1 - h[k]) * CHART_H);
            cairo_line_to(cr, CHART_W, CHART_H);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.2, 0.6, 1.0, 0.4);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0.2, 0.6, 1.0, 0.85);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    return FALSE;
}

gboolean tick(gpointer area) {
    sample();
    gtk_widget_queue_draw(GTK_WIDGET(area));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    sample();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    // Rounds up, so 5 CPUs take 2 rows.
    const int rows = std::max<int>(1, int((cpus.size() + COLUMNS - 1) / COLUMNS));
    gtk_widget_set_size_request(area, COLUMNS * (CHART_W + 4), rows * (CHART_H + 4));
    g_signal_connect(area, "draw", G_CALLBACK(draw), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    g_timeout_add_seconds(1, tick, area);
    gtk_main();
    return 0;
}
