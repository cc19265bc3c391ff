#pragma once

#include <gtk/gtk.h>

#include <functional>

// Whether a window can be seen: not iconified, withdrawn or unmapped (another workspace),
// not fully covered, the screen not locked. Each cause is set and cleared by its own event.
class WindowVisibility {
public:
    explicit WindowVisibility(std::function<void()> became_visible);
    ~WindowVisibility();
    WindowVisibility(const WindowVisibility&) = delete;
    WindowVisibility& operator=(const WindowVisibility&) = delete;

    // Follows `window` from now on; its handlers go with it.
    void watch(GtkWidget* window);
    bool can_be_seen() const;

private:
    void set_hidden(bool& flag, bool hidden);
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event,
                                    gpointer visibility);
    static gboolean on_visibility(GtkWidget* widget, GdkEventVisibility* event,
                                  gpointer visibility);
    static gboolean on_map_event(GtkWidget* widget, GdkEvent* event, gpointer visibility);
    static gboolean on_unmap_event(GtkWidget* widget, GdkEvent* event, gpointer visibility);
    static void on_screensaver_active(GDBusConnection* connection, const gchar* sender,
                                      const gchar* path, const gchar* interface,
                                      const gchar* signal, GVariant* parameters,
                                      gpointer visibility);

    std::function<void()> m_became_visible;
    bool m_iconified = false;
    bool m_unmapped = false;
    bool m_covered = false;
    bool m_screen_locked = false;
    GtkWidget* m_window = nullptr;
    GDBusConnection* m_screensaver_bus = nullptr;
    guint m_screensaver_subs[2] = {0, 0};
};
