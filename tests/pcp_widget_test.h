#pragma once

#include "app_widget_test.h"
#include "machine/pcp_host.h"
#include "private_pmcd.h"

#include <gtest/gtest.h>

#include <string>

// Real widgets of the program's windows of other machines, against pmcds of the test's own.
class PcpWidgetTest : public AppWidgetTest {
protected:
    static void SetUpTestSuite() {
        // As the program does: before the toolkit's threads, which read the environment.
        pcp_host::prepare_library();
        AppWidgetTest::SetUpTestSuite();
    }

    void SetUp() override {
        AppWidgetTest::SetUp();
        if (IsSkipped())
            return;
        const std::string why = serve();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // Why the test's pmcds cannot be had, or empty once they serve.
    virtual std::string serve() { return PrivatePmcd::missing_tool(); }
};
