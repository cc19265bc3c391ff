#include "app.h"

// Stand-in until the settings window exists: the gear does nothing yet.
void App::on_settings_clicked(GtkWidget*, gpointer) {}
