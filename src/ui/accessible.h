#pragma once

#include <gtk/gtk.h>

#include <string>

// Boxes that assistive technologies (screen readers, through AT-SPI) see as one object
// with a role, a name and a description of our choosing. Nothing of it is built until a
// client asks, so without one the setters only store their values.
namespace accessible {

// What an offline CPU's card shows, and says, instead of a percentage.
inline constexpr const char* NO_VALUE = "–";

// A box seen as one object of `role`; its children stay in the tree unless hidden.
GtkWidget* box_new(GtkOrientation orientation, int spacing, AtkRole role);
// A box seen as a level bar that carries a load of 0 to 100 % in the value interface.
GtkWidget* readout_new(GtkOrientation orientation, int spacing);

void set_name(GtkWidget* box, const std::string& name);
void set_description(GtkWidget* box, const std::string& description);
// `fraction` 0.0 to 1.0, shown as a whole percentage; an offline CPU reports nothing and
// its readout is not enabled. A change is announced only while the keyboard focus is on
// the readout or inside it, so a refresh of every card floods no screen reader.
void set_load(GtkWidget* readout, double fraction, bool offline);
// The percentage as the readout shows it: the value text of the value interface.
std::string load_text(double fraction, bool offline);

// Has a screen reader say `text` now, as from `widget`; nothing where the accessibility
// toolkit cannot pass announcements on.
void announce(GtkWidget* widget, const std::string& text);

// Leaves `child` and everything in it out of what assistive technologies see of its box.
void hide(GtkWidget* child);
// `chart` inside `box` is seen as a chart that bears the box's name.
void set_chart(GtkWidget* box, GtkWidget* chart);

} // namespace accessible
