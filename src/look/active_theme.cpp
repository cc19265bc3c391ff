/*
 * Works out the look (dark or light, contrast, text scale) from the stored setting, the desktop
 * portal and the toolkit, and turns it into one stylesheet for the screen. apply() is the centre:
 * portal signals and font resolution changes lead to it, and it ends by telling the owner through
 * m_on_changed. Portal answers are kept in members, because asking blocks the caller; after
 * follow_system() the portal's change signals keep them current. Both subscriptions hand out a raw
 * pointer to the object, so the destructor has to end them.
 */
#include "look/active_theme.h"

#include "look/text_scale.h"
#include "look/theme.h"
#include "store/settings.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* PORTAL_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE_NAMESPACE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME_KEY = "color-scheme";
constexpr const char* CONTRAST_KEY = "contrast";
constexpr const char* PREFER_DARK_PROPERTY = "gtk-application-prefer-dark-theme";
constexpr const char* THEME_NAME_PROPERTY = "gtk-theme-name";
// Bounds how long a missing or stuck portal can hold up the main loop.
constexpr int READ_TIMEOUT_MS = 500;
// Any other scheme number, 0 included, matches neither constant and leaves the choice to the
// toolkit's settings.
constexpr guint32 PREFER_DARK = 1;
constexpr guint32 PREFER_LIGHT = 2;
constexpr guint32 PREFER_HIGH_CONTRAST = 1;

// The number a portal value carries, under however many variant layers its version wraps
// it in; takes the value.
bool number_of(GVariant* value, guint32& number) {
    // Each inner value is a new reference, so its wrapper can be released at once. A uint32 1
    // inside two variants takes two rounds and gives 1. If another type is inside, number stays
    // untouched and the result is false.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    bool found = false;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        number = g_variant_get_uint32(value);
        found = true;
    }
    if (value)
        g_variant_unref(value);
    return found;
}

// The portal's answer for an appearance key, or nothing when it gave none in a form we know;
// `timed_out` tells a portal that did not answer in time from one that said no.
bool read_portal_setting(const char* key, guint32& number, bool* timed_out = nullptr) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, PORTAL_NAME, PORTAL_PATH, PORTAL_INTERFACE, "Read",
        g_variant_new("(ss)", APPEARANCE_NAMESPACE, key), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, READ_TIMEOUT_MS, nullptr, &error);
    g_object_unref(bus);
    // g_error_matches accepts a null error and gives false, so a successful call clears the flag.
    // Without a session bus the flag keeps its earlier value.
    if (timed_out)
        *timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_clear_error(&error);
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return number_of(value, number);
}

// Whether the desktop theme's name holds `part` (lower case), in either case.
bool toolkit_theme_holds(const char* part) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gchar* theme_name = nullptr;
    g_object_get(settings, THEME_NAME_PROPERTY, &theme_name, nullptr);
    bool holds = false;
    if (theme_name) {
        gchar* lower = g_ascii_strdown(theme_name, -1);
        holds = std::strstr(lower, part) != nullptr;
        g_free(lower);
    }
    g_free(theme_name);
    return holds;
}

bool toolkit_prefers_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean prefer_dark = FALSE;
    g_object_get(settings, PREFER_DARK_PROPERTY, &prefer_dark, nullptr);
    return prefer_dark || toolkit_theme_holds("dark");
}

// "HighContrast", "HighContrastInverse" and their kin.
bool toolkit_wants_contrast() {
    return toolkit_theme_holds("highcontrast");
}

} // namespace

ActiveTheme::ActiveTheme(const Settings& settings, const I18n& i18n,
                         std::function<void()> on_changed,
                         std::function<void()> on_text_scale_changed)
    : m_settings(settings), m_i18n(i18n), m_on_changed(std::move(on_changed)),
      m_on_text_scale_changed(std::move(on_text_scale_changed)) {}

ActiveTheme::~ActiveTheme() {
    // Cancelled first, so that no queued work is left for an object that is going away. The bus
    // reference is dropped only after unsubscribing, which still needs the connection.
    m_apply_idle.cancel();
    if (m_xft_dpi_handler)
        g_signal_handler_disconnect(m_toolkit_settings, m_xft_dpi_handler);
    if (m_portal_bus && m_portal_sub)
        g_dbus_connection_signal_unsubscribe(m_portal_bus, m_portal_sub);
    m_portal_sub = 0;
    g_clear_object(&m_portal_bus);
    if (m_css) {
        if (GdkScreen* screen = gdk_screen_get_default())
            gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(m_css));
        g_clear_object(&m_css);
    }
}

// An explicit "dark" or "light" is settled without asking the portal; other values, such as
// "auto", follow the desktop.
bool ActiveTheme::resolve_dark() const {
    const std::string& theme = m_settings.theme;
    if (theme == "dark")
        return true;
    if (theme == "light")
        return false;
    return desktop_prefers_dark();
}

bool ActiveTheme::desktop_prefers_dark() const {
    // The flag is set before the call, so a failed question is not repeated and cannot block again
    // on every theme change. A failure is kept as 0, no preference. A signal that arrives first
    // sets the flag too and makes the question unnecessary.
    if (!m_portal_asked) {
        m_portal_asked = true;
        guint32 scheme = 0;
        m_portal_scheme =
            read_portal_setting(COLOR_SCHEME_KEY, scheme, &m_portal_stuck) ? scheme : 0;
    }
    if (m_portal_scheme == PREFER_DARK)
        return true;
    if (m_portal_scheme == PREFER_LIGHT)
        return false;
    return toolkit_prefers_dark();
}

bool ActiveTheme::desktop_wants_contrast() {
    // If the scheme question has just timed out after 500 ms, this one would probably cost another
    // 500, so it is skipped. The toolkit's theme name is still looked at whenever the portal did
    // not ask for contrast.
    if (!m_contrast_asked && !m_portal_stuck) {
        m_contrast_asked = true;
        guint32 contrast = 0;
        m_portal_contrast =
            read_portal_setting(CONTRAST_KEY, contrast, &m_portal_stuck) ? contrast : 0;
    }
    return m_portal_contrast == PREFER_HIGH_CONTRAST || toolkit_wants_contrast();
}

bool ActiveTheme::system_prefers_dark() {
    // Uses none of the kept answers: each call asks the portal anew and may block for the length
    // of the timeout.
    guint32 scheme = 0;
    if (read_portal_setting(COLOR_SCHEME_KEY, scheme)) {
        if (scheme == PREFER_DARK)
            return true;
        if (scheme == PREFER_LIGHT)
            return false;
    }
    return toolkit_prefers_dark();
}

void ActiveTheme::apply() {
    // All three values are stored before the stylesheet is built and before m_on_changed runs, so
    // the callback finds the new look in place.
    m_dark = resolve_dark();
    m_high_contrast = desktop_wants_contrast();
    m_text_scale = text_scale::current();
    const std::string css = build_css(m_i18n, m_settings, palette(), m_text_scale);
    // One provider is registered once and reloaded in place afterwards; a new one per call would
    // pile up on the screen.
    if (!m_css) {
        m_css = gtk_css_provider_new();
        if (GdkScreen* screen = gdk_screen_get_default()) {
            gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(m_css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }
    // Loading replaces the provider's earlier rules, so nothing of the previous look remains in
    // it.
    gtk_css_provider_load_from_data(m_css, css.c_str(), static_cast<gssize>(css.size()), nullptr);
    // Lets the desktop theme draw its own widgets (lists, colour chooser) in the same variant.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, PREFER_DARK_PROPERTY, m_dark ? TRUE : FALSE, nullptr);
    // The charts paint from the palette, which no stylesheet change reaches.
    if (m_on_changed)
        m_on_changed();
}

void ActiveTheme::queue_apply() {
    m_apply_idle.queue();
}

void ActiveTheme::follow_system() {
    // Each subscription has its own guard, so a repeated call does not connect twice, and it can
    // make up for a bus that was not reachable the first time.
    if (!m_xft_dpi_handler && (m_toolkit_settings = gtk_settings_get_default())) {
        m_xft_dpi_handler = g_signal_connect(m_toolkit_settings, "notify::gtk-xft-dpi",
                                             G_CALLBACK(on_xft_dpi_changed), this);
    }
    if (m_portal_sub)
        return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    m_portal_bus = bus;
    // No filter on the first argument is given, so changes in other namespaces arrive as well and
    // the callback has to sort them out.
    m_portal_sub = g_dbus_connection_signal_subscribe(
        bus, PORTAL_NAME, PORTAL_INTERFACE, "SettingChanged", PORTAL_PATH, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_portal_setting_changed, this, nullptr);
}

void ActiveTheme::on_portal_setting_changed(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar*, GVariant* parameters,
                                            gpointer data) {
    // Nothing checks a signal's signature before it reaches us.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
        return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The two strings are borrowed and live as long as parameters, but value is a new reference:
    // the early return releases it, and otherwise number_of() does.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    const bool scheme = std::strcmp(key, COLOR_SCHEME_KEY) == 0;
    const bool contrast = std::strcmp(key, CONTRAST_KEY) == 0;
    if (std::strcmp(name_space, APPEARANCE_NAMESPACE) != 0 || !(scheme || contrast)) {
        g_variant_unref(value);
        return;
    }
    // The signal carries the new value: asking the portal again could only wait on it.
    auto* theme = static_cast<ActiveTheme*>(data);
    guint32 number = 0;
    // A value that is not a number counts as 0, no preference, instead of leaving the old answer
    // in force.
    const guint32 carried = number_of(value, number) ? number : 0;
    if (contrast) {
        theme->m_portal_contrast = carried;
        theme->m_contrast_asked = true;
        // Contrast counts in the light and the dark look alike.
        theme->apply();
        return;
    }
    // Stored even while the setting is fixed to dark or light, so a later switch to "auto" starts
    // from the current answer.
    theme->m_portal_scheme = carried;
    theme->m_portal_asked = true;
    if (theme->m_settings.theme == "auto")
        theme->apply();
}

void ActiveTheme::on_xft_dpi_changed(GObject*, GParamSpec*, gpointer data) {
    auto* theme = static_cast<ActiveTheme*>(data);
    // Read before apply() overwrites it. The second callback runs only if the scale really
    // changed, and after m_on_changed.
    const double before = theme->m_text_scale;
    theme->apply();
    if (theme->m_text_scale != before && theme->m_on_text_scale_changed)
        theme->m_on_text_scale_changed();
}
