#pragma once

// Runs one test of this very test binary in a child process, with some environment variables
// of its own: settings such as fonts and scale are read once, when the toolkit starts.

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline ::testing::AssertionResult
passes_in_child(const std::string& test,
                const std::vector<std::pair<std::string, std::string>>& environment,
                const std::vector<std::string>& unset = {}) {
    gchar** env = g_get_environ();
    for (const auto& [name, value] : environment)
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    for (const std::string& name : unset)
        env = g_environ_unsetenv(env, name.c_str());
    const std::string filter = "--gtest_filter=" + test;
    gchar* argv[] = {const_cast<gchar*>("/proc/self/exe"),
                     const_cast<gchar*>("--gtest_also_run_disabled_tests"),
                     const_cast<gchar*>(filter.c_str()), nullptr};
    gchar* out = nullptr;
    gint status = -1;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                                  &out, nullptr, &status, &error);
    g_strfreev(env);
    if (!ran) {
        ::testing::AssertionResult failed = ::testing::AssertionFailure() << error->message;
        g_error_free(error);
        return failed;
    }
    const std::string output = out ? out : "";
    g_free(out);
    if (output.find("[  PASSED  ] 1 test.") == std::string::npos ||
        !g_spawn_check_wait_status(status, nullptr))
        return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess();
}
