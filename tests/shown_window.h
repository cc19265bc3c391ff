#pragma once

// A real monitor window on the display, fed from a fake machine whose load moves from one
// refresh to the next, and the pixels the display server holds for it.

#include "app_widget_test.h"
#include "store/settings.h"
#include "ui/placement/placement.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The window's pixels as the display shows them, 0xRRGGBB each.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const Screenshot&) const = default;

    static Screenshot of(GtkWidget* window) {
        Screenshot shot;
        GdkWindow* surface = gtk_widget_get_window(window);
        if (!surface)
            return shot;
        shot.width = gdk_window_get_width(surface);
        shot.height = gdk_window_get_height(surface);
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(surface, 0, 0, shot.width, shot.height);
        if (!pixbuf)
            return Screenshot{};
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const guchar* p = data + y * stride + x * channels;
                shot.pixels.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            }
        g_object_unref(pixbuf);
        return shot;
    }

    static Screenshot load_png(const std::string& path) {
        Screenshot shot;
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            shot.width = cairo_image_surface_get_width(image);
            shot.height = cairo_image_surface_get_height(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            const int stride = cairo_image_surface_get_stride(image);
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    uint32_t v = 0;
                    std::memcpy(&v, data + y * stride + x * 4, 4);
                    shot.pixels.push_back(v & 0xFFFFFF);
                }
        }
        cairo_surface_destroy(image);
        return shot;
    }

    void save_png(const std::string& path) const {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < height; ++y)
            std::memcpy(data + y * stride, &pixels[static_cast<size_t>(y) * width], width * 4);
        cairo_surface_mark_dirty(image);
        cairo_surface_write_to_png(image, path.c_str());
        cairo_surface_destroy(image);
    }

    // How far two shots are apart, for a failure message.
    std::string difference(const Screenshot& other) const {
        if (width != other.width || height != other.height)
            return std::to_string(width) + "x" + std::to_string(height) + " against " +
                   std::to_string(other.width) + "x" + std::to_string(other.height);
        int count = 0;
        std::string first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (pixels[i] == other.pixels[i])
                    continue;
                if (count++ == 0)
                    first = " first at " + std::to_string(x) + "," + std::to_string(y);
            }
        return std::to_string(count) + " pixels differ" + first;
    }
};

inline ::testing::AssertionResult same_pixels(const Screenshot& a, const Screenshot& b) {
    if (a.width > 0 && a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.difference(b);
}

// 16 CPUs in two clusters of 8 with clocks, memory and a package temperature; the load of
// CPU i in round r is a fixed function of both, so every run sees the same pictures.
class MovingMachine {
public:
    static constexpr int CPUS = 16;

    MovingMachine() {
        for (int i = 0; i < CPUS; ++i) {
            const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i);
            m_tree.write(cpu + "/topology/physical_package_id", "0\n");
            m_tree.write(cpu + "/topology/core_id", std::to_string(i / 2) + "\n");
            m_tree.write(cpu + "/cpufreq/scaling_cur_freq",
                         std::to_string(1200000 + i * 210000) + "\n");
            m_tree.write(cpu + "/cpufreq/cpuinfo_max_freq", i < 8 ? "4700000\n" : "3600000\n");
        }
        m_tree.write("proc/meminfo", "MemTotal:       32505856 kB\n"
                                     "MemAvailable:   19922944 kB\n");
        m_tree.write("proc/cpuinfo", "model name\t: Test CPU 16\n");
        m_tree.write("sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
        m_tree.write("sys/class/thermal/thermal_zone0/temp", "65000\n");
        m_totals.assign(CPUS, {0, 0});
    }

    // Busy permille of CPU i in round r: mostly low, with some busy CPUs and spikes.
    static int busy(int i, int r) {
        const int wave = (i * 131 + r * 71 + (i * r) % 97) % 1000;
        return i % 5 == 0 ? wave : wave / 8;
    }

    // The next round of /proc/stat.
    void write_round() {
        std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < CPUS; ++i) {
            m_totals[i].first += busy(i, m_round);
            m_totals[i].second += 1000 - busy(i, m_round);
            text += "cpu" + std::to_string(i) + " " + std::to_string(m_totals[i].first) + " 0 0 " +
                    std::to_string(m_totals[i].second) + " 0 0 0 0 0 0\n";
        }
        m_tree.write("proc/stat", text + "intr 0\n");
        ++m_round;
    }

    // A sampler that has taken `samples` samples.
    std::unique_ptr<CPUReader> reader(int samples) {
        write_round();
        auto made = std::make_unique<CPUReader>(m_tree.root());
        made->take_first_sample();
        m_reader = made.get();
        for (int i = 0; i < samples; ++i)
            advance();
        return made;
    }

    // One more sample for the reader handed out last.
    void advance() {
        write_round();
        m_reader->sample_once();
    }

    std::unique_ptr<SystemMetrics> metrics() const {
        auto made = std::make_unique<SystemMetrics>(m_tree.root());
        made->sample_once();
        return made;
    }

    static std::vector<CpuCluster> clusters() {
        return {fixture::cluster(0, 8, 0, 4700), fixture::cluster(8, 8, 1, 3600)};
    }

private:
    TempTree m_tree;
    int m_round = 0;
    std::vector<std::pair<long, long>> m_totals;
    CPUReader* m_reader = nullptr;
};

// Builds and shows the monitor window for the moving machine at a fixed size.
class ShownWindowTest : public AppWidgetTest {
protected:
    void SetUp() override {
        AppWidgetTest::SetUp();
        if (IsSkipped())
            return;
        m_saved = SettingsStore::instance().get();
    }
    void TearDown() override {
        AppWidgetTest::TearDown();
        SettingsStore::instance().mutable_get() = m_saved;
    }

    void show(bool horizontal, bool dark, int columns) {
        m_monitor.reset();
        m_machine = std::make_unique<MovingMachine>();
        SettingsStore::instance().mutable_get().theme = dark ? "dark" : "light";
        build(MovingMachine::clusters(), horizontal, columns, m_machine->reader(60),
              m_machine->metrics());
        placement::Size size{placement::cards_width_for(columns), 640};
        if (horizontal)
            size = placement::default_horizontal_size(monitor().clusters(), columns);
        gtk_window_set_default_size(GTK_WINDOW(window()), size.width, size.height);
        test_monitor().theme().apply();
        gtk_widget_show_all(window());
        settle();
        monitor().update();
        settle();
    }

    // Until the display holds everything asked for.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            fixture::pump_events();
            gdk_display_sync(gdk_display_get_default());
        }
        fixture::pump_events();
    }

    // One refresh with one more sample, as the one-second timer gives it.
    void refresh() {
        m_machine->advance();
        monitor().update();
        settle();
    }

    Screenshot shot() { return Screenshot::of(window()); }

    // The whole window painted again from scratch with the same data.
    Screenshot fresh_shot() {
        gtk_widget_queue_draw(window());
        settle();
        return shot();
    }

    std::unique_ptr<MovingMachine> m_machine;
    Settings m_saved;
};
