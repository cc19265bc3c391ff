#pragma once

// The connection of a test's input tool to its compositor.

#include <wayland-client.h>

using GlobalHandler = void (*)(void*, wl_registry*, uint32_t, const char*, uint32_t);

// Connected, the compositor's globals told to `on_global`; null when none answers.
inline wl_display* connect_listing(GlobalHandler on_global) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    static wl_registry_listener listener;
    listener = {on_global, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
    wl_display_roundtrip(display);
    return display;
}
