#include "app.h"

#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/display.h"

#include <cstdio>

void App::queue_rebuild_layout() {
    // The rebuild reads the orientation when it runs, so one pending rebuild serves every ask.
    queue_idle_once<&App::m_rebuild_idle, &App::rebuild_layout>();
}

void App::rebuild_layout() {
    if (!m_window)
        return;
    GtkWindow* window = GTK_WINDOW(m_window);
    int x0 = 0;
    int y0 = 0;
    int w0 = 0;
    int h0 = 0;
    gtk_window_get_position(window, &x0, &y0);
    gtk_window_get_size(window, &w0, &h0);
    const bool trace = display_info::trace_enabled();
    if (trace) {
        std::fprintf(stderr, "[trace] rebuild: leave %s save %dx%d at %d,%d\n",
                     display_info::orientation_name(m_horizontal), w0, h0, x0, y0);
    }
    GeometryStore::instance().save(x0, y0, w0, h0, m_num_columns, m_horizontal);
    // The sizes and positions the window passes through until it settles are not the user's.
    m_freeze_geometry_save = true;

    m_horizontal = SettingsStore::instance().get().orientation == "horizontal";
    const WindowGeometry stored = GeometryStore::instance().load(m_horizontal);
    if (stored.valid)
        m_num_columns = stored.num_columns;
    else if (m_horizontal)
        m_num_columns = default_horizontal_columns();

    replace_content();
    // Shown before it is sized, so that the placement can measure what it needs.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
    GdkRectangle area{};
    const bool monitor = display_info::usable_area(m_window, area);
    if (!stored.valid && monitor)
        fit_columns_to_height(area.height);

    int width = 0;
    int height = 0;
    window_size(stored, width, height);
    if (display_info::running_on_wayland()) {
        gtk_window_resize(window, width, height);
    } else {
        int x = stored.valid ? stored.x : x0;
        int y = stored.valid ? stored.y : y0;
        if (monitor) {
            // Placed by the size the window will have, not by the one asked for.
            int real_w = width;
            int real_h = height;
            real_window_size(real_w, real_h, &area);
            if (!stored.valid)
                display_info::centre_in(area, real_w, real_h, x, y);
            display_info::clamp_into(area, real_w, real_h, x, y);
        }
        if (trace) {
            std::fprintf(stderr,
                         "[trace] rebuild: enter %s stored=%d %dx%d at %d,%d -> move %d,%d\n",
                         display_info::orientation_name(m_horizontal), stored.valid ? 1 : 0, width,
                         height, stored.x, stored.y, x, y);
        }
        gtk_window_resize(window, width, height);
        m_pending_move_x = x;
        m_pending_move_y = y;
        // The window manager may place the resized window itself; the move comes after that.
        g_clear_handle_id(&m_move_timeout, g_source_remove);
        m_move_timeout = g_timeout_add(120, on_move_timeout, this);
    }

    m_last_window_w = 0;
    m_last_window_h = 0;
    fit_core_labels(width);
    update();
    // A second switch inside the freeze extends it: one settle, after the last switch.
    g_clear_handle_id(&m_settle_timeout, g_source_remove);
    m_settle_timeout = g_timeout_add(450, on_settle_timeout, this);
}

gboolean App::on_move_timeout(gpointer data) {
    App* app = static_cast<App*>(data);
    app->m_move_timeout = 0;
    if (app->m_window)
        gtk_window_move(GTK_WINDOW(app->m_window), app->m_pending_move_x, app->m_pending_move_y);
    return G_SOURCE_REMOVE;
}

gboolean App::on_settle_timeout(gpointer data) {
    App* app = static_cast<App*>(data);
    app->m_settle_timeout = 0;
    app->m_freeze_geometry_save = false;
    if (!app->m_window)
        return G_SOURCE_REMOVE;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(GTK_WINDOW(app->m_window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(app->m_window), &width, &height);
    if (width > 0 && height > 0)
        GeometryStore::instance().save(x, y, width, height, app->m_num_columns, app->m_horizontal);
    if (display_info::trace_enabled()) {
        std::fprintf(stderr, "[trace] settled(%s): %dx%d at %d,%d\n",
                     display_info::orientation_name(app->m_horizontal), width, height, x, y);
    }
    return G_SOURCE_REMOVE;
}
