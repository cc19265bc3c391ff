#pragma once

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
    void TearDown() override { m_monitor.reset(); }

    // A fresh monitor in place of the last one, opened.
    TestMonitor& build(std::vector<CpuCluster> clusters, bool horizontal = false, int columns = 1,
                       std::unique_ptr<CPUReader> reader = std::make_unique<CPUReader>(),
                       std::unique_ptr<SystemMetrics> metrics =
                           std::make_unique<SystemMetrics>()) {
        m_monitor.reset();
        m_monitor = std::make_unique<TestMonitor>(std::move(clusters), horizontal, columns,
                                                  std::move(reader), std::move(metrics));
        m_monitor->open();
        return *m_monitor;
    }

    TestMonitor& test_monitor() { return *m_monitor; }
    MonitorWindow& monitor() { return m_monitor->window(); }
    GtkWidget* window() { return m_monitor->window().window(); }
    const MonitorWindow::Panel& panel() { return monitor().panel(); }

    TempTree m_home;
    std::unique_ptr<TestMonitor> m_monitor;
};
