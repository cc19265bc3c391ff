/*
 * Divides the default screen's resolution by 96 to scale pixel sizes, using 1 when there is no
 * screen.
 */
#include "look/text_scale.h"

#include <gtk/gtk.h>

#include <cmath>

namespace text_scale {

namespace {

constexpr double UNSCALED_DPI = 96.0;

} // namespace

double for_resolution(double dpi) {
    return dpi > 0 ? dpi / UNSCALED_DPI : 1.0;
}

double current() {
    GdkScreen* screen = gdk_screen_get_default();
    return screen ? for_resolution(gdk_screen_get_resolution(screen)) : 1.0;
}

int scaled(int px) {
    // At 144 dpi, 15 px becomes 22.5, rounded to 23.
    return static_cast<int>(std::lround(px * current()));
}

} // namespace text_scale
