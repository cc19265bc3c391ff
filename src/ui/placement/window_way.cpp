#include "ui/placement/window_way.h"

#include "ui/placement/display.h"
#include "ui/placement/layer_surface.h"
#include "ui/placement/wayland_globals.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The compositor gives a tiled, maximized or full-screen window its size, not the user.
constexpr GdkWindowState IMPOSED_SIZE = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED |
    GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_RIGHT_TILED | GDK_WINDOW_STATE_BOTTOM_TILED |
    GDK_WINDOW_STATE_LEFT_TILED);

// The window manager or the compositor moves the window while the button is held.
gboolean on_background_press(GtkWidget* window, GdkEventButton* event, gpointer) {
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
    return TRUE;
}

// A press that no widget inside takes moves the window, as it moves a layer surface.
void drag_by_background(GtkWidget* window) {
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_background_press), nullptr);
}

const char* kind_name(WindowWay::Kind kind) {
    switch (kind) {
    case WindowWay::Kind::X11:
        return "x11";
    case WindowWay::Kind::LAYER_SHELL:
        return "layer-shell";
    case WindowWay::Kind::PLAIN_WAYLAND:
        return "wayland";
    }
    return "";
}

// The trace's mark of the first frame, which a start's time is measured to.
gboolean on_first_draw(GtkWidget* window, cairo_t*, gpointer kind) {
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_draw), kind);
    std::fprintf(stderr, "[trace] first frame (%s)\n",
                 kind_name(static_cast<WindowWay::Kind>(GPOINTER_TO_INT(kind))));
    return FALSE;
}

} // namespace

std::optional<WindowWay::Kind> WindowWay::choose(const DesktopFacts& facts) {
    if (facts.backend_chosen)
        return std::nullopt;
    if (!facts.compositor)
        return Kind::X11;
    if (facts.layer_shell)
        return Kind::LAYER_SHELL;
    if (facts.x_display && !facts.native_chosen)
        return Kind::X11;
    return Kind::PLAIN_WAYLAND;
}

WindowWay& WindowWay::instance() {
    static WindowWay way;
    return way;
}

void WindowWay::choose_before_display(const std::function<bool()>& native_chosen) {
    m_facts = DesktopFacts{};
    m_facts.backend_chosen = std::getenv("GDK_BACKEND") != nullptr;
    if (!m_facts.backend_chosen) {
        const wayland_globals::Offered offered = wayland_globals::ask_compositor();
        m_facts.compositor = offered.compositor;
        m_facts.layer_shell = offered.layer_shell;
        const char* display = std::getenv("DISPLAY");
        m_facts.x_display = display && *display;
        if (native_choice_matters())
            m_facts.native_chosen = native_chosen();
    }
    m_chosen = choose(m_facts);
    // On Wayland the toolkit would take the compositor; XWayland is an X server like any.
    // Should it not answer after all, the compositor is still there.
    if (m_chosen == Kind::X11 && m_facts.compositor)
        gdk_set_allowed_backends("x11,wayland");
}

WindowWay::Kind WindowWay::kind() const {
    if (!display_info::running_on_wayland())
        return Kind::X11;
    // The toolkit's own check too: a compositor may differ from the one asked.
    if (m_chosen == Kind::LAYER_SHELL && gtk_layer_is_supported())
        return Kind::LAYER_SHELL;
    return Kind::PLAIN_WAYLAND;
}

bool WindowWay::native_choice_matters() const {
    return m_facts.compositor && !m_facts.layer_shell && m_facts.x_display;
}

void WindowWay::prepare(GtkWidget* window, std::function<void()> moved) const {
    if (display_info::trace_enabled())
        g_signal_connect(window, "draw", G_CALLBACK(on_first_draw),
                         GINT_TO_POINTER(static_cast<int>(kind())));
    switch (kind()) {
    case Kind::X11:
        gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
        // Started beside the window the user types in, it leaves the keyboard there.
        gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
        drag_by_background(window);
        break;
    case Kind::LAYER_SHELL:
        layer_surface::make(window, std::move(moved));
        break;
    case Kind::PLAIN_WAYLAND:
        // The compositor says nothing of where to.
        drag_by_background(window);
        break;
    }
}

void WindowWay::keep_dialog_in_view(GtkWidget* dialog) const {
    if (kind() == Kind::LAYER_SHELL)
        layer_surface::make_dialog(dialog);
}

bool WindowWay::place_dialog(GtkWidget* dialog, GtkWidget* window, int gap) const {
    if (kind() != Kind::LAYER_SHELL)
        return false;
    const GdkRectangle beside = frame(window);
    GtkRequisition size{};
    gtk_widget_get_preferred_size(dialog, nullptr, &size);
    GdkRectangle area{};
    const bool known = display_info::nearest_area(beside, area);
    const bool rtl = gtk_widget_get_direction(window) == GTK_TEXT_DIR_RTL;
    // Beside it, so that the monitor shows each choice as it is made.
    layer_surface::move(dialog,
                        display_info::beside(beside, size.width, gap, rtl, known ? &area : nullptr),
                        beside.y);
    return true;
}

GdkRectangle WindowWay::frame(GtkWidget* window) const {
    GdkRectangle frame = display_info::frame_of(window);
    if (kind() == Kind::LAYER_SHELL)
        layer_surface::position(window, frame.x, frame.y);
    return frame;
}

GdkPoint WindowWay::toolkit_shift(GtkWidget* window) const {
    const GdkRectangle seen = display_info::frame_of(window);
    const GdkRectangle real = frame(window);
    return {real.x - seen.x, real.y - seen.y};
}

void WindowWay::move(GtkWidget* window, int x, int y) const {
    switch (kind()) {
    case Kind::X11:
        gtk_window_move(GTK_WINDOW(window), x, y);
        break;
    case Kind::LAYER_SHELL:
        layer_surface::move(window, x, y);
        break;
    case Kind::PLAIN_WAYLAND:
        break;
    }
}

void WindowWay::resize(GtkWidget* window, int w, int h) const {
    if (kind() == Kind::LAYER_SHELL)
        gtk_widget_set_size_request(window, w, h);
    gtk_window_resize(GTK_WINDOW(window), w, h);
}

bool WindowWay::geometry_to_store(GtkWidget* window, const WindowGeometry& stored,
                                  GdkRectangle& geometry,
                                  const GdkEventConfigure* configured) const {
    if (!window)
        return false;
    GdkWindow* surface = gtk_widget_get_window(window);
    const bool imposed = surface && (gdk_window_get_state(surface) & IMPOSED_SIZE) != 0;
    // Without the shadows and title bar that the toolkit draws itself.
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    if (configured) {
        // The event counts what the toolkit draws around the window too.
        const int drawn_w = surface ? std::max(gdk_window_get_width(surface) - width, 0) : 0;
        const int drawn_h = surface ? std::max(gdk_window_get_height(surface) - height, 0) : 0;
        width = configured->width - drawn_w;
        height = configured->height - drawn_h;
    }
    if (imposed || width <= 0 || height <= 0) {
        if (!stored.valid)
            return false;
        width = stored.width;
        height = stored.height;
    }
    int x = 0;
    int y = 0;
    bool known = false;
    switch (kind()) {
    case Kind::X11:
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        known = true;
        break;
    case Kind::LAYER_SHELL:
        known = layer_surface::position(window, x, y);
        break;
    case Kind::PLAIN_WAYLAND:
        break;
    }
    if (!known) {
        // Where an X11 start would open it when nothing is stored.
        x = stored.x;
        y = stored.y;
        GdkRectangle area{};
        if (!stored.valid && display_info::usable_area(window, area))
            display_info::centre_in(area, width, height, x, y);
    }
    geometry = {x, y, width, height};
    return true;
}

void WindowWay::set_on_all_workspaces(GtkWidget* window, bool all) {
    if (all)
        gtk_window_stick(GTK_WINDOW(window));
    else
        gtk_window_unstick(GTK_WINDOW(window));
}
