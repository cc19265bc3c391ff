#pragma once

#include <gtk/gtk.h>

#include <string>

// Names a settings control by what it is for, so that a rebuilt content can give the focus
// back to the control with the same role.
namespace focus_role {

inline constexpr const char* KEY = "focus_role";

inline void set(GtkWidget* control, const std::string& role) {
    g_object_set_data_full(G_OBJECT(control), KEY, g_strdup(role.c_str()), g_free);
}

inline const char* of(GtkWidget* widget) {
    return static_cast<const char*>(g_object_get_data(G_OBJECT(widget), KEY));
}

} // namespace focus_role
