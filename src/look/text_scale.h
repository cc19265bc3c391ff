#pragma once

// How much larger the desktop wants its texts than at the toolkit's 96 dpi: 1.5 where the
// desktop's text scaling is 1.5. The window's fonts and card sizes grow with it.
namespace text_scale {

// The scale for a screen resolution in dots per inch; 1 where it is unset (-1).
double for_resolution(double dpi);
// The scale of the toolkit's screen resolution now, which carries both the desktop's
// Xft/DPI and the user's GDK_DPI_SCALE.
double current();
// `px` at the scale in effect, in whole pixels; `px` itself at 96 dpi.
int scaled(int px);

} // namespace text_scale
