/*
 * Turns the toolkit's font resolution into a factor for pixel sizes, reading the setting afresh on
 * each call.
 */
#include "look/text_scale.h"

#include <gtk/gtk.h>

#include <cmath>

namespace text_scale {

namespace {

constexpr int UNSCALED_XFT_DPI = 96 * 1024;

} // namespace

double for_xft_dpi(int xft_dpi) {
    // 144 dpi arrives as 147456, and 147456 / 98304 gives 1.5.
    return xft_dpi > 0 ? static_cast<double>(xft_dpi) / UNSCALED_XFT_DPI : 1.0;
}

double current() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return 1.0;
    int xft_dpi = -1;
    g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
    return for_xft_dpi(xft_dpi);
}

int scaled(int px) {
    return static_cast<int>(std::lround(px * current()));
}

} // namespace text_scale
