#pragma once

#include "look/theme.h"
#include "support/one_shot_idle.h"

#include <gtk/gtk.h>

#include <functional>

class I18n;
struct Settings;

// The look in effect, light or dark: resolved from the settings and, for "auto", from the
// desktop's colour-scheme preference, which it follows while asked to, as it follows the
// desktop's wish for higher contrast and its text size. Its stylesheet is the screen's;
// whoever paints from the palette hears of each change, whoever sizes by the text size of
// its changes.
class ActiveTheme {
public:
    // The look `settings` ask for, its texts in the language `i18n` has; both outlive it.
    ActiveTheme(const Settings& settings, const I18n& i18n, std::function<void()> on_changed = {},
                std::function<void()> on_text_scale_changed = {});
    ~ActiveTheme();
    ActiveTheme(const ActiveTheme&) = delete;
    ActiveTheme& operator=(const ActiveTheme&) = delete;

    bool dark() const { return m_dark; }
    // Whether the desktop asks for higher contrast, as at the last apply().
    bool high_contrast() const { return m_high_contrast; }
    // The desktop's text size against 96 dpi, as at the last apply().
    double text_scale() const { return m_text_scale; }
    const Palette& palette() const { return Palette::for_theme(m_dark, m_high_contrast); }
    // The look the settings ask for now, which apply() takes.
    bool resolve_dark() const;
    // Asks the desktop now: the portal's colour scheme, else the toolkit's theme.
    static bool system_prefers_dark();

    // Takes the look the settings ask for and loads its stylesheet.
    void apply();
    // apply() at the next idle moment, however often it is asked meanwhile.
    void queue_apply();
    // Subscribes to the desktop's colour-scheme, contrast and text size changes.
    void follow_system();
    bool following_system() const { return m_portal_sub != 0; }
    GtkCssProvider* stylesheet() const { return m_css; }

private:
    // The desktop's preference: asked of the portal once, then taken from its signals, so a
    // slow or stuck portal holds up nothing after the first frame.
    bool desktop_prefers_dark() const;
    // The same for higher contrast: the portal's, or a high-contrast desktop theme.
    bool desktop_wants_contrast();
    static void on_portal_setting_changed(GDBusConnection* connection, const gchar* sender,
                                          const gchar* path, const gchar* interface,
                                          const gchar* signal, GVariant* parameters,
                                          gpointer theme);
    static void on_xft_dpi_changed(GObject* settings, GParamSpec* property, gpointer theme);

    const Settings& m_settings;
    const I18n& m_i18n;
    std::function<void()> m_on_changed;
    std::function<void()> m_on_text_scale_changed;
    double m_text_scale = 1.0;
    GtkSettings* m_toolkit_settings = nullptr;
    gulong m_xft_dpi_handler = 0;
    bool m_dark = false;
    mutable bool m_portal_asked = false;
    // 0 where the portal gave no scheme in a form we know.
    mutable guint32 m_portal_scheme = 0;
    // A portal that let a read run out of time is not waited on a second time.
    mutable bool m_portal_stuck = false;
    bool m_high_contrast = false;
    bool m_contrast_asked = false;
    guint32 m_portal_contrast = 0;
    GtkCssProvider* m_css = nullptr;
    GDBusConnection* m_portal_bus = nullptr;
    unsigned int m_portal_sub = 0;
    OneShotIdle m_apply_idle{[this] { apply(); }};
};
