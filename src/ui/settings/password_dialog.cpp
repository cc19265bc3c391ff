#include "ui/settings/password_dialog.h"

#include "look/i18n.h"

#include <gtk/gtk.h>

namespace password_dialog {

namespace {

// The one asking now: each runs its own main loop, which only its answer ends.
GtkWidget* g_asking = nullptr;
constexpr int MAX_LABEL_CHARS = 60;

} // namespace

std::optional<std::string> ask(const std::string& host, const I18n& i18n) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        i18n.trf("Log in to %s", host.c_str()).c_str(), nullptr, GTK_DIALOG_MODAL,
        i18n.tr("Cancel"), GTK_RESPONSE_CANCEL, i18n.tr("Log in"), GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 6);
    GtkWidget* label = gtk_label_new(i18n.trf("Password for %s:", host.c_str()).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // The host as the user typed it, long or not: one line of a dialog's width.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), MAX_LABEL_CHARS);
    gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
    gtk_widget_show_all(dialog);

    std::optional<std::string> password;
    GtkWidget* outer = g_asking;
    g_asking = dialog;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK)
        password = gtk_entry_get_text(GTK_ENTRY(entry));
    g_asking = outer;
    // The entry's copy goes with the dialog, emptied first.
    gtk_entry_set_text(GTK_ENTRY(entry), "");
    gtk_widget_destroy(dialog);
    return password;
}

void cancel() {
    if (g_asking)
        gtk_dialog_response(GTK_DIALOG(g_asking), GTK_RESPONSE_CANCEL);
}

} // namespace password_dialog
