#include "app.h"

// The settings window does not exist yet: the gear does nothing.
void App::on_settings_clicked(GtkWidget*, gpointer) {}
