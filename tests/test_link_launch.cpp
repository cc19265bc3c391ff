#include "support/toolkit_environment.h"
#include "temp_tree.h"
#include "ui/link_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A link opened from the program reaches its handler with the user's environment: GDK_GL,
// which the program sets for the toolkit only, is not in it, and a user's own value is.
TEST(LinkLaunch, TheHandlerSeesTheUsersEnvironment) {
    TempTree tree;
    const std::string seen = tree.path("seen");
    tree.write("share/applications/fake-mail.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake mail\n"
               "Exec=/bin/sh -c 'printf %s \"${GDK_GL-(unset)}\" >" +
                   seen +
                   "' sh %u\n"
                   "MimeType=x-scheme-handler/mailto;\n");
    tree.write("config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n");
    // Before GIO first reads its directories, which it does once per process.
    setenv("XDG_DATA_HOME", tree.path("share").c_str(), 1);
    setenv("XDG_DATA_DIRS", tree.path("none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree.path("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", tree.path("none").c_str(), 1);
    unsetenv("GDK_GL");
    toolkit_environment::before_toolkit();
    ASSERT_STREQ(toolkit_environment::own_variable(), "GDK_GL");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";

    GtkWidget* link = gtk_link_button_new("mailto:someone@example.org");
    g_object_ref_sink(link);
    link_launch::open_with_users_environment(link);
    gtk_button_clicked(GTK_BUTTON(link));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tree.read("seen").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tree.read("seen"), "(unset)");
    EXPECT_TRUE(gtk_link_button_get_visited(GTK_LINK_BUTTON(link)));
    g_object_unref(link);
}

} // namespace
