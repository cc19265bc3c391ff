#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

// A window property of 32-bit items (atoms, windows, cardinals), as Xlib hands them out: in
// longs. Empty when the window has no such property.
inline std::vector<unsigned long> x_property(Display* display, Window window, const char* name,
                                             Atom type) {
    std::vector<unsigned long> items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actual, &format, &count, &rest, &data) == Success &&
        data) {
        if (format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}
