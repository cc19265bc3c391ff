#include "app_widget_test.h"
#include "store/settings.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Last: it brings Xlib.
#include "wm_display.h"
#include "x_property.h"

namespace {

const auto* const g_wm_display = ::testing::AddGlobalTestEnvironment(new WmDisplay);

// _NET_WM_DESKTOP of a window on every workspace.
constexpr unsigned long ALL_DESKTOPS = 0xFFFFFFFF;

std::vector<unsigned long> property(GtkWidget* window, const char* name, Atom type) {
    return x_property(gdk_x11_display_get_xdisplay(gdk_display_get_default()),
                      gdk_x11_window_get_xid(gtk_widget_get_window(window)), name, type);
}

bool has_state(GtkWidget* window, const char* state) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const std::vector<unsigned long> states = property(window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), XInternAtom(display, state, False)) !=
           states.end();
}

// Whether the window manager keeps the window on every workspace.
bool on_every_workspace(GtkWidget* window) {
    const std::vector<unsigned long> desktop = property(window, "_NET_WM_DESKTOP", XA_CARDINAL);
    // A 32-bit item comes sign-extended in a long.
    return desktop.size() == 1 && (desktop[0] & ALL_DESKTOPS) == ALL_DESKTOPS;
}

// Whether the window manager names `atom` in its _NET_SUPPORTED list on the root window.
bool supports(const char* atom) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &rest, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, XInternAtom(display, atom, False)) != atoms + count;
        XFree(data);
    }
    return found;
}

void run_loop_for(int ms) {
    bool done = false;
    g_timeout_add(
        ms,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &done);
    while (!done)
        gtk_main_iteration();
}

class WorkspacesTest : public AppWidgetTest {
protected:
    void SetUp() override {
        if (!WmDisplay::failure().empty())
            GTEST_SKIP() << WmDisplay::failure();
        AppWidgetTest::SetUp();
        SettingsStore::instance().mutable_get() = Settings{};
        fixture::tiered_machine(m_machine, {4});
    }
    void TearDown() override {
        AppWidgetTest::TearDown();
        SettingsStore::instance().mutable_get() = Settings{};
    }

    GtkWidget* start() {
        open_app(m_machine);
        // Until the window manager has managed the window and said so on it.
        run_loop_for(600);
        return window();
    }

    TempTree m_machine;
};

// On every workspace and above the others, as the window manager sees it; the settings
// window's switch takes it off at once, and the choice holds at the next start.
TEST_F(WorkspacesTest, StickyAndAboveUntilTheSettingTurnsItOff) {
    GtkWidget* monitor = start();
    EXPECT_TRUE(has_state(monitor, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(on_every_workspace(monitor));
    // openbox keeps no sticky state, only the desktop; a manager that has one shows it.
    EXPECT_EQ(has_state(monitor, "_NET_WM_STATE_STICKY"), supports("_NET_WM_STATE_STICKY"));

    m_app->open_settings();
    gtk_switch_set_active(GTK_SWITCH(m_app->settings_window()->workspaces_switch()), FALSE);
    run_loop_for(400);
    EXPECT_FALSE(on_every_workspace(monitor));
    EXPECT_FALSE(has_state(monitor, "_NET_WM_STATE_STICKY"));
    EXPECT_TRUE(has_state(monitor, "_NET_WM_STATE_ABOVE"));

    // A new start reads the choice from the file.
    SettingsStore::instance().mutable_get() = Settings{};
    monitor = start();
    EXPECT_FALSE(SettingsStore::instance().get().on_all_workspaces);
    EXPECT_FALSE(on_every_workspace(monitor));
    EXPECT_FALSE(has_state(monitor, "_NET_WM_STATE_STICKY"));
}

} // namespace
