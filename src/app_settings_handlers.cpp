#include "app.h"

#include "look/i18n.h"
#include "store/settings.h"

#include <cstring>
#include <string>

namespace {

constexpr int MIN_COLUMNS = 1;
constexpr int MAX_COLUMNS = 16;

// The drop-down's new id when it differs from `stored`; null when there is nothing to do.
const char* changed_id(GtkComboBox* combo, const std::string& stored) {
    const char* id = gtk_combo_box_get_active_id(combo);
    if (!id || stored == id)
        return nullptr;
    return id;
}

// The settings field a colour button's slot names, or null for an unknown slot.
std::string* slot_field(Settings& s, const char* slot, bool dark) {
    if (std::strcmp(slot, "bg") == 0)
        return &s.background(dark);
    if (std::strcmp(slot, "panel") == 0)
        return &s.panel(dark);
    if (std::strcmp(slot, "text") == 0)
        return &s.text(dark);
    if (std::strcmp(slot, "gear") == 0)
        return &s.gear(dark);
    if (std::strcmp(slot, "total") == 0)
        return &s.total;
    // "group" and one decimal digit 0 to 3.
    if (std::strncmp(slot, "group", 5) == 0 && slot[5] >= '0' && slot[5] <= '3' && !slot[6])
        return &s.groups[slot[5] - '0'];
    return nullptr;
}

void show_count(GtkWidget* label, int count) {
    if (label)
        gtk_label_set_text(GTK_LABEL(label), std::to_string(count).c_str());
}

} // namespace

void App::on_orientation_changed(GtkComboBox* combo, gpointer data) {
    App* app = static_cast<App*>(data);
    Settings& s = SettingsStore::instance().mutable_get();
    const char* id = changed_id(combo, s.orientation);
    if (!id)
        return;
    s.orientation = id;
    app->save_settings();
    app->queue_rebuild_layout();
    // The column count of the other layout comes with the switch.
    if (app->m_settings_box)
        app->rebuild_settings_content();
}

void App::on_columns_minus(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    if (app->m_num_columns > MIN_COLUMNS)
        --app->m_num_columns;
    show_count(app->m_col_label, app->m_num_columns);
}

void App::on_columns_plus(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    if (app->m_num_columns < MAX_COLUMNS)
        ++app->m_num_columns;
    show_count(app->m_col_label, app->m_num_columns);
}

void App::on_apply_columns(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    // Between one and more horizontal columns this builds new content (another container),
    // and either way it sizes the window for the count. A full layout rebuild would keep
    // the window's old size instead: sixteen cards in a row in a window sized for four.
    app->relayout_cores(app->m_num_columns);
    if (app->m_settings_popover)
        gtk_widget_hide(app->m_settings_popover);
}

void App::on_language_changed(GtkComboBox* combo, gpointer data) {
    App* app = static_cast<App*>(data);
    Settings& s = SettingsStore::instance().mutable_get();
    const char* id = changed_id(combo, s.language);
    if (!id)
        return;
    s.language = id;
    I18n::instance().set_language(s.language);
    app->save_settings();
    app->retranslate();
}

void App::on_theme_changed(GtkComboBox* combo, gpointer data) {
    App* app = static_cast<App*>(data);
    Settings& s = SettingsStore::instance().mutable_get();
    const char* id = changed_id(combo, s.theme);
    if (!id)
        return;
    s.theme = id;
    app->save_settings();
    const bool was_dark = app->m_dark;
    app->queue_apply_theme();
    // The colour rows edit one variant; show the other one's when the look flips.
    if (app->resolve_dark() != was_dark && app->m_settings_box)
        app->rebuild_settings_content();
}

void App::on_color_set(GtkColorButton* button, gpointer data) {
    App* app = static_cast<App*>(data);
    const char* slot = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "slot"));
    if (!slot)
        return;
    GdkRGBA chosen{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(button), &chosen);
    const std::string hex = rgb_to_hex({chosen.red, chosen.green, chosen.blue});
    const bool dark = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "dark")) != 0;
    std::string* field = slot_field(SettingsStore::instance().mutable_get(), slot, dark);
    if (!field)
        return;
    *field = hex;
    app->save_settings();
    app->queue_apply_theme();
}

void App::on_reset_colors(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    SettingsStore::instance().mutable_get().reset_colors();
    app->save_settings();
    app->queue_apply_theme();
    if (app->m_settings_box)
        app->rebuild_settings_content();
}
