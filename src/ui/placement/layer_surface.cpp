#include "ui/placement/layer_surface.h"

#include "ui/placement/display.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <relative-pointer-unstable-v1.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace layer_surface {

namespace {

constexpr const char* DRAG_KEY = "layer-drag";

// Before version 4 the protocol has no keyboard on demand, and the library warns at each
// request for it.
bool keys_on_demand() {
    return gtk_layer_get_protocol_version() >= 4;
}

// The output holding the point, else the one nearest to it; null without outputs.
GdkMonitor* monitor_for(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkRectangle area{};
    if (!display || !display_info::nearest_area({x, y, 1, 1}, area))
        return nullptr;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        if (geometry.x == area.x && geometry.y == area.y && geometry.width == area.width &&
            geometry.height == area.height)
            return monitor;
    }
    return nullptr;
}

GdkMonitor* monitor_of(GtkWidget* window) {
    if (GdkMonitor* set = gtk_layer_get_monitor(GTK_WINDOW(window)))
        return set;
    GdkWindow* surface = gtk_widget_get_window(window);
    return surface ? gdk_display_get_monitor_at_window(gdk_display_get_default(), surface)
                   : nullptr;
}

// Sway reports pointer positions relative to where the surface was when the button went
// down, so a surface moved under the pointer cannot follow them: it follows the pointer's
// own motion since the press, where the compositor tells it.
class Drag {
public:
    Drag(GtkWidget* window, std::function<void()> moved)
        : m_window(window), m_moved(std::move(moved)) {
        bind_relative_pointers();
    }
    ~Drag() {
        end_motion();
        if (m_manager)
            zwp_relative_pointer_manager_v1_destroy(m_manager);
    }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;

    void take_keys() {
        m_pressed = true;
        // For as long as the user works in it: Tab, Ctrl+Q and the gear need them.
        if (keys_on_demand())
            gtk_layer_set_keyboard_mode(GTK_WINDOW(m_window),
                                        GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
    }

    void press(const GdkEventButton& event) {
        if (event.button != GDK_BUTTON_PRIMARY || event.type != GDK_BUTTON_PRESS)
            return;
        if (!position(m_window, m_start_x, m_start_y))
            return;
        m_dragging = true;
        m_press_x = event.x;
        m_press_y = event.y;
        m_dx = 0;
        m_dy = 0;
        start_motion();
    }

    void release(const GdkEventButton& event) {
        if (!m_dragging || event.button != GDK_BUTTON_PRIMARY)
            return;
        m_dragging = false;
        // The surface stayed put meanwhile, so the pointer's way is the difference.
        if (!m_motion)
            follow(event.x - m_press_x, event.y - m_press_y);
        end_motion();
        int x = m_start_x;
        int y = m_start_y;
        if (!position(m_window, x, y) || (x == m_start_x && y == m_start_y))
            return;
        // Sway 1.7 goes on taking the pointer's place on the surface as if it were where
        // the move began, so a click would land beside its mark, until the surface is
        // mapped anew.
        map_again();
        if (m_moved)
            m_moved();
    }

    void leave() {
        // Sway 1.7 keeps the keyboard for a surface that may have it on demand, even from
        // the windows the user goes on to: it may not have it beyond the user's work in it.
        if (keys_on_demand()) {
            gtk_layer_set_keyboard_mode(GTK_WINDOW(m_window), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
            return;
        }
        // KWin 5.27 makes a pressed surface the active window whatever its keyboard mode,
        // and gives the keyboard back only when the surface is mapped anew.
        if (m_pressed && !m_dragging)
            map_again();
    }

private:
    void map_again() {
        m_pressed = false;
        gtk_widget_hide(m_window);
        gtk_widget_show(m_window);
    }

    void bind_relative_pointers() {
        GdkDisplay* display = gdk_display_get_default();
        if (!display || !GDK_IS_WAYLAND_DISPLAY(display))
            return;
        wl_display* wayland = gdk_wayland_display_get_wl_display(display);
        // A queue of its own: the toolkit's events wait for the toolkit.
        wl_event_queue* queue = wl_display_create_queue(wayland);
        wl_registry* registry = wl_display_get_registry(wayland);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue);
        static constexpr wl_registry_listener LISTENER = {
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                auto* self = static_cast<Drag*>(data);
                if (self->m_manager ||
                    std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) != 0)
                    return;
                self->m_manager = static_cast<zwp_relative_pointer_manager_v1*>(wl_registry_bind(
                    registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry, &LISTENER, this);
        wl_display_roundtrip_queue(wayland, queue);
        wl_registry_destroy(registry);
        // Its pointers' events come with the toolkit's, on the display's own queue.
        if (m_manager)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_manager), nullptr);
        wl_event_queue_destroy(queue);
    }

    void start_motion() {
        end_motion();
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        wl_pointer* wayland_pointer =
            pointer ? gdk_wayland_device_get_wl_pointer(pointer) : nullptr;
        if (!m_manager || !wayland_pointer)
            return;
        m_motion = zwp_relative_pointer_manager_v1_get_relative_pointer(m_manager, wayland_pointer);
        static constexpr zwp_relative_pointer_v1_listener LISTENER = {
            [](void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx,
               wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
                auto* self = static_cast<Drag*>(data);
                self->m_dx += wl_fixed_to_double(dx);
                self->m_dy += wl_fixed_to_double(dy);
                self->follow(self->m_dx, self->m_dy);
            }};
        zwp_relative_pointer_v1_add_listener(m_motion, &LISTENER, this);
    }

    void end_motion() {
        if (m_motion)
            zwp_relative_pointer_v1_destroy(m_motion);
        m_motion = nullptr;
    }

    void follow(double dx, double dy) {
        move(m_window, m_start_x + static_cast<int>(std::lround(dx)),
             m_start_y + static_cast<int>(std::lround(dy)));
    }

    GtkWidget* m_window;
    std::function<void()> m_moved;
    zwp_relative_pointer_manager_v1* m_manager = nullptr;
    zwp_relative_pointer_v1* m_motion = nullptr;
    bool m_dragging = false;
    // Pressed since it was last mapped.
    bool m_pressed = false;
    int m_start_x = 0;
    int m_start_y = 0;
    double m_press_x = 0;
    double m_press_y = 0;
    double m_dx = 0;
    double m_dy = 0;
};

Drag* drag_of(GtkWidget* window) {
    return static_cast<Drag*>(g_object_get_data(G_OBJECT(window), DRAG_KEY));
}

// Seen before any widget inside takes the press.
void on_any_press(GtkGestureMultiPress*, gint, gdouble, gdouble, gpointer window) {
    if (Drag* drag = drag_of(GTK_WIDGET(window)))
        drag->take_keys();
}

gboolean on_press(GtkWidget* window, GdkEventButton* event, gpointer) {
    if (Drag* drag = drag_of(window))
        drag->press(*event);
    return FALSE;
}

gboolean on_release(GtkWidget* window, GdkEventButton* event, gpointer) {
    if (Drag* drag = drag_of(window))
        drag->release(*event);
    return FALSE;
}

gboolean on_leave(GtkWidget* window, GdkEventCrossing* event, gpointer) {
    // Into a child, or a pointer grab's own crossing: the pointer is still on the window.
    if (event->detail == GDK_NOTIFY_INFERIOR || event->mode != GDK_CROSSING_NORMAL)
        return FALSE;
    if (Drag* drag = drag_of(window))
        drag->leave();
    return FALSE;
}

// A surface in `level`, placed by its margins from its output's top-left corner.
void init(GtkWindow* layer, const char* name, GtkLayerShellLayer level,
          GtkLayerShellKeyboardMode keys) {
    gtk_layer_init_for_window(layer);
    gtk_layer_set_namespace(layer, name);
    gtk_layer_set_layer(layer, level);
    gtk_layer_set_anchor(layer, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(layer, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    // From the output's corner whatever panels and bars keep for themselves, so that a
    // stored place means one place on the screen, and it can be kept whole on the output.
    gtk_layer_set_exclusive_zone(layer, -1);
    gtk_layer_set_keyboard_mode(layer, keys);
}

} // namespace

void make(GtkWidget* window, std::function<void()> moved) {
    init(GTK_WINDOW(window), "vantorel", GTK_LAYER_SHELL_LAYER_TOP,
         GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);

    g_object_set_data_full(G_OBJECT(window), DRAG_KEY, new Drag(window, std::move(moved)),
                           [](gpointer drag) { delete static_cast<Drag*>(drag); });
    gtk_widget_add_events(window,
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_press), nullptr);
    g_signal_connect(window, "button-release-event", G_CALLBACK(on_release), nullptr);
    g_signal_connect(window, "leave-notify-event", G_CALLBACK(on_leave), nullptr);
    GtkGesture* any_press = gtk_gesture_multi_press_new(window);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(any_press), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(any_press), GTK_PHASE_CAPTURE);
    g_signal_connect(any_press, "pressed", G_CALLBACK(on_any_press), window);
    g_object_set_data_full(G_OBJECT(window), "layer-any-press", any_press, g_object_unref);
}

void make_dialog(GtkWidget* dialog) {
    // Its lists and switches need the keys; where they cannot be had on demand, it keeps
    // them while it is open, as a dialog would.
    init(GTK_WINDOW(dialog), "vantorel-settings", GTK_LAYER_SHELL_LAYER_OVERLAY,
         keys_on_demand() ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
                          : GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    // It grows downward as its colour rows open: kept whole on its output.
    g_signal_connect(dialog, "size-allocate", G_CALLBACK(+[](GtkWidget* window, GdkRectangle*) {
                         int x = 0;
                         int y = 0;
                         if (position(window, x, y))
                             move(window, x, y);
                     }),
                     nullptr);
}

void move(GtkWidget* window, int x, int y) {
    GdkMonitor* monitor = monitor_for(x, y);
    if (!monitor)
        return;
    GdkRectangle output{};
    gdk_monitor_get_geometry(monitor, &output);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    display_info::clamp_into(output, width, height, x, y);
    GtkWindow* layer = GTK_WINDOW(window);
    if (gtk_layer_get_monitor(layer) != monitor)
        gtk_layer_set_monitor(layer, monitor);
    gtk_layer_set_margin(layer, GTK_LAYER_SHELL_EDGE_LEFT, x - output.x);
    gtk_layer_set_margin(layer, GTK_LAYER_SHELL_EDGE_TOP, y - output.y);
}

bool position(GtkWidget* window, int& x, int& y) {
    GdkMonitor* monitor = monitor_of(window);
    if (!monitor)
        return false;
    GdkRectangle output{};
    gdk_monitor_get_geometry(monitor, &output);
    GtkWindow* layer = GTK_WINDOW(window);
    x = output.x + gtk_layer_get_margin(layer, GTK_LAYER_SHELL_EDGE_LEFT);
    y = output.y + gtk_layer_get_margin(layer, GTK_LAYER_SHELL_EDGE_TOP);
    return true;
}

} // namespace layer_surface
