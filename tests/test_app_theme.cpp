/*
 * Checks how the application picks and applies its light, dark and high-contrast looks, by running
 * its real theme code and GTK widgets against a fake desktop portal on a private D-Bus bus. A
 * global environment starts the bus first, FakePortal then answers reads and sends change signals
 * from its own thread, and the main thread pumps GLib's default context so that the theme can
 * react. Results are read back as theme state, toolkit settings, computed widget colours and
 * counts of portal reads. Toolkit settings, stored settings and the process environment are shared
 * by the whole process, so the ThemeTest fixture resets them around each test. The last two tests
 * cover a process without a session bus, which needs a fresh copy of this binary with its own
 * environment.
 */
#include "app/app.h"
#include "look/theme.h"
#include "private_bus.h"
#include "store/settings.h"
#include "temp_tree.h"
#include "ui/monitor/monitor_window.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* PORTAL_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME = "color-scheme";
constexpr const char* CONTRAST = "contrast";
// Marks the re-run of this binary that has no session bus at all.
constexpr const char* NO_BUS_CHILD_ENV = "VANTOREL_THEME_NO_BUS_CHILD";
// Hang guards only: far above the portal's time-out, even under sanitizers.
constexpr auto HANG_GUARD = 5s;
// Bounds the loops that wait for an expected event. They leave as soon as the event is seen, so
// the full time is spent only when it does not come.
constexpr auto WAIT_LIMIT = 10s;

// GDBus checks the arguments of incoming calls against this description before it calls the
// handler, so on_method_call can unpack two strings without testing their types. Emitted signals
// are not checked against it, which lets the tests send a SettingChanged with the wrong signature.
constexpr const char* PORTAL_XML = R"(<node>
  <interface name='org.freedesktop.portal.Settings'>
    <method name='Read'>
      <arg type='s' name='namespace' direction='in'/>
      <arg type='s' name='key' direction='in'/>
      <arg type='v' name='value' direction='out'/>
    </method>
    <signal name='SettingChanged'>
      <arg type='s' name='namespace'/>
      <arg type='s' name='key'/>
      <arg type='v' name='value'/>
    </signal>
  </interface>
</node>)";

// The whole binary talks to a bus of its own, which the portal fakes own names on.
class PrivateBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The child process must stay without a bus, so nothing is started or exported there.
        // TearDown then finds m_bus null and returns early as well.
        if (std::getenv(NO_BUS_CHILD_ENV))
            return;
        m_bus = std::make_unique<PrivateBus>();
        ASSERT_FALSE(m_bus->address().empty()) << "dbus-daemon gave no address";
        // This has to happen before anything asks GLib for the session bus, because GLib reads the
        // address when it makes the shared connection. FakePortal takes its address from the same
        // variable.
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
        // The accessibility bridge would otherwise look for its own bus through ours.
        setenv("NO_AT_BRIDGE", "1", 1);
    }

    void TearDown() override {
        if (!m_bus)
            return;
        // Our end of the bus must not take the process down when the daemon goes.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // A connection from g_bus_get_sync ends the process by default when the bus closes it.
            // GLib hands out one shared session connection, so changing it here also covers the
            // application's use of it.
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        // Comes last: the exit-on-close setting above must already be off when the daemon stops.
        m_bus.reset();
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_private_bus =
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

// Owns the portal's name on the private bus and serves "Read" from a thread of its own,
// because the application's "Read" blocks the main thread.
class FakePortal {
public:
    // ANSWER sends the stored reply, SILENT keeps the call open without replying, and FAIL returns
    // a D-Bus error. The mode applies only to settings the fake has; a setting it lacks is refused
    // as not found in each mode.
    enum class Mode { ANSWER, SILENT, FAIL };

    FakePortal() {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        // The context and the loop must exist before this line, since thread_main uses both. The
        // constructor then waits until the thread has tried to connect and to take the name, so
        // owns_name() is settled when it returns. The thread reports ready after a failed attempt
        // too, so a failure shows up as owns_name() being false and not as a hang.
        m_thread = g_thread_new("fake-portal", thread_main, this);
        std::unique_lock lock(m_mutex);
        m_ready_cv.wait(lock, [this] { return m_ready; });
    }

    ~FakePortal() {
        // The order matters: quitting the loop lets thread_main go on to its clean-up, and the
        // join waits for that. Only then may the loop, the context and the reply be released, as
        // the thread has been using them.
        g_main_loop_quit(m_loop);
        g_thread_join(m_thread);
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
        if (m_reply)
            g_variant_unref(m_reply);
    }

    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool owns_name() const { return m_owned; }
    // Reads of the colour scheme, and of the contrast, which is asked for on its own.
    int reads() const { return m_reads.load(); }
    // Kept apart from reads() so that a test can tell which of the two settings was asked for. A
    // theme fixed to light or dark asks for no colour scheme, yet it still asks for the contrast.
    int contrast_reads() const { return m_contrast_reads.load(); }

    // The whole reply body, which need not be of the type the portal promises.
    void answer_body(GVariant* body) {
        // Called on the main thread while the portal's thread may be answering, so the swap of the
        // reply and the mode is done under the lock.
        std::lock_guard lock(m_mutex);
        if (m_reply)
            g_variant_unref(m_reply);
        // A new GVariant starts with a floating reference, and sinking it makes this object the
        // owner. The same body can then be sent for several reads, because each message takes a
        // reference of its own.
        m_reply = g_variant_ref_sink(body);
        m_mode = Mode::ANSWER;
    }
    // Wraps the value once, the form that Read declares. For example, answer_scheme(1) sends a
    // body of type (v) that holds the unsigned 32-bit number 1.
    void answer(GVariant* value) { answer_body(g_variant_new("(v)", value)); }
    void answer_scheme(guint32 scheme) { answer(g_variant_new_uint32(scheme)); }
    // Until given, the contrast is a setting the portal does not have.
    void answer_contrast(guint32 contrast) {
        // Leaves the mode alone, unlike answer_body(), which also switches back to ANSWER. Once a
        // contrast is given, contrast reads follow the mode as well.
        std::lock_guard lock(m_mutex);
        m_contrast = static_cast<int>(contrast);
    }
    void set_mode(Mode mode) {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
    }

    // The parameters are a floating variant that the emission consumes, so the caller must build a
    // new one for each call. They may have any tuple type, right or wrong.
    void emit(GVariant* parameters) {
        g_dbus_connection_emit_signal(m_connection, nullptr, PORTAL_PATH, PORTAL_INTERFACE,
                                      "SettingChanged", parameters, nullptr);
        // Emitting only queues the message. Flushing makes sure it has been written out before the
        // caller starts to wait for its effect.
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    }
    void emit_setting(const char* name_space, const char* key, GVariant* value) {
        emit(g_variant_new("(ssv)", name_space, key, value));
    }

private:
    static gpointer thread_main(gpointer data) {
        FakePortal* self = static_cast<FakePortal*>(data);
        // GDBus calls an object's handler in the context that was the thread's default when the
        // object was registered. Without this push, Read calls would go to the main context, which
        // cannot run while the main thread is blocked in a read.
        g_main_context_push_thread_default(self->m_context);
        // A private connection, not the shared one from g_bus_get_sync, so that the portal is a
        // separate peer on the bus, as a real portal process would be.
        self->m_connection = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(PORTAL_XML, nullptr);
        guint registration = 0;
        if (self->m_connection) {
            static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
            // The object is registered before the name is requested, so whoever sees the name
            // owned also finds the object behind it.
            registration = g_dbus_connection_register_object(self->m_connection, PORTAL_PATH,
                                                             node->interfaces[0], &vtable, self,
                                                             nullptr, nullptr);
            GVariant* result = g_dbus_connection_call_sync(
                self->m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", PORTAL_NAME, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (result) {
                guint32 code = 0;
                g_variant_get(result, "(u)", &code);
                // Reply code 1 means that the caller is now the primary owner. If another
                // connection holds the name, the no-queue flag makes the request fail at once with
                // another code, and m_owned stays false.
                self->m_owned = code == 1;
                g_variant_unref(result);
            }
        }
        {
            std::lock_guard lock(self->m_mutex);
            // Set under the lock that the constructor waits with, so the wake-up cannot slip in
            // between its test of m_ready and its sleep.
            self->m_ready = true;
        }
        self->m_ready_cv.notify_all();
        if (self->m_connection)
            g_main_loop_run(self->m_loop);
        // Calls held back in SILENT mode are answered here, while the connection is still open.
        // Returning an error also gives up the reference to each invocation, so clearing the
        // vector afterwards leaks nothing.
        for (GDBusMethodInvocation* held : self->m_held)
            g_dbus_method_invocation_return_dbus_error(held, "org.freedesktop.DBus.Error.Failed",
                                                       "gone");
        self->m_held.clear();
        if (self->m_connection) {
            // GDBus returns 0 as the id when a registration fails, so there is nothing to
            // unregister in that case.
            if (registration)
                g_dbus_connection_unregister_object(self->m_connection, registration);
            g_dbus_connection_close_sync(self->m_connection, nullptr, nullptr);
            // Dropped on the portal's own thread, before it pops its context. The destructor joins
            // this thread and so has no connection left to release.
            g_clear_object(&self->m_connection);
        }
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(self->m_context);
        return nullptr;
    }

    static void on_method_call(GDBusConnection* connection, const gchar*, const gchar*,
                               const gchar*, const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
        FakePortal* self = static_cast<FakePortal*>(data);
        if (std::strcmp(method, "Read") != 0) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
            return;
        }
        const gchar* name_space = nullptr;
        const gchar* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &name_space, &key);
        const bool appearance = std::strcmp(name_space, APPEARANCE) == 0;
        const bool contrast = appearance && std::strcmp(key, CONTRAST) == 0;
        // Counted before the mode is looked at, so reads that fail or get no answer count too. A
        // test can therefore prove that the application asked, or did not ask, whatever the reply
        // was. Reads other than the contrast, even of unknown settings, go into m_reads.
        ++(contrast ? self->m_contrast_reads : self->m_reads);
        // Guards the contrast, the mode and the stored reply against the setters on the main
        // thread. The check for a missing setting comes before the mode, so a SILENT portal with
        // no contrast set still refuses a contrast read at once.
        std::lock_guard lock(self->m_mutex);
        // As the real portal does for a setting it does not have.
        if (!appearance || (!contrast && std::strcmp(key, COLOR_SCHEME) != 0) ||
            (contrast && self->m_contrast < 0)) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return;
        }
        switch (self->m_mode) {
        case Mode::SILENT:
            // The handler owns the invocation it is given. Keeping it unanswered leaves the caller
            // waiting until its own time-out, and thread_main finishes it off when the portal
            // stops.
            self->m_held.push_back(invocation);
            return;
        case Mode::FAIL:
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "failed");
            return;
        case Mode::ANSWER:
            break;
        }
        // Sent by hand: the invocation's own reply would refuse a body of the wrong type.
        GDBusMessage* reply =
            g_dbus_message_new_method_reply(g_dbus_method_invocation_get_message(invocation));
        // The contrast goes out well formed, while the colour scheme uses whatever answer_body()
        // stored. If nothing was stored, the reply has no body at all.
        if (contrast)
            g_dbus_message_set_body(
                reply,
                g_variant_new("(v)", g_variant_new_uint32(static_cast<guint32>(self->m_contrast))));
        else if (self->m_reply)
            g_dbus_message_set_body(reply, self->m_reply);
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(reply);
        // The functions that return a value or an error through the invocation also take over its
        // reference. This reply bypassed them, so the reference must be dropped here.
        g_object_unref(invocation);
    }

    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GThread* m_thread = nullptr;
    GDBusConnection* m_connection = nullptr;
    // Protects m_ready, m_contrast, m_mode and m_reply, which the main thread and the portal's
    // thread share. The counters and m_owned are atomic, so tests can read them without the lock.
    std::mutex m_mutex;
    std::condition_variable m_ready_cv;
    bool m_ready = false;
    std::atomic<bool> m_owned{false};
    std::atomic<int> m_reads{0};
    std::atomic<int> m_contrast_reads{0};
    // Negative means that the portal does not have the setting. This is why it is signed, although
    // the value sent is an unsigned number.
    int m_contrast = -1;
    Mode m_mode = Mode::ANSWER;
    GVariant* m_reply = nullptr;
    // Touched only on the portal's thread, by the call handler and by the clean-up in thread_main,
    // which runs after the loop has ended.
    std::vector<GDBusMethodInvocation*> m_held;
};

void set_toolkit(const char* theme_name, bool prefer_dark) {
    // Stands in for the desktop's own theme settings. GtkSettings is shared by the whole process,
    // and applying a theme writes the same prefer-dark flag, so a test that needs a known starting
    // point must set it again.
    g_object_set(gtk_settings_get_default(), "gtk-theme-name", theme_name,
                 "gtk-application-prefer-dark-theme", prefer_dark ? TRUE : FALSE, nullptr);
}

bool toolkit_prefer_dark_flag() {
    // The property is written as a gboolean, which is as wide as an int, so the variable must have
    // that type and not bool.
    gboolean flag = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &flag, nullptr);
    return flag;
}

// Runs the main loop for the whole duration, for cases where there is no condition to wait for:
// letting a window map, or giving unwanted callbacks the time to show themselves.
void pump_for(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(1ms);
    }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = WAIT_LIMIT) {
    const auto end = Clock::now() + limit;
    // The condition is tested before the deadline, so a result that arrives in the last round
    // still counts. If it holds at the start, the function returns without running a single
    // callback.
    while (!done()) {
        if (Clock::now() > end)
            return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Sees the portal's signals on the application's own connection, subscribed after the
// application, so once it has seen one the application's handler has run too.
class SignalWitness {
public:
    SignalWitness() {
        // GLib returns the one shared session connection, which is what puts this handler behind
        // the application's. Create the witness after open_window(), and create a new one for each
        // new App.
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (m_bus) {
            m_id = g_dbus_connection_signal_subscribe(
                m_bus, PORTAL_NAME, PORTAL_INTERFACE, "SettingChanged", PORTAL_PATH, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
        }
    }
    ~SignalWitness() {
        if (m_bus) {
            g_dbus_connection_signal_unsubscribe(m_bus, m_id);
            g_object_unref(m_bus);
        }
    }
    SignalWitness(const SignalWitness&) = delete;
    SignalWitness& operator=(const SignalWitness&) = delete;

    // Re-sends until delivered: the bus's match rules and name tracking settle asynchronously.
    bool deliver(FakePortal& portal, const std::function<GVariant*()>& parameters) {
        const auto end = Clock::now() + WAIT_LIMIT;
        // Taken as a base so that signals seen earlier do not count as this delivery.
        const int before = m_seen;
        while (Clock::now() < end) {
            // Each attempt calls the function again because emitting uses up the variant.
            portal.emit(parameters());
            if (pump_until([&] { return m_seen > before; }, 200ms)) {
                // Several copies may have been sent before the first one arrived. The extra time
                // lets late copies and the work they queued finish before the test looks at the
                // result.
                pump_for(50ms);
                return true;
            }
        }
        return false;
    }

private:
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, gpointer data) {
        // Counts a signal whatever it carries, so that even one with the wrong signature is known
        // to have arrived.
        ++static_cast<SignalWitness*>(data)->m_seen;
    }
    GDBusConnection* m_bus = nullptr;
    guint m_id = 0;
    int m_seen = 0;
};

Settings& settings() {
    // Gives write access to the settings of the whole process. Changing a field does not restyle
    // anything by itself; the tests follow it with apply(), queue_apply() or open_window().
    return SettingsStore::instance().mutable_get();
}

Rgb rgb_of(const std::string& hex) {
    Rgb rgb;
    // An ASSERT cannot be used here because it returns without a value. After a bad text the test
    // is marked as failed and goes on with what rgb holds.
    EXPECT_TRUE(hex_to_rgb(hex, rgb)) << hex;
    return rgb;
}

// Allows a difference of one 8-bit step, about 0.0039, to absorb rounding between hex texts and
// floating-point channels. The alpha channel is not compared.
void expect_colour(const GdkRGBA& got, const std::string& hex) {
    const Rgb want = rgb_of(hex);
    EXPECT_NEAR(got.red, want.r, 1.0 / 255) << hex;
    EXPECT_NEAR(got.green, want.g, 1.0 / 255) << hex;
    EXPECT_NEAR(got.blue, want.b, 1.0 / 255) << hex;
}

GdkRGBA background_of(GtkWidget* widget) {
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL,
                          "background-color", &colour, nullptr);
    // GTK hands over an allocated copy that the caller must free, so the value is copied out
    // first. Without a colour the result is all zeros, which is transparent black.
    GdkRGBA result = colour ? *colour : GdkRGBA{};
    if (colour)
        gdk_rgba_free(colour);
    return result;
}

GdkRGBA text_colour_of(GtkWidget* widget) {
    GdkRGBA colour{};
    gtk_style_context_get_color(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL,
                                &colour);
    return colour;
}

// Every test starts from default settings, the light default desktop theme and a fresh HOME.
class ThemeTest : public ::testing::Test {
protected:
    // Without a display gtk_init_check returns, whereas gtk_init would end the process. The result
    // can be ignored because SetUp looks for the display itself and skips the test.
    static void SetUpTestSuite() { gtk_init_check(nullptr, nullptr); }

    void SetUp() override {
        if (!gdk_display_get_default())
            GTEST_SKIP() << "no display";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        setenv("HOME", m_home.root().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
        // The settings store outlives the tests, so values that an earlier test wrote must be
        // replaced here.
        settings() = Settings();
        set_toolkit("Adwaita", false);
    }

    void TearDown() override {
        // The application goes first, while the portal it listens to is still on the bus. The
        // toolkit is reset last, since an applied theme may have left the prefer-dark flag set.
        m_app.reset();
        m_portal.reset();
        set_toolkit("Adwaita", false);
    }

    FakePortal& start_portal() {
        // Call this at most once per test. A second portal would be built while the first still
        // owned the name, and its request for the name would be refused.
        m_portal = std::make_unique<FakePortal>();
        EXPECT_TRUE(m_portal->owns_name());
        return *m_portal;
    }

    // The program's window as at start, following the desktop's preference.
    void open_window() {
        // The window must be opened before window() is used, which gives null as long as the
        // application has no monitor.
        app().open_window();
        theme().follow_system();
        gtk_widget_show_all(window());
        pump_for(50ms);
    }

    App& app() {
        // Created at first use, so a test can prepare the portal, the settings and the toolkit
        // beforehand. After m_app.reset() the next use builds a new App with a new theme, which
        // the contrast tests rely on.
        if (!m_app)
            m_app = std::make_unique<App>();
        return *m_app;
    }
    ActiveTheme& theme() { return app().theme(); }
    GtkWidget* window() { return app().monitor() ? app().monitor()->window() : nullptr; }

    // Declared first and so destroyed last, which keeps the directory that HOME points to in place
    // until the portal and the application are gone.
    TempTree m_home;
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<App> m_app;
};

TEST_F(ThemeTest, FixedThemesNeverAskThePortal) {
    FakePortal& portal = start_portal();
    struct Case {
        const char* theme;
        // The portal is set to say the opposite of the fixed theme, 1 (dark) for "light" and 2
        // (light) for "dark", so following it by mistake would give the wrong result.
        guint32 portal_scheme;
        bool expected;
    } cases[] = {{"light", 1, false}, {"dark", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        portal.answer_scheme(c.portal_scheme);
        settings().theme = c.theme;
        EXPECT_EQ(theme().resolve_dark(), c.expected);
        theme().apply();
        EXPECT_EQ(theme().dark(), c.expected);
        EXPECT_EQ(theme().palette().dark, c.expected);
        EXPECT_EQ(toolkit_prefer_dark_flag(), c.expected);
    }
    EXPECT_EQ(portal.reads(), 0);
}

TEST_F(ThemeTest, AutoFollowsThePortalsAnswer) {
    FakePortal& portal = start_portal();
    settings().theme = "auto";
    struct Case {
        const char* what;
        // A function and not a ready variant, so that each body is built just before answer_body()
        // takes ownership of it.
        GVariant* (*body)();
        const char* toolkit_theme;
        bool toolkit_flag;
        bool expected;
    } cases[] = {
        {"1 prefers dark", [] { return g_variant_new("(v)", g_variant_new_uint32(1)); }, "Adwaita",
         false, true},
        {"2 prefers light over a dark desktop theme",
         [] { return g_variant_new("(v)", g_variant_new_uint32(2)); }, "Adwaita-dark", false,
         false},
        {"2 prefers light over the flag",
         [] { return g_variant_new("(v)", g_variant_new_uint32(2)); }, "Adwaita", true, false},
        {"0 leaves a dark desktop theme to decide",
         [] { return g_variant_new("(v)", g_variant_new_uint32(0)); }, "Adwaita-dark", false, true},
        {"0 leaves a light desktop theme to decide",
         [] { return g_variant_new("(v)", g_variant_new_uint32(0)); }, "Adwaita", false, false},
        {"an unknown number leaves the desktop theme to decide",
         [] { return g_variant_new("(v)", g_variant_new_uint32(3)); }, "Adwaita-dark", false, true},
        {"a value wrapped twice",
         [] { return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))); },
         "Adwaita", false, true},
        {"a value wrapped three times",
         [] {
             return g_variant_new(
                 "(v)", g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(2))));
         },
         "Adwaita-dark", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        portal.answer_body(c.body());
        // Wherever the portal states a preference, the toolkit is set to suggest the other one.
        // With the answer 2 and "Adwaita-dark", for instance, only the portal's word can give
        // light. For 0 and 3 the toolkit's theme is what decides.
        set_toolkit(c.toolkit_theme, c.toolkit_flag);
        const int before = portal.reads();
        EXPECT_EQ(ActiveTheme::system_prefers_dark(), c.expected);
        // Exactly one more read per call: this static function asks the portal each time and keeps
        // no earlier answer.
        EXPECT_EQ(portal.reads(), before + 1);
    }
}

TEST_F(ThemeTest, RepliesOfTheWrongFormLeaveTheDesktopThemeToDecide) {
    FakePortal& portal = start_portal();
    struct Case {
        const char* what;
        GVariant* (*body)();
        const char* toolkit_theme;
        // The toolkit is chosen so that accepting the malformed value would show. A signed 1 read
        // as "dark" would give true, but the light Adwaita theme must win and give false.
        bool expected;
    } cases[] = {
        {"a signed 1", [] { return g_variant_new("(v)", g_variant_new_int32(1)); }, "Adwaita",
         false},
        {"a 64-bit 1", [] { return g_variant_new("(v)", g_variant_new_uint64(1)); }, "Adwaita",
         false},
        {"a text \"1\"", [] { return g_variant_new("(v)", g_variant_new_string("1")); }, "Adwaita",
         false},
        {"a signed 2 under a dark desktop theme",
         [] { return g_variant_new("(v)", g_variant_new_int32(2)); }, "Adwaita-dark", true},
        {"a bare number, not a variant", [] { return g_variant_new("(u)", 1u); }, "Adwaita", false},
        {"a bare text under a dark desktop theme", [] { return g_variant_new("(s)", "light"); },
         "Adwaita-dark", true},
        {"an empty reply", [] { return g_variant_new("()"); }, "Adwaita", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        portal.answer_body(c.body());
        set_toolkit(c.toolkit_theme, false);
        EXPECT_EQ(ActiveTheme::system_prefers_dark(), c.expected);
    }
    // Shows that the replies were really asked for, once per case, and that a bad reply does not
    // lead to a second attempt.
    EXPECT_EQ(portal.reads(), static_cast<int>(std::size(cases)));

    // A whole window comes up on such a reply.
    settings().theme = "auto";
    portal.answer_body(g_variant_new("(s)", "dark"));
    set_toolkit("Adwaita", false);
    open_window();
    EXPECT_FALSE(theme().dark());
    EXPECT_TRUE(gtk_widget_get_mapped(window()));
}

TEST_F(ThemeTest, WithoutAPortalTheDesktopThemeDecides) {
    struct Case {
        const char* toolkit_theme;
        bool toolkit_flag;
        bool expected;
    } cases[] = {
        {"Adwaita", false, false},      {"Adwaita-dark", false, true},   {"Adwaita", true, true},
        {"HighContrast", false, false}, {"Fancy-DarkBlue", false, true},
    };
    // The run without a portal must come first, because a portal once started stays until
    // TearDown. Both runs expect the same results, so an error reply is treated like a missing
    // portal.
    for (const bool portal_fails : {false, true}) {
        if (portal_fails)
            start_portal().set_mode(FakePortal::Mode::FAIL);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.toolkit_theme) + (c.toolkit_flag ? " + flag" : "") +
                         (portal_fails ? ", portal fails" : ", no portal"));
            set_toolkit(c.toolkit_theme, c.toolkit_flag);
            EXPECT_EQ(ActiveTheme::system_prefers_dark(), c.expected);
        }
    }
}

TEST_F(ThemeTest, APortalThatNeverAnswersIsGivenUpOn) {
    FakePortal& portal = start_portal();
    portal.set_mode(FakePortal::Mode::SILENT);
    // Both toolkit themes are tried, so that a constant result after the time-out could not pass
    // for a real fallback.
    for (const char* toolkit_theme : {"Adwaita-dark", "Adwaita"}) {
        SCOPED_TRACE(toolkit_theme);
        set_toolkit(toolkit_theme, false);
        const auto start = Clock::now();
        const bool dark = ActiveTheme::system_prefers_dark();
        EXPECT_LT(Clock::now() - start, HANG_GUARD);
        EXPECT_EQ(dark, std::strcmp(toolkit_theme, "Adwaita-dark") == 0);
    }
    // One read for each of the two calls: this function asks again even though the portal stayed
    // silent the first time.
    EXPECT_EQ(portal.reads(), 2);
}

TEST_F(ThemeTest, AppliedDarkIsFoundAgainWhenThePortalHasNoPreference) {
    FakePortal& portal = start_portal();
    settings().theme = "auto";
    portal.answer_scheme(1);
    open_window();
    ASSERT_TRUE(theme().dark());
    SignalWitness witness;
    auto scheme_changed = [&](guint32 scheme) {
        return witness.deliver(portal, [scheme] {
            return g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(scheme));
        });
    };
    // 0 states no preference, so the toolkit decides. Its theme is the light Adwaita, but applying
    // dark has set the prefer-dark flag, and so the result is still dark.
    ASSERT_TRUE(scheme_changed(0));
    EXPECT_TRUE(theme().dark());
    // An explicit 2 overrides that flag and clears it as the light look is applied, so dark does
    // not hold itself in place.
    ASSERT_TRUE(scheme_changed(2));
    EXPECT_FALSE(theme().dark());
    EXPECT_FALSE(toolkit_prefer_dark_flag());
}

// A portal that never answers but keeps announcing changes: the look follows what the
// changes carry, and nothing after the first frame waits on the portal.
TEST_F(ThemeTest, AStuckPortalsSignalsAreFollowedWithoutAsking) {
    FakePortal& portal = start_portal();
    portal.set_mode(FakePortal::Mode::SILENT);
    settings().theme = "auto";
    open_window();
    ASSERT_FALSE(theme().dark()) << "the desktop theme decides while the portal is silent";
    EXPECT_EQ(portal.reads(), 1);
    SignalWitness witness;
    // Contains repeated values as well as changes, so that a signal with nothing new is shown to
    // cause no read either. It ends with 1, which the steps after the loop depend on.
    for (const guint32 scheme : {1u, 1u, 2u, 1u, 1u, 1u, 1u, 1u}) {
        ASSERT_TRUE(witness.deliver(portal, [scheme] {
            return g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(scheme));
        }));
        EXPECT_EQ(theme().dark(), scheme == 1);
    }
    // Choices made in the settings window read no portal either.
    settings().theme = "light";
    theme().apply();
    settings().theme = "auto";
    theme().apply();
    // Applying "light" cleared the prefer-dark flag and the toolkit's theme is the light Adwaita,
    // so dark can only come from the last value that a signal carried.
    EXPECT_TRUE(theme().dark());
    const auto start = Clock::now();
    while (gtk_events_pending())
        gtk_main_iteration();
    EXPECT_LT(Clock::now() - start, HANG_GUARD);
    EXPECT_EQ(portal.reads(), 1) << "asked once, at the start";
    EXPECT_EQ(portal.contrast_reads(), 0) << "a portal that did not answer is not waited on again";
}

TEST_F(ThemeTest, ColourSchemeChangeFlipsARunningWindow) {
    FakePortal& portal = start_portal();
    settings().theme = "auto";
    portal.answer_scheme(2);
    open_window();
    ASSERT_FALSE(theme().dark());
    EXPECT_TRUE(theme().following_system());
    expect_colour(background_of(window()), settings().bg_light);

    for (const guint32 scheme : {1u, 2u, 1u}) {
        SCOPED_TRACE(scheme);
        const bool want_dark = scheme == 1;
        // The stored answer is changed along with the signal, so the test holds whether the theme
        // uses the signal's value or asks the portal again.
        portal.answer_scheme(scheme);
        // Re-sent until it lands: the bus sets up the match rules asynchronously.
        const auto end = Clock::now() + WAIT_LIMIT;
        while (theme().dark() != want_dark && Clock::now() < end) {
            portal.emit_setting(APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(scheme));
            // Each try waits up to 200 ms for the effect itself, so no SignalWitness is needed to
            // know that the signal has arrived.
            pump_until([&] { return theme().dark() == want_dark; }, 200ms);
        }
        ASSERT_EQ(theme().dark(), want_dark);
        EXPECT_EQ(toolkit_prefer_dark_flag(), want_dark);
        pump_for(50ms);
        expect_colour(background_of(window()), settings().background(want_dark));
    }
}

// The card titles' colour as the stylesheet in effect gives it.
GdkRGBA title_colour() {
    // The window is not shown: the style context computes its colours without that. The label
    // needs to be inside a window so that it is styled as part of a widget tree.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new("1");
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "core-label");
    gtk_container_add(GTK_CONTAINER(window), label);
    const GdkRGBA colour = text_colour_of(label);
    // Destroying the top-level window also destroys the label in it, so the colour is copied out
    // before this.
    gtk_widget_destroy(window);
    return colour;
}

double contrast_on(const GdkRGBA& colour, const std::string& background) {
    return contrast_ratio({colour.red, colour.green, colour.blue}, rgb_of(background));
}

TEST_F(ThemeTest, ContrastIsTakenFromThePortalOrTheDesktopThemeAtStart) {
    FakePortal& portal = start_portal();
    portal.answer_scheme(2);
    struct Case {
        const char* look;
        guint32 portal_contrast;
        const char* toolkit_theme;
        bool expected;
    } cases[] = {
        {"light", 1, "Adwaita", true},
        {"dark", 1, "Adwaita", true},
        {"auto", 1, "Adwaita", true},
        {"light", 0, "Adwaita", false},
        {"light", 0, "HighContrast", true},
        {"dark", 0, "HighContrastInverse", true},
        {"auto", 0, "HighContrastInverse", true},
        {"light", 2, "Adwaita", false},
        {"dark", 0, "Adwaita-dark", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.look) + ", portal " + std::to_string(c.portal_contrast) + ", " +
                     c.toolkit_theme);
        settings().theme = c.look;
        portal.answer_contrast(c.portal_contrast);
        set_toolkit(c.toolkit_theme, false);
        const int reads = portal.contrast_reads();
        open_window();
        EXPECT_EQ(theme().high_contrast(), c.expected);
        EXPECT_EQ(theme().palette().high_contrast, c.expected);
        // One read per opened window, made even when the look is fixed to light or dark.
        EXPECT_EQ(portal.contrast_reads(), reads + 1);
        const bool dark = theme().dark();
        const GdkRGBA title = title_colour();
        // High contrast is judged by the measured ratio against both surfaces, while the usual
        // look must match one exact mixture. A sheet that ignored the setting would therefore fail
        // one of the two branches.
        if (c.expected) {
            EXPECT_GE(contrast_on(title, settings().panel(dark)), LEGIBLE_CONTRAST);
            EXPECT_GE(contrast_on(title, settings().background(dark)), LEGIBLE_CONTRAST);
        } else {
            expect_colour(title, mix_hex(settings().text(dark), settings().panel(dark), 0.72));
        }
        // The next case needs a new theme, because the contrast is asked for when a window starts
        // to follow the system.
        m_app.reset();
    }
}

// The portal's contrast changes flip a running window in either look, from what the signals
// carry: the portal is asked once, at the start.
TEST_F(ThemeTest, ContrastChangeFlipsARunningWindow) {
    FakePortal& portal = start_portal();
    portal.answer_contrast(0);
    for (const char* look : {"light", "dark"}) {
        SCOPED_TRACE(look);
        settings().theme = look;
        const bool dark = std::strcmp(look, "dark") == 0;
        const int reads = portal.contrast_reads();
        open_window();
        ASSERT_FALSE(theme().high_contrast());
        const std::string usual = mix_hex(settings().text(dark), settings().panel(dark), 0.72);
        expect_colour(title_colour(), usual);
        // Made anew for each look, after open_window(), so that it is again subscribed behind the
        // handler of the new App.
        SignalWitness witness;
        // Goes up, down and up again, so that both directions are tested and switching off must
        // restore the exact usual colour.
        for (const guint32 contrast : {1u, 0u, 1u}) {
            SCOPED_TRACE(contrast);
            const bool high = contrast == 1;
            ASSERT_TRUE(witness.deliver(portal, [contrast] {
                return g_variant_new("(ssv)", APPEARANCE, CONTRAST, g_variant_new_uint32(contrast));
            }));
            EXPECT_EQ(theme().high_contrast(), high);
            EXPECT_EQ(theme().palette().high_contrast, high);
            // A contrast change must leave light or dark as it was.
            EXPECT_EQ(theme().dark(), dark);
            if (high) {
                EXPECT_GE(contrast_on(title_colour(), settings().panel(dark)), LEGIBLE_CONTRAST);
            } else {
                expect_colour(title_colour(), usual);
            }
        }
        EXPECT_EQ(portal.contrast_reads(), reads + 1) << "the signals carry the value";
        m_app.reset();
    }
}

TEST_F(ThemeTest, OtherSignalsChangeNothing) {
    FakePortal& portal = start_portal();
    portal.answer_scheme(1);
    struct Case {
        const char* what;
        const char* theme;
        // A function, because deliver() may have to send the same signal several times and each
        // sending uses up a variant.
        GVariant* (*parameters)();
    } cases[] = {
        {"another key", "auto",
         [] {
             return g_variant_new("(ssv)", APPEARANCE, "accent-color", g_variant_new_uint32(1));
         }},
        {"another namespace", "auto",
         [] {
             return g_variant_new("(ssv)", "org.gnome.desktop.interface", COLOR_SCHEME,
                                  g_variant_new_uint32(1));
         }},
        {"the theme set to light", "light",
         [] { return g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(1)); }},
        {"the theme set to dark", "dark",
         [] { return g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(2)); }},
        {"a signal of the wrong signature", "auto",
         [] { return g_variant_new("(ss)", APPEARANCE, COLOR_SCHEME); }},
        {"numbers where the texts belong", "auto",
         [] { return g_variant_new("(uuv)", 1u, 1u, g_variant_new_uint32(1)); }},
    };
    open_window();
    SignalWitness witness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().theme = c.theme;
        portal.answer_scheme(2);
        // Applies each case's theme before its signal is sent, so that the look read into dark
        // below is the one to compare with afterwards.
        theme().apply();
        const bool dark = theme().dark();
        // Turned against what was applied, so any re-apply would show by writing it back.
        set_toolkit("Adwaita", !dark);
        // The portal's answer is turned against the current look too. With the theme "dark", the
        // look is dark, the flag is set to false and the portal says 2. A re-apply would then put
        // the flag back to true, and a new read would raise the counter.
        portal.answer_scheme(dark ? 2 : 1);
        const int reads = portal.reads();
        // Waiting for the witness proves that the signal reached this process. Without it, an
        // unchanged look might only mean that nothing had arrived yet.
        ASSERT_TRUE(witness.deliver(portal, c.parameters));
        EXPECT_EQ(theme().dark(), dark);
        EXPECT_EQ(toolkit_prefer_dark_flag(), !dark);
        EXPECT_EQ(portal.reads(), reads);
    }
}

TEST_F(ThemeTest, RepeatedApplyReplacesTheStylesheetOfOneProvider) {
    settings().theme = "light";
    theme().apply();
    GtkCssProvider* first = theme().stylesheet();
    ASSERT_NE(first, nullptr);
    GtkCssProvider* watched = first;
    // GLib sets watched to null when the provider is finalised. The weak pointer holds no
    // reference, so it shows the provider's lifetime without prolonging it.
    g_object_add_weak_pointer(G_OBJECT(first), reinterpret_cast<gpointer*>(&watched));

    settings().theme = "dark";
    theme().apply();
    EXPECT_EQ(theme().stylesheet(), first);
    EXPECT_EQ(watched, first);
    gchar* sheet = gtk_css_provider_to_string(theme().stylesheet());
    const std::string text = sheet ? sheet : "";
    g_free(sheet);
    // The printed sheet normalises colours, so look for what only the dark one has.
    EXPECT_EQ(text.find("rgb(217,217,217)"), std::string::npos) << text;
    EXPECT_NE(text.find("rgb(28,28,30)"), std::string::npos) << text;

    // Destroys the look while the test holds no reference of its own, so watched turns null only
    // if the screen has let go of the provider as well.
    m_app.reset();
    EXPECT_EQ(watched, nullptr) << "the stylesheet goes with the look";
}

TEST_F(ThemeTest, StylesheetSitsAboveTheDesktopThemeAndBelowTheUsers) {
    settings().theme = "light";
    set_toolkit("Adwaita-dark", false);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    theme().apply();
    // The desktop theme is dark and the setting is light, so a light background shows that the
    // application's sheet wins over the desktop theme.
    expect_colour(background_of(window), settings().bg_light);

    GtkCssProvider* user = gtk_css_provider_new();
    gtk_css_provider_load_from_data(user, "window { background-color: #123456; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(user),
                                              GTK_STYLE_PROVIDER_PRIORITY_USER);
    // Applied again after the user's sheet was added, to show that a later apply does not move the
    // application's sheet above it.
    theme().apply();
    expect_colour(background_of(window), "#123456");
    // The screen holds a reference of its own, so the provider must be both removed and released.
    // If it stayed, its background would carry over into later tests in this process.
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                                 GTK_STYLE_PROVIDER(user));
    g_object_unref(user);
    gtk_widget_destroy(window);
}

TEST_F(ThemeTest, QueuedApplyRunsOnceAtIdle) {
    FakePortal& portal = start_portal();
    settings().theme = "auto";
    portal.answer_scheme(1);
    theme().queue_apply();
    theme().queue_apply();
    // Queuing must do no work by itself: both the look and the read count are unchanged until the
    // main loop runs.
    EXPECT_FALSE(theme().dark());
    EXPECT_EQ(portal.reads(), 0);
    ASSERT_TRUE(pump_until([&] { return theme().dark(); }));
    // Time for a second queued run to show itself. One read after two requests means that they
    // were merged.
    pump_for(50ms);
    EXPECT_EQ(portal.reads(), 1);
}

TEST_F(ThemeTest, ReleasedThemeRunsNoMoreCallbacks) {
    FakePortal& portal = start_portal();
    settings().theme = "auto";
    portal.answer_scheme(2);
    open_window();
    ASSERT_TRUE(theme().following_system());
    // Keeps the bus connection alive past the release, as any other user of the bus would.
    SignalWitness witness;
    // Leaves an apply pending when the application goes away, so that the test covers the queued
    // callback as well as the signal subscription.
    theme().queue_apply();
    m_app.reset();

    portal.answer_scheme(1);
    const int reads = portal.reads();
    // Waiting for the signal runs the main loop, so a leftover idle callback or signal handler
    // would run here and could raise the read count.
    ASSERT_TRUE(witness.deliver(portal, [] {
        return g_variant_new("(ssv)", APPEARANCE, COLOR_SCHEME, g_variant_new_uint32(1));
    }));
    EXPECT_EQ(portal.reads(), reads) << "nothing read for a look that is gone";
}

TEST_F(ThemeTest, AnInvalidColourStillGivesAUsableWindow) {
    settings().theme = "light";
    settings().bg_light = "not a colour";
    // Starts with a hash but has five digits, whereas bg_light above is no hex text at all, so two
    // kinds of bad value are covered.
    settings().panel_light = "#12345";
    open_window();
    EXPECT_TRUE(gtk_widget_get_mapped(window()));
    EXPECT_NE(theme().stylesheet(), nullptr);

    // The rest of the sheet still applies.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new("x");
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "cpu-name");
    gtk_container_add(GTK_CONTAINER(window), label);
    expect_colour(text_colour_of(label), settings().text_light);
    gtk_widget_destroy(window);
}

TEST_F(ThemeTest, AColourStoredWithoutItsHashStillStylesTheWindow) {
    settings().theme = "light";
    settings().bg_light = "FF0000";
    settings().panel_light = "00ff00";
    open_window();
    expect_colour(background_of(window()), "#FF0000");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(card), "core-card");
    gtk_container_add(GTK_CONTAINER(window), card);
    // The panel colour is tested separately from the window's background, as each comes from its
    // own setting.
    expect_colour(background_of(card), "#00FF00");
    gtk_widget_destroy(window);
    // The missing hash is made up for when styling, and the stored text stays as the user wrote
    // it.
    EXPECT_EQ(settings().bg_light, "FF0000");
}

// Re-run by NoSessionBus.WindowComesUpAndFallsBack with no session bus in reach.
TEST(NoSessionBus, DISABLED_Child) {
    // Fails at once if the test is started by hand without the variable, as the environment would
    // then have started a bus.
    ASSERT_NE(std::getenv(NO_BUS_CHILD_ENV), nullptr);
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    settings().theme = "auto";
    struct Case {
        const char* toolkit_theme;
        bool expected;
    } cases[] = {{"Adwaita-dark", true}, {"Adwaita", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolkit_theme);
        set_toolkit(c.toolkit_theme, false);
        // Built inside the loop so that each case starts with a new theme and the previous one is
        // destroyed first.
        App app;
        const auto start = Clock::now();
        app.open_window();
        app.theme().follow_system();
        EXPECT_LT(Clock::now() - start, HANG_GUARD);
        EXPECT_EQ(app.theme().dark(), c.expected);
        // With no bus there are no signals to follow, so the theme must report that it is not
        // following, although the setting is "auto".
        EXPECT_FALSE(app.theme().following_system());
        gtk_widget_show_all(app.monitor()->window());
        pump_for(50ms);
        EXPECT_TRUE(gtk_widget_get_mapped(app.monitor()->window()));
    }
}

TEST(NoSessionBus, WindowComesUpAndFallsBack) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    TempTree scratch;
    scratch.mkdir("home");
    scratch.mkdir("runtime");
    scratch.mkdir("bin");
    // A copy of the environment that is changed for the child only, so this process keeps its bus
    // address. Each g_environ call may move the array, hence the repeated assignment.
    gchar** env = g_get_environ();
    env = g_environ_unsetenv(env, "DBUS_SESSION_BUS_ADDRESS");
    env = g_environ_setenv(env, NO_BUS_CHILD_ENV, "1", TRUE);
    env = g_environ_setenv(env, "NO_AT_BRIDGE", "1", TRUE);
    env = g_environ_setenv(env, "HOME", scratch.path("home").c_str(), TRUE);
    // Where GLib would otherwise find a user bus, or autolaunch one through dbus-launch.
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", scratch.path("runtime").c_str(), TRUE);
    env = g_environ_setenv(env, "PATH", scratch.path("bin").c_str(), TRUE);

    const std::string output = scratch.path("child.out");
    std::string self(4096, '\0');
    // readlink does not end the text with a zero byte, so the string is cut to the returned
    // length. The link gives a full path, which posix_spawn uses as it is, so the empty PATH of
    // the child does not matter.
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    self.resize(static_cast<size_t>(length));
    std::vector<std::string> args = {self, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=NoSessionBus.DISABLED_Child"};
    // Holds pointers into the strings of args, which must stay unchanged until the spawn. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to a file, so that its GoogleTest report can be checked
    // and shown when something fails.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    g_strfreev(env);
    // posix_spawn returns the error number directly. The check comes after the clean-up, because a
    // failing ASSERT leaves the function at once.
    ASSERT_EQ(spawned, 0);

    int status = 0;
    pid_t done = 0;
    const auto end = Clock::now() + 60s;
    // Polls without blocking so that a hanging child cannot hang this test too. waitpid returns 0
    // as long as the child is still running.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    if (done == 0) {
        kill(pid, SIGKILL);
        // Collects the killed child, which would otherwise remain as a zombie.
        waitpid(pid, &status, 0);
        FAIL() << "the child hung";
    }
    const std::string log = scratch.read("child.out");
    // The exit status has a meaning only if the child ended by itself, so an end by a signal is
    // ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    // A filter that matched nothing would pass too.
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

} // namespace
