#pragma once

#include "app_fixture.h"
#include "look/i18n.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Real widgets of an App under a private HOME, in English; each test rebuilds the App
// it needs and the last one is destroyed with the test.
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
    void TearDown() override { discard(); }

    void discard() {
        if (m_owned && m_owned->window())
            gtk_widget_destroy(m_owned->window());
        m_owned.reset();
    }
    // A fresh App in place of the last one.
    App& renew() {
        discard();
        m_owned = std::make_unique<App>();
        return *m_owned;
    }

    App& app() { return *m_owned; }

    TempTree m_home;
    std::unique_ptr<App> m_owned = std::make_unique<App>();
};
