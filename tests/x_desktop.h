#pragma once

// What a user sees of an X11 desktop and does on it, asked of the window manager and done
// through the server's test extension as xdotool would: which window has the keyboard,
// which lies above which, a window made full-screen, and a drag of the pointer.

#include "program_runner.h"
#include "x_property.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Last: Xlib defines macros such as None that clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace x_desktop {

using namespace std::chrono_literals;

// Asks until the check holds, for a few seconds at most: a window manager's or a
// compositor's answer is not at once.
inline bool soon(const std::function<bool()>& check) {
    const auto end = std::chrono::steady_clock::now() + 8s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The windows below `parent`, down to `depth` levels, that a window manager manages: those
// it has given a WM_STATE.
inline void managed_below(Display* display, Window parent, int depth,
                          std::vector<Window>& managed) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return;
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    for (unsigned int i = 0; i < count; ++i) {
        if (!x_property(display, children[i], "WM_STATE", wm_state).empty())
            managed.push_back(children[i]);
        else if (depth > 1)
            managed_below(display, children[i], depth - 1, managed);
    }
    if (children)
        XFree(children);
}

// The managed window of process `pid`, once there is one; 0 if there is none. Xfce's
// window manager lists a window that opens without the keyboard only at its next change of
// the list, so the tree is asked.
inline Window client_of(Display* display, long pid) {
    Window found = 0;
    soon([&] {
        const program_runner::IgnoredXErrors gone(display);
        std::vector<Window> managed;
        // Its frame's child, or a child of the root window.
        managed_below(display, DefaultRootWindow(display), 2, managed);
        for (Window w : managed) {
            if (program_runner::window_pid(display, w) == pid)
                found = w;
        }
        return found != 0;
    });
    return found;
}

// The window the keyboard goes to, as the window manager says; 0 for none.
inline Window active(Display* display) {
    const std::vector<unsigned long> now =
        x_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return now.empty() ? 0 : now[0];
}

inline bool has_state(Display* display, Window window, const char* state) {
    const std::vector<unsigned long> states = x_property(display, window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), XInternAtom(display, state, False)) !=
           states.end();
}

// The child of the root window that holds `window`: its frame, or itself.
inline Window top_level(Display* display, Window window) {
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

// `upper` is shown above `lower`, as the server stacks them.
inline bool above(Display* display, Window upper, Window lower) {
    const Window upper_frame = top_level(display, upper);
    const Window lower_frame = top_level(display, lower);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    // Bottom first.
    const std::vector<Window> stacking(children, children + count);
    if (children)
        XFree(children);
    const auto upper_at = std::find(stacking.begin(), stacking.end(), upper_frame);
    const auto lower_at = std::find(stacking.begin(), stacking.end(), lower_frame);
    return upper_at != stacking.end() && lower_at != stacking.end() && upper_at > lower_at;
}

// A mapped window of the test's own, which the window manager makes the active one; 0 if
// it does not.
inline Window focused_window(Display* display) {
    const Window own =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow(display, own);
    XSync(display, False);
    return soon([&] { return active(display) == own; }) ? own : 0;
}

// Asks the window manager to make `window` full-screen, as a toolkit does; true once it
// covers the screen with the state set, so that the window manager has stacked it too.
inline bool make_full_screen(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // Add, the state, none, a normal application as the source.
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return soon([&] {
        XWindowAttributes window_at{};
        XWindowAttributes root_at{};
        return has_state(display, window, "_NET_WM_STATE_FULLSCREEN") &&
               XGetWindowAttributes(display, window, &window_at) &&
               XGetWindowAttributes(display, DefaultRootWindow(display), &root_at) &&
               window_at.width == root_at.width && window_at.height == root_at.height;
    });
}

// The window's top-left corner on the screen.
inline void corner(Display* display, Window window, int& x, int& y) {
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

inline void pointer_to(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

// Presses the first button at x, y and holds it while the pointer goes dx, dy further, in
// steps as a hand would, until `followed` holds (or a few seconds have gone); then lets go.
inline void drag(Display* display, int x, int y, int dx, int dy,
                 const std::function<bool()>& followed) {
    pointer_to(display, x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    constexpr int STEPS = 10;
    for (int step = 1; step <= STEPS; ++step) {
        pointer_to(display, x + dx * step / STEPS, y + dy * step / STEPS);
        std::this_thread::sleep_for(10ms);
    }
    // The window manager takes over the pointer only once the program has asked it to; a
    // step back and forth is a motion it sees.
    soon([&] {
        if (followed())
            return true;
        pointer_to(display, x + dx - 1, y + dy);
        pointer_to(display, x + dx, y + dy);
        return false;
    });
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

} // namespace x_desktop
