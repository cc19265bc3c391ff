/*
 * Builds the rows of the settings window and stores what the user changes in its alert controls.
 * build_content() packs the rows from top to bottom out of the current settings, and small helpers
 * make the drop-downs, switches and colour rows, setting a value before connecting its handler.
 * The alert handlers find their table row through an index attached to the control, then write the
 * setting, save it and report the change. Controls also carry a role string, by which
 * focused_role() and focus_role() can name a control and find its like again once the widgets have
 * been replaced.
 */
#include "ui/settings/settings_window.h"

#include "look/active_theme.h"
#include "look/cluster_name.h"
#include "look/i18n.h"
#include "store/colour_slots.h"
#include "store/settings.h"
#include "ui/focus_role.h"
#include "ui/link_launch.h"
#include "ui/monitor/readout_format.h"
#include "ui/settings/desktop_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Chosen when the program is built (CMake cache variables of the same names).
constexpr const char* DEVELOPER = VANTOREL_DEVELOPER;
constexpr const char* COMPANY = VANTOREL_COMPANY;
constexpr const char* COPYRIGHT = VANTOREL_COPYRIGHT;
constexpr const char* WEBSITE = VANTOREL_HOMEPAGE;
constexpr const char* CONTACT_MAIL = VANTOREL_CONTACT_MAIL;

// The English text is itself the key handed to i18n.tr(), so a reworded text no longer matches a
// translation filed under the old one.
constexpr const char* DISCLAIMER_KEY =
    "This software is provided \"as is\", without warranty of any kind, express or implied. "
    "Use at your own risk. The author shall not be liable for any damages arising from the "
    "use of this software.";

// The first two are least widths in pixels; the disclaimer's is in characters and so follows the
// font.
constexpr int COMBO_W = 140;
constexpr int COL_LABEL_W = 28;
constexpr int DISCLAIMER_CHARS = 38;

// Searches depth first, the widget itself before its children, and stops at the first match, so a
// role should be unique within the tree. Null when nothing under `root` carries it.
GtkWidget* control_for(GtkWidget* root, const std::string& role) {
    if (const char* own = focus_role::of(root); own && role == own)
        return root;
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* it = children; it && !found; it = it->next)
        found = control_for(GTK_WIDGET(it->data), role);
    // Only the list belongs to the caller; the widgets in it stay with their container.
    g_list_free(children);
    return found;
}

void add_class(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

GtkWidget* left_label(const char* text, const char* style_class) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    add_class(label, style_class);
    return label;
}

GtkWidget* centred_label(const std::string& text, const char* style_class) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.5f);
    add_class(label, style_class);
    return label;
}

// A label and a drop-down of (id, text) entries showing `active`. The handler is connected
// only after the value is set, so building never fires it.
GtkWidget* combo_row(const char* role, const char* label,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& active, GCallback on_changed, gpointer handler_data,
                     int wrap_width = 0) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* name = left_label(label, "settings-label");
    gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
    GtkWidget* combo = gtk_combo_box_text_new();
    add_class(combo, "settings-combo");
    focus_role::set(combo, role);
    gtk_widget_set_size_request(combo, COMBO_W, -1);
    for (const auto& [id, text] : entries)
        gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(combo), id.c_str(), text.c_str());
    // A positive width lays the entries out in that many columns, as the language list does with
    // 3; the default of 0 leaves a plain list.
    if (wrap_width > 0)
        gtk_combo_box_set_wrap_width(GTK_COMBO_BOX(combo), wrap_width);
    // An id that is not among the entries selects nothing, and the drop-down then shows blank.
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(combo), active.c_str());
    g_signal_connect(combo, "changed", on_changed, handler_data);
    // A screen reader names the drop-down by its label.
    gtk_label_set_mnemonic_widget(GTK_LABEL(name), combo);
    gtk_box_pack_end(GTK_BOX(row), combo, FALSE, FALSE, 0);
    return row;
}

// A label and an on/off switch that it names.
GtkWidget* switch_row(const char* role, const char* label, bool active, GCallback on_toggled,
                      gpointer handler_data, GtkWidget*& control) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* name = left_label(label, "settings-label");
    gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
    // Handed back by reference because the return value is the whole row: the alerts attach an
    // index to the switch, and build_content() keeps the others in members.
    control = gtk_switch_new();
    focus_role::set(control, role);
    gtk_switch_set_active(GTK_SWITCH(control), active);
    gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
    // This signal also comes when code sets the switch, not just the user, so it is connected
    // after the initial value is in place.
    g_signal_connect(control, "notify::active", on_toggled, handler_data);
    gtk_label_set_mnemonic_widget(GTK_LABEL(name), control);
    atk_object_set_name(gtk_widget_get_accessible(control), label);
    gtk_box_pack_end(GTK_BOX(row), control, FALSE, FALSE, 0);
    return row;
}

std::vector<std::pair<std::string, std::string>> language_entries(const I18n& i18n) {
    std::vector<LanguageInfo> languages = I18n::available();
    // Byte order of the UTF-8 names: plain Latin first, then the other scripts.
    std::stable_sort(
        languages.begin(), languages.end(),
        [](const LanguageInfo& a, const LanguageInfo& b) { return a.native_name < b.native_name; });
    // Put in after the sort, so that it stays on top whatever its translation is.
    std::vector<std::pair<std::string, std::string>> entries = {{"auto", i18n.tr("Automatic")}};
    for (const LanguageInfo& language : languages)
        entries.emplace_back(language.code, language.native_name);
    return entries;
}

// A revision of 57 in the environment adds " (rev 57)" after the version; without the variable
// nothing is added.
std::string version_text() {
    std::string version = std::string("v") + VANTOREL_VERSION;
    // Being set is what counts, even when empty.
    if (const char* revision = std::getenv("SNAP_REVISION"))
        version += std::string(" (rev ") + revision + ")";
    return version;
}

GtkWidget* about_block(const I18n& i18n) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_box_pack_start(GTK_BOX(box), centred_label("Vantorel", "about-name"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), centred_label(version_text(), "about-version"), FALSE, FALSE,
                       0);
    gtk_box_pack_start(GTK_BOX(box), centred_label(i18n.tr("Developed by"), "about-dim"), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), centred_label(DEVELOPER, "about-dev"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), centred_label(COMPANY, "about-dim"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), centred_label(COPYRIGHT, "about-dim"), FALSE, FALSE, 0);

    const std::string website = WEBSITE;
    const std::size_t scheme_end = website.find("://");
    const std::string shown =
        scheme_end == std::string::npos ? website : website.substr(scheme_end + 3);
    GtkWidget* site = gtk_link_button_new_with_label(website.c_str(), shown.c_str());
    focus_role::set(site, "website");
    link_launch::open_with_users_environment(site);
    gtk_box_pack_start(GTK_BOX(box), site, FALSE, FALSE, 0);
    const std::string mailto = std::string("mailto:") + CONTACT_MAIL;
    GtkWidget* mail = gtk_link_button_new_with_label(mailto.c_str(), CONTACT_MAIL);
    focus_role::set(mail, "mail");
    link_launch::open_with_users_environment(mail);
    gtk_box_pack_start(GTK_BOX(box), mail, FALSE, FALSE, 0);
    return box;
}

GtkWidget* disclaimer_box(const I18n& i18n) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    add_class(box, "disclaimer-box");
    gtk_box_pack_start(GTK_BOX(box), left_label(i18n.tr("Disclaimer"), "about-dim"), FALSE, FALSE,
                       0);
    GtkWidget* text = left_label(i18n.tr(DISCLAIMER_KEY), "disclaimer-text");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    // Wrapping alone does not limit the width the label asks for; this cap keeps the long text
    // from widening the window.
    gtk_label_set_max_width_chars(GTK_LABEL(text), DISCLAIMER_CHARS);
    gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
    return box;
}

// The toolkit's expander gives its arrow the text direction only at its first change of
// state, so right to left the arrow pointed the left-to-right way until first hovered.
void point_arrow_along_the_text(GtkWidget* expander) {
    // Setting and clearing the hover flag makes the change of state the arrow needs. FALSE adds
    // the flag without clearing the others, so the expander ends in the state it began in.
    gtk_widget_set_state_flags(expander, GTK_STATE_FLAG_PRELIGHT, FALSE);
    gtk_widget_unset_state_flags(expander, GTK_STATE_FLAG_PRELIGHT);
}

// The box of an expanding section's rows.
GtkWidget* section_rows() {
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
    gtk_widget_set_margin_top(rows, 4);
    // Start rather than left, so that the indent changes sides in a right-to-left language.
    gtk_widget_set_margin_start(rows, 4);
    return rows;
}

// A section that opens to show its rows, closed.
GtkWidget* section_expander(const char* title, const char* role, GtkWidget* rows) {
    GtkWidget* expander = gtk_expander_new(title);
    add_class(expander, "settings-expander");
    focus_role::set(expander, role);
    point_arrow_along_the_text(expander);
    gtk_container_add(GTK_CONTAINER(expander), rows);
    // A closed expander still lets Tab into its hidden rows; kept insensitive while
    // closed, they take no focus.
    gtk_widget_set_sensitive(rows, FALSE);
    // The property changes however the section is opened, by mouse, keyboard or code, so the rows'
    // sensitivity follows in every case. The rows are the expander's child and need no reference
    // of their own here.
    g_signal_connect(expander, "notify::expanded",
                     G_CALLBACK(+[](GObject* self, GParamSpec*, gpointer box) {
                         gtk_widget_set_sensitive(GTK_WIDGET(box),
                                                  gtk_expander_get_expanded(GTK_EXPANDER(self)));
                     }),
                     rows);
    return expander;
}

GtkWidget* separator() {
    return gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
}

// The alerts' rows in the order shown; those with a hold have a duration beside the switch.
struct AlertRow {
    const char* role;
    const char* label;
    // Pointers to members let one pair of handlers serve every alert: the row says which field of
    // AlertChoices its controls read and write.
    bool AlertChoices::*on;
    // Null for an alert without a duration: alerts_section() then makes no drop-down, and
    // on_alert_hold_changed() turns such a row down before using the pointer.
    std::chrono::seconds AlertChoices::*hold;
};

// A row's position is attached to live controls only and is not saved, so the rows can be
// reordered without touching stored settings. The labels are translation keys, looked up when the
// row is built.
constexpr AlertRow ALERT_ROWS[] = {
    {"alert-hot", "Hot CPU", &AlertChoices::hot, nullptr},
    {"alert-throttled", "CPU throttled", &AlertChoices::throttled, nullptr},
    {"alert-pegged", "One CPU busy", &AlertChoices::pegged, &AlertChoices::pegged_hold},
    {"alert-busy", "Whole machine busy", &AlertChoices::busy, &AlertChoices::busy_hold},
    {"alert-lost", "Host not answering", &AlertChoices::lost, nullptr},
};

// The name under which a control carries its row's position plus one.
constexpr const char* ALERT_ROW = "alert-row";

const AlertRow* alert_row_of(gpointer control) {
    // A control without the data gives a null pointer, which reads as 0 and becomes -1, no row. A
    // stored 3 becomes 2, the third row, "alert-pegged".
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), ALERT_ROW)) - 1;
    return index >= 0 && index < static_cast<int>(std::size(ALERT_ROWS)) ? &ALERT_ROWS[index]
                                                                         : nullptr;
}

// The offered durations, and the file's own where it is none of them.
std::vector<std::pair<std::string, std::string>> hold_entries(std::chrono::seconds current,
                                                              const I18n& i18n) {
    std::vector<int> holds(std::begin(ALERT_HOLDS_S), std::end(ALERT_HOLDS_S));
    // A duration that is not offered is put in its place by size, which needs the offered ones in
    // ascending order: were they 10, 30 and 60, a current 45 would go between 30 and 60. Without
    // it the drop-down would have no entry for the setting in effect.
    if (std::find(holds.begin(), holds.end(), current.count()) == holds.end())
        holds.insert(std::upper_bound(holds.begin(), holds.end(), current.count()),
                     static_cast<int>(current.count()));
    std::vector<std::pair<std::string, std::string>> entries;
    // The id is the plain number of seconds, which on_alert_hold_changed() reads back; the text is
    // for the user only.
    for (int hold : holds)
        entries.emplace_back(std::to_string(hold),
                             readout_format::duration_text(std::chrono::seconds(hold), i18n));
    return entries;
}

} // namespace

GtkWidget* SettingsWindow::alerts_section() {
    const I18n& i18n = m_i18n;
    const AlertChoices& choices = m_store.get().alerts;
    GtkWidget* rows = section_rows();
    // Taken by reference, since the index below is worked out from the entry's address within the
    // table; a copy would give a meaningless one.
    for (const AlertRow& alert : ALERT_ROWS) {
        // The first entry gives 0 + 1 = 1, so that no row is stored as a null pointer, which
        // stands for "not set".
        const gpointer index = GINT_TO_POINTER(&alert - ALERT_ROWS + 1);
        GtkWidget* control = nullptr;
        GtkWidget* row = switch_row(alert.role, i18n.tr(alert.label), choices.*alert.on,
                                    G_CALLBACK(on_alert_toggled), this, control);
        // The handler is already connected, but nothing toggles the switch before this line gives
        // it the index it looks for.
        g_object_set_data(G_OBJECT(control), ALERT_ROW, index);
        if (alert.hold) {
            GtkWidget* combo = gtk_combo_box_text_new();
            add_class(combo, "settings-combo");
            focus_role::set(combo, std::string(alert.role) + "-hold");
            for (const auto& [id, text] : hold_entries(choices.*alert.hold, i18n))
                gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(combo), id.c_str(), text.c_str());
            // Always found, since hold_entries() adds the current duration when it is not an
            // offered one.
            gtk_combo_box_set_active_id(GTK_COMBO_BOX(combo),
                                        std::to_string((choices.*alert.hold).count()).c_str());
            g_object_set_data(G_OBJECT(combo), ALERT_ROW, index);
            g_signal_connect(combo, "changed", G_CALLBACK(on_alert_hold_changed), this);
            // The visible label is tied to the switch, so the drop-down is given the alert's name
            // for screen readers separately.
            atk_object_set_name(gtk_widget_get_accessible(combo), i18n.tr(alert.label));
            // Packed from the end after the switch, which places it between the label and the
            // switch.
            gtk_box_pack_end(GTK_BOX(row), combo, FALSE, FALSE, 0);
        }
        gtk_box_pack_start(GTK_BOX(rows), row, FALSE, FALSE, 0);
    }
    m_alerts_expander = section_expander(i18n.tr("Alerts"), "alerts", rows);
    return m_alerts_expander;
}

void SettingsWindow::on_alert_toggled(GObject* control, GParamSpec*, gpointer data) {
    const AlertRow* alert = alert_row_of(control);
    if (!alert)
        return;
    auto* self = static_cast<SettingsWindow*>(data);
    // A reference into the stored settings: the assignment below is what save() then writes.
    bool& on = self->m_store.mutable_get().alerts.*alert->on;
    const bool wanted = gtk_switch_get_active(GTK_SWITCH(control));
    // Nothing is written or reported when the switch already agrees with the setting.
    if (wanted == on)
        return;
    on = wanted;
    self->m_store.save();
    // Called last, so that the store already holds the new value when the change is acted on.
    self->m_actions.alerts_changed();
}

void SettingsWindow::on_alert_hold_changed(GtkComboBox* combo, gpointer data) {
    const AlertRow* alert = alert_row_of(combo);
    const char* id = gtk_combo_box_get_active_id(combo);
    // The id is null while no entry is selected, so it is tested before atoi() reads it.
    if (!alert || !alert->hold || !id)
        return;
    auto* self = static_cast<SettingsWindow*>(data);
    std::chrono::seconds& hold = self->m_store.mutable_get().alerts.*alert->hold;
    // The ids are written by hold_entries() as whole seconds: "90" becomes 90 seconds.
    const std::chrono::seconds wanted(std::atoi(id));
    if (wanted == hold)
        return;
    hold = wanted;
    self->m_store.save();
    self->m_actions.alerts_changed();
}

// Makes a label with a colour button and returns the row; the button is attached to it as data for
// the caller to complete. `on_set` is connected to the button, so `data` has to stay valid as long
// as the button does.
GtkWidget* SettingsWindow::color_row(const char* label, const char* hex, GCallback on_set,
                                     gpointer data) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* name = left_label(label, "settings-label");
    // Cluster names can be long; they are cut at the end instead of pushing the button out.
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
    gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);

    // The button starts out black when `hex` cannot be read as a colour.
    GdkRGBA colour{0.0, 0.0, 0.0, 0.0};
    Rgb rgb;
    if (hex_to_rgb(hex, rgb))
        colour = {rgb.r, rgb.g, rgb.b, 1.0};
    GtkWidget* button = gtk_color_button_new_with_rgba(&colour);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(button), FALSE);
    add_class(button, "color-swatch");
    // Comes only when the user picks a colour, not when code sets one.
    g_signal_connect(button, "color-set", on_set, data);
    // Named by its row, not by the colour chooser's title.
    gtk_label_set_mnemonic_widget(GTK_LABEL(name), button);
    atk_object_set_name(gtk_widget_get_accessible(button), label);
    gtk_box_pack_end(GTK_BOX(row), button, FALSE, FALSE, 0);
    // Lent without a reference: the pointer is good while the row holds the button.
    g_object_set_data(G_OBJECT(row), "button", button);
    return row;
}

// Only adds rows, so m_content has to be empty beforehand or they would appear twice. It also
// points the members for the columns label, the switches and the expanders at the new widgets,
// which makes pointers to earlier ones stale.
void SettingsWindow::build_content() {
    const I18n& i18n = m_i18n;
    const Settings& s = m_store.get();
    GtkBox* content = GTK_BOX(m_content);
    // Read once, so that every colour row shows and edits the same variant.
    const bool dark = m_theme.dark();

    // The orientation shown is the one m_actions reports, whereas the language and theme below
    // come from the stored settings.
    gtk_box_pack_start(
        content,
        combo_row("orientation", i18n.tr("Orientation"),
                  {{"vertical", i18n.tr("Vertical")}, {"horizontal", i18n.tr("Horizontal")}},
                  Settings::orientation_name(m_actions.horizontal()),
                  G_CALLBACK(on_orientation_changed), this),
        FALSE, FALSE, 0);

    GtkWidget* frame = gtk_frame_new(i18n.tr("Columns"));
    GtkWidget* columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_margin_start(columns, 6);
    gtk_widget_set_margin_end(columns, 6);
    gtk_widget_set_margin_top(columns, 4);
    gtk_widget_set_margin_bottom(columns, 6);
    GtkWidget* minus = gtk_button_new_with_label("\u2212");
    focus_role::set(minus, "columns-minus");
    g_signal_connect(minus, "clicked", G_CALLBACK(on_columns_minus), this);
    gtk_box_pack_start(GTK_BOX(columns), minus, FALSE, FALSE, 0);
    // Shows the pending number, which the Apply button has its own handler for. The label is kept
    // in a member so that its text can change without a rebuild.
    m_columns_label = gtk_label_new(std::to_string(m_pending_columns).c_str());
    add_class(m_columns_label, "settings-label");
    // A least width, so that going from 9 to 10 columns need not shift the plus button.
    gtk_widget_set_size_request(m_columns_label, COL_LABEL_W, -1);
    gtk_box_pack_start(GTK_BOX(columns), m_columns_label, FALSE, FALSE, 0);
    GtkWidget* plus = gtk_button_new_with_label("+");
    focus_role::set(plus, "columns-plus");
    g_signal_connect(plus, "clicked", G_CALLBACK(on_columns_plus), this);
    gtk_box_pack_start(GTK_BOX(columns), plus, FALSE, FALSE, 0);
    GtkWidget* apply = gtk_button_new_with_label(i18n.tr("Apply"));
    focus_role::set(apply, "columns-apply");
    g_signal_connect(apply, "clicked", G_CALLBACK(on_apply_columns), this);
    gtk_box_pack_end(GTK_BOX(columns), apply, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), columns);
    gtk_box_pack_start(content, frame, FALSE, FALSE, 0);

    gtk_box_pack_start(content,
                       combo_row("language", i18n.tr("Language"), language_entries(i18n),
                                 s.language, G_CALLBACK(on_language_changed), this, 3),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(content,
                       combo_row("theme", i18n.tr("Theme"),
                                 {{"auto", i18n.tr("Automatic")},
                                  {"light", i18n.tr("Light")},
                                  {"dark", i18n.tr("Dark")}},
                                 s.theme, G_CALLBACK(on_theme_changed), this),
                       FALSE, FALSE, 0);

    gtk_box_pack_start(content,
                       switch_row("all-workspaces", i18n.tr("Show on All Workspaces"),
                                  s.on_all_workspaces, G_CALLBACK(on_workspaces_toggled), this,
                                  m_workspaces_switch),
                       FALSE, FALSE, 0);
    // The state is asked of m_autostart and not read from the settings.
    gtk_box_pack_start(content,
                       switch_row("launch-at-login", i18n.tr("Launch at Login"),
                                  m_autostart.enabled(), G_CALLBACK(on_launch_toggled), this,
                                  m_launch_switch),
                       FALSE, FALSE, 0);

    GtkWidget* colours = section_rows();
    // The rows edit the variant in effect now; "dark" remembers which one.
    auto add_row = [&](const std::string& label, const std::string& hex, const std::string& slot) {
        // The label and hex strings are read while the row is being built; only the slot's id has
        // to outlast this call.
        GtkWidget* row = color_row(label.c_str(), hex.c_str(), G_CALLBACK(on_color_set), this);
        GObject* button = G_OBJECT(g_object_get_data(G_OBJECT(row), "button"));
        focus_role::set(GTK_WIDGET(button), "colour-" + slot);
        // The button gets its own copy of the id, because `slot` may be a temporary of the caller;
        // g_free releases it together with the button.
        g_object_set_data_full(button, "slot", g_strdup(slot.c_str()), g_free);
        g_object_set_data(button, "dark", GINT_TO_POINTER(dark ? 1 : 0));
        gtk_box_pack_start(GTK_BOX(colours), row, FALSE, FALSE, 0);
    };
    // The slots before FIRST_GROUP get a row on any machine; those of the colour groups follow
    // below, and only where a cluster uses them.
    for (std::size_t i = 0; i < colour_slots::FIRST_GROUP; ++i) {
        const ColourSlot& slot = colour_slots::ALL[i];
        add_row(i18n.tr(slot.label), slot.value(s, dark), slot.id);
    }
    // One row per colour index in use, named after the first cluster that uses it.
    bool shown[COLOUR_GROUPS] = {};
    for (const CpuCluster& cluster : m_clusters) {
        const int index = cluster.color_index;
        // Keeps the index within `shown` as well as skipping repeats: clusters with indices 0, 1
        // and 0 give two rows, the second 0 being covered by the first.
        if (index < 0 || index >= COLOUR_GROUPS || shown[index])
            continue;
        shown[index] = true;
        const ColourSlot& slot = colour_slots::of_group(index);
        add_row(cluster_name(cluster, m_i18n), slot.value(s, dark), slot.id);
    }
    GtkWidget* reset = gtk_button_new_with_label(i18n.tr("Reset colors"));
    focus_role::set(reset, "reset-colours");
    gtk_widget_set_margin_top(reset, 4);
    g_signal_connect(reset, "clicked", G_CALLBACK(on_reset_colors), this);
    gtk_box_pack_start(GTK_BOX(colours), reset, FALSE, FALSE, 0);
    m_colours_expander = section_expander(i18n.tr("Colors"), "colours", colours);
    gtk_box_pack_start(content, m_colours_expander, FALSE, FALSE, 0);
    gtk_box_pack_start(content, alerts_section(), FALSE, FALSE, 0);

    gtk_box_pack_start(content, separator(), FALSE, FALSE, 2);
    gtk_box_pack_start(content, about_block(i18n), FALSE, FALSE, 0);
    gtk_box_pack_start(content, separator(), FALSE, FALSE, 2);
    gtk_box_pack_start(content, disclaimer_box(i18n), FALSE, FALSE, 0);
    // Given the monitor window, which may be null; the Quit button is then left out.
    gtk_box_pack_start(content, desktop_rows(*this, m_monitor_window), FALSE, FALSE, 0);
}

// Walks up from the focused widget to the nearest one with a role. Empty without a window or
// content, when nothing has the focus, or when no widget on the way up to m_content carries a
// role.
std::string SettingsWindow::focused_role() const {
    if (!m_window || !m_content)
        return {};
    // A drop-down's focus is on a button inside it.
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(m_window)); w && w != m_content;
         w = gtk_widget_get_parent(w)) {
        if (const char* role = focus_role::of(w))
            return role;
    }
    return {};
}

// Takes what focused_role() returned, also after the content has been built anew. An empty role,
// or one that no longer exists, such as the colour row of a cluster that is gone, leaves the focus
// as it is.
void SettingsWindow::focus_role(const std::string& role) {
    if (role.empty() || !m_content)
        return;
    // Rows in a closed section are insensitive and cannot take the focus, so the section has to be
    // opened before this is called for one of them.
    if (GtkWidget* control = control_for(m_content, role))
        gtk_widget_grab_focus(control);
}
