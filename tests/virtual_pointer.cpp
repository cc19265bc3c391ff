// A pointer for a headless compositor's seat, which has none of its own: moves to X Y on the
// output of W x H, presses the left button, moves by DX DY in steps, releases; with "hover"
// after them, only moves; with "move", moves without a press; with "rest", moves without a
// press and stays there for ten seconds, as a pointer resting on a spot (a seat's last
// pointer going takes the pointer off every surface).
//   virtual_pointer X Y W H DX DY [hover|move|rest]

#include "wayland_tool.h"
#include <wlr-virtual-pointer-unstable-v1.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr uint32_t LEFT_BUTTON = 0x110;
// The way DX DY is split into this many relative motions: 150 60 becomes ten moves of 15 and 6.
constexpr int STEPS = 10;

// Both are set by on_global during the first roundtrip in main; the manager stays null when the
// compositor does not offer the protocol.
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

// Runs once for each global the compositor announces. Both are bound at version 1, and of several
// seats the first announced is kept.
void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Event times need only a common base, so the steady clock cut to 32 bits will do; it wraps after
// about 49 days.
uint32_t now_ms() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Each event in its own frame, delivered before the next.
void settle(wl_display* display, zwlr_virtual_pointer_v1* pointer) {
    zwlr_virtual_pointer_v1_frame(pointer);
    // Waits until the compositor has handled the requests, not its clients; the pause after it
    // leaves them time to react.
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 8 ? argv[7] : "";
    if (argc != 7 && mode != "hover" && mode != "move" && mode != "rest") {
        std::fprintf(stderr, "usage: virtual_pointer X Y W H DX DY [hover|move|rest]\n");
        return 2;
    }
    const bool press = argc == 7;
    const auto arg = [&](int i) { return static_cast<uint32_t>(std::atoi(argv[i])); };
    wl_display* display = connect_listing(on_global);
    if (!display || !g_manager)
        return 1;
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), arg(1), arg(2), arg(3), arg(4));
    settle(display, pointer);
    if (mode != "move" && mode != "rest") {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON,
                                       WL_POINTER_BUTTON_STATE_PRESSED);
        settle(display, pointer);
    }
    const double dx = std::atof(argv[5]) / STEPS;
    const double dy = std::atof(argv[6]) / STEPS;
    for (int i = 0; i < STEPS; ++i) {
        zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(dx),
                                       wl_fixed_from_double(dy));
        settle(display, pointer);
    }
    if (press) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON,
                                       WL_POINTER_BUTTON_STATE_RELEASED);
        settle(display, pointer);
    }
    if (mode == "rest")
        std::this_thread::sleep_for(std::chrono::seconds(10));
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
