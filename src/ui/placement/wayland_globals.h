#pragma once

// What the Wayland compositor offers, asked of it directly before the toolkit connects.
namespace wayland_globals {

struct Offered {
    // A compositor answered where the toolkit would look for one.
    bool compositor = false;
    // zwlr_layer_shell_v1: surfaces kept in a layer above ordinary windows.
    bool layer_shell = false;
};

// Connects as the toolkit would (WAYLAND_DISPLAY, else "wayland-0" in the runtime directory),
// lists the compositor's globals and disconnects. A socket handed over in WAYLAND_SOCKET can
// be taken only once, so it is left to the toolkit and counts as a compositor of unknown globals.
Offered ask_compositor();

} // namespace wayland_globals
