#pragma once

#include "store/geometry_store.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>

// What the start knows of the desktop before the toolkit opens its display.
struct DesktopFacts {
    // The user set GDK_BACKEND: the toolkit's display is theirs to choose.
    bool backend_chosen = false;
    // A Wayland compositor answered, and offers layer surfaces.
    bool compositor = false;
    bool layer_shell = false;
    // DISPLAY is set: an X server, on Wayland XWayland, can be reached.
    bool x_display = false;
    // The user's setting: a native Wayland window rather than XWayland.
    bool native_chosen = false;
};

// How the monitor window is kept above and placed, chosen once at start for the desktop, and
// what the window's position and size to store are under it.
class WindowWay {
public:
    enum class Kind {
        // An X11 window, also on XWayland: kept above, a utility window that leaves the
        // keyboard where it is when it opens, placed by position and moved by dragging it.
        X11,
        // A layer surface above ordinary windows, placed by its margins on an output.
        LAYER_SHELL,
        // An ordinary Wayland window: neither kept above nor placed; moved by dragging it.
        PLAIN_WAYLAND,
    };

    // The kind for these facts; none where the user chose the toolkit's backend.
    static std::optional<Kind> choose(const DesktopFacts& facts);

    static WindowWay& instance();

    // Before the toolkit opens its display: asks the compositor, and keeps the toolkit to
    // the X11 backend where XWayland is the way. The user's setting is asked for only where
    // it decides.
    void choose_before_display(const std::function<bool()>& native_chosen);
    // The kind in effect on the toolkit's display.
    Kind kind() const;
    // Wayland without layer surfaces, with XWayland: there the user's setting decides.
    bool native_choice_matters() const;
    // Whether the program can put the window where it wants.
    bool can_place() const { return kind() != Kind::PLAIN_WAYLAND; }

    // Makes `window`, not yet realized, what the kind makes it; `moved` runs after the user
    // has moved it.
    void prepare(GtkWidget* window, std::function<void()> moved) const;
    // On every workspace of the window manager (X11) or on the one it was put on; kept for
    // the mapping when `window` is not mapped yet. A layer surface is on every workspace of
    // its output anyway.
    static void set_on_all_workspaces(GtkWidget* window, bool all);
    // `dialog`, not yet realized, can be seen and used over the monitor while it is shown:
    // over a layer surface it is a layer surface of its own, above it.
    void keep_dialog_in_view(GtkWidget* dialog) const;
    // Whether a dialog has a title bar, with its close button: a layer surface has none.
    bool dialog_has_title_bar() const { return kind() != Kind::LAYER_SHELL; }
    // Puts the dialog beside `window` where only the program can place it; false where the
    // toolkit's position does.
    bool place_dialog(GtkWidget* dialog, GtkWidget* window, int gap) const;
    // Where the window is on the screen: a layer surface's place is its margins on its output.
    GdkRectangle frame(GtkWidget* window) const;
    // The screen's coordinates less the toolkit's for `window` and the popups placed in its
    // coordinates: a layer surface's toolkit knows it only as at its own corner.
    GdkPoint toolkit_shift(GtkWidget* window) const;
    // The window's outer top-left corner to x, y on the screen, where it can be placed.
    void move(GtkWidget* window, int x, int y) const;
    // The window to w x h: a layer surface takes the size it asks for, not the one it is given.
    void resize(GtkWidget* window, int w, int h) const;
    // The window's place and size as they are stored: its position where the program can
    // read it, else `stored`'s; its size unless the compositor imposes one (tiled, maximized
    // or full screen), then `stored`'s; of a configure event's size, the part that is the
    // window's own. False when there is no size to store.
    bool geometry_to_store(GtkWidget* window, const WindowGeometry& stored, GdkRectangle& geometry,
                           const GdkEventConfigure* configured = nullptr) const;

    WindowWay(const WindowWay&) = delete;
    WindowWay& operator=(const WindowWay&) = delete;

private:
    friend struct WindowWayTestAccess;
    WindowWay() = default;

    DesktopFacts m_facts;
    // None before the choice, or where the user chose the backend.
    std::optional<Kind> m_chosen;
};
