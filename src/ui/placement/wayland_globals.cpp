/*
 * Makes a short-lived connection to the compositor and collects its globals into an Offered, whose
 * address the registry listener carries as its data. Each early return hands back what is known by
 * then.
 */
#include "ui/placement/wayland_globals.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace wayland_globals {

namespace {

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        static_cast<Offered*>(data)->layer_shell = true;
}

// The listener needs an entry for this event too: libwayland aborts when an event meets a null
// handler.
void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener LISTENER = {on_global, on_global_remove};

} // namespace

Offered ask_compositor() {
    Offered offered;
    if (std::getenv("WAYLAND_SOCKET")) {
        offered.compositor = true;
        return offered;
    }
    // Without a runtime directory the library looks nowhere, and says so on stderr.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!(name && name[0] == '/') && !(runtime && *runtime))
        return offered;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return offered;
    offered.compositor = true;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &LISTENER, &offered);
    // Blocks until the compositor has answered; on_global runs inside this call, so the listener
    // has to be attached before it.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace wayland_globals
