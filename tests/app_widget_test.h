#pragma once

#include "app/app.h"
#include "app_fixture.h"
#include "look/i18n.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Real widgets of a monitor window under a private HOME, in English; each test builds the
// window it needs and the last one is destroyed with the test.
class AppWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gtk_init_check(nullptr, nullptr); }
    void SetUp() override {
        if (!gdk_display_get_default())
            GTEST_SKIP() << "no display";
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        I18n::instance().set_language("en");
    }
    void TearDown() override {
        m_app.reset();
        m_monitor.reset();
    }

    // A fresh monitor in place of the last one, opened.
    TestMonitor& build(std::vector<CpuCluster> clusters, bool horizontal = false, int columns = 1,
                       std::unique_ptr<CPUReader> reader = std::make_unique<CPUReader>(),
                       std::unique_ptr<SystemMetrics> metrics = std::make_unique<SystemMetrics>()) {
        m_monitor.reset();
        m_monitor = std::make_unique<TestMonitor>(std::move(clusters), horizontal, columns,
                                                  std::move(reader), std::move(metrics));
        m_monitor->open();
        return *m_monitor;
    }

    // The program on the machine written into `machine`, its window opened as at start
    // and shown, without samplers running or a refresh timer.
    App& open_app(const TempTree& machine) {
        m_app.reset();
        m_monitor.reset();
        m_app = std::make_unique<App>(std::make_unique<CPUReader>(machine.root()),
                                      std::make_unique<SystemMetrics>(machine.root()));
        m_app->open_window();
        gtk_widget_show_all(m_app->monitor()->window());
        return *m_app;
    }

    TestMonitor& test_monitor() { return *m_monitor; }
    // The program's monitor window if it runs, else the test's own.
    MonitorWindow& monitor() { return m_app ? *m_app->monitor() : m_monitor->window(); }
    GtkWidget* window() { return monitor().window(); }
    const MonitorWindow::Panel& panel() { return monitor().panel(); }

    TempTree m_home;
    std::unique_ptr<TestMonitor> m_monitor;
    std::unique_ptr<App> m_app;
};
