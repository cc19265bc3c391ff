/*
 * Turns signals from the settings controls into stored settings and requests to the rest of the
 * program. The drop-down and switch handlers here return early when the control already agrees
 * with the current value. Language, theme, colour and workspace choices are written to the record,
 * saved, and only then announced through m_actions, so a listener finds the new value in place.
 * Column clicks change just a pending count until Apply passes it on.
 */
#include "ui/settings/settings_window.h"

#include "look/active_theme.h"
#include "look/i18n.h"
#include "store/colour_slots.h"
#include "store/settings.h"
#include "ui/monitor/layout_sizes.h"

#include <cstring>
#include <string>

namespace {

// The drop-down's new id when it differs from `stored`; null when there is nothing to do.
const char* changed_id(GtkComboBox* combo, const std::string& stored) {
    const char* id = gtk_combo_box_get_active_id(combo);
    // With no active row the id is null. An id equal to the stored one is dropped too, so a
    // drop-down set to the current value by code causes no save or rebuild.
    if (!id || stored == id)
        return nullptr;
    return id;
}

// The settings field a colour button's slot names, or null for an unknown slot.
std::string* slot_field(Settings& s, const char* slot, bool dark) {
    const ColourSlot* found = colour_slots::find(slot);
    return found ? &found->field(s, dark) : nullptr;
}

} // namespace

void SettingsWindow::on_orientation_changed(GtkComboBox* combo, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    const char* id = changed_id(combo, Settings::orientation_name(self->m_actions.horizontal()));
    if (!id)
        return;
    // An id other than the horizontal name counts as vertical. The call comes before the rebuild
    // is queued, since rebuild_now() asks m_actions for the new layout's count.
    self->m_actions.choose_layout(std::strcmp(id, Settings::orientation_name(true)) == 0);
    // The column count of the other layout comes with the switch.
    self->m_take_monitor_columns = true;
    self->rebuild_content();
}

void SettingsWindow::on_columns_minus(GtkWidget*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    if (self->m_pending_columns > layout::MIN_COLUMNS)
        --self->m_pending_columns;
    self->show_pending_columns();
}

void SettingsWindow::on_columns_plus(GtkWidget*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    if (self->m_pending_columns < layout::MAX_COLUMNS)
        ++self->m_pending_columns;
    self->show_pending_columns();
}

void SettingsWindow::on_apply_columns(GtkWidget*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    self->m_actions.apply_columns(self->m_pending_columns);
    if (self->m_window)
        gtk_widget_hide(self->m_window);
}

void SettingsWindow::on_language_changed(GtkComboBox* combo, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    Settings& s = self->m_store.mutable_get();
    const char* id = changed_id(combo, s.language);
    if (!id)
        return;
    s.language = id;
    self->m_i18n.set_language(s.language);
    self->m_store.save();
    self->m_actions.language_changed();
}

void SettingsWindow::on_theme_changed(GtkComboBox* combo, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    Settings& s = self->m_store.mutable_get();
    const char* id = changed_id(combo, s.theme);
    if (!id)
        return;
    s.theme = id;
    self->m_store.save();
    // Read before look_changed() to keep the old look for the comparison: light to dark gives
    // false against true and rebuilds, while two themes that both resolve to light leave the rows
    // alone.
    const bool was_dark = self->m_theme.dark();
    self->m_actions.look_changed();
    // The colour rows edit one variant; show the other one's when the look flips.
    if (self->m_theme.resolve_dark() != was_dark)
        self->rebuild_content();
}

void SettingsWindow::on_color_set(GtkColorButton* button, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    const char* slot = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "slot"));
    if (!slot)
        return;
    GdkRGBA chosen{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(button), &chosen);
    const std::string hex = rgb_to_hex({chosen.red, chosen.green, chosen.blue});
    // The variant is the one attached to the button, not the look in force now; without "dark"
    // data the pointer is null, which reads as 0 and picks the light field.
    const bool dark = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "dark")) != 0;
    std::string* field = slot_field(self->m_store.mutable_get(), slot, dark);
    if (!field)
        return;
    *field = hex;
    self->m_store.save();
    self->m_actions.look_changed();
}

void SettingsWindow::on_reset_colors(GtkWidget*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    self->m_store.mutable_get().reset_colors();
    self->m_store.save();
    self->m_actions.look_changed();
    // The buttons still show the old colours, so they are built anew; on_color_set() needs no
    // rebuild because its button already shows the choice.
    self->rebuild_content();
}

void SettingsWindow::on_workspaces_toggled(GObject* control, GParamSpec*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    Settings& s = self->m_store.mutable_get();
    const bool all = gtk_switch_get_active(GTK_SWITCH(control));
    if (all == s.on_all_workspaces)
        return;
    s.on_all_workspaces = all;
    self->m_store.save();
    self->m_actions.workspaces_changed();
}

void SettingsWindow::on_launch_toggled(GObject* control, GParamSpec*, gpointer data) {
    auto* self = static_cast<SettingsWindow*>(data);
    const bool wanted = gtk_switch_get_active(GTK_SWITCH(control));
    // Also ends the second run that the flip back below sets off: with the entry unchanged, the
    // switch then equals enabled() again.
    if (wanted == self->m_autostart.enabled())
        return;
    // A directory that cannot be written leaves the switch saying what is true.
    if (!self->m_autostart.set_enabled(wanted))
        gtk_switch_set_active(GTK_SWITCH(control), !wanted);
}

// Setting the switch can call on_launch_toggled(), which finds it equal to enabled() and writes
// nothing.
void SettingsWindow::show_launch_state() {
    if (m_launch_switch)
        gtk_switch_set_active(GTK_SWITCH(m_launch_switch), m_autostart.enabled());
}
