#include "app.h"

#include "command_line.h"
#include "look/i18n.h"
#include "machine/cpu_topology.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/display.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

namespace {

App* g_app_instance = nullptr;

// The program's loop is GApplication's, gtk_main's only in tests; a window destroyed outside
// any loop (tests, a failed start) quits nothing. Quitting at once keeps GApplication from
// dispatching what is still pending, such as a refresh of widgets that are gone.
void quit_main_loop() {
    if (GApplication* application = g_application_get_default())
        g_application_quit(application);
    else if (gtk_main_level() > 0)
        gtk_main_quit();
}

// Runs on the main thread: GLib's signal source only wakes the loop from the
// asynchronous handler, so saving and quitting never race the allocator or GTK.
gboolean signal_handler(gpointer) {
    if (g_app_instance)
        g_app_instance->save_geometry_and_quit();
    else
        quit_main_loop();
    return G_SOURCE_CONTINUE;
}

} // namespace

App::App()
    : m_cpu_reader(std::make_unique<CPUReader>()),
      m_sys_metrics(std::make_unique<SystemMetrics>()) {}

App::~App() {
    m_cpu_reader->stop();
    m_sys_metrics->stop();
    // The settings window is transient for the main window; it goes first.
    release_settings_window();
    // Its destroy handler forgets the window, its sources and its content.
    if (m_window)
        gtk_widget_destroy(m_window);
    remove_window_sources();
    release_content();
    release_theme();
    release_visibility();
}

int App::run(int argc, char** argv) {
    g_app_instance = this;
    g_unix_signal_add(SIGINT, signal_handler, nullptr);
    g_unix_signal_add(SIGTERM, signal_handler, nullptr);
    // The toolkit's options are parsed with the program's own, before a display is opened.
    const int status = command_line::parse(argc, argv);
    if (status != command_line::START)
        return status;
    gtk_init(&argc, &argv);
    // Before the settings are read: a start handed over writes nothing.
    return run_instance(argc, argv);
}

void App::start() {
    load_start_state();
    // Before the window, which measures its content in the look it will have.
    apply_theme();
    create_window();
    watch_system_theme();
    gtk_widget_show_all(m_window);

    m_cpu_reader->start();
    m_sys_metrics->start();
    install_refresh_timer();
}

void App::load_start_state() {
    SettingsStore& store = SettingsStore::instance();
    store.load();
    I18n::instance().set_language(store.get().language);
    apply_text_direction();
    m_horizontal = store.get().orientation == "horizontal";
    m_clusters = CpuTopology::detect(m_sys_metrics->get_cpu_numbers());
    const WindowGeometry geometry = GeometryStore::instance().load(m_horizontal);
    m_num_columns = geometry.valid ? geometry.num_columns : 1;
}

void App::apply_text_direction() {
    gtk_widget_set_default_direction(I18n::instance().is_rtl() ? GTK_TEXT_DIR_RTL
                                                               : GTK_TEXT_DIR_LTR);
}

void App::create_window() {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    // The icon of the desktop entry, for this window and any the program opens later.
    gtk_window_set_default_icon_name(VANTOREL_APP_ID);
    if (m_application)
        gtk_window_set_application(window, m_application);
    gtk_window_set_title(window, "Vantorel");
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(window, TRUE);

    GdkRectangle area{};
    const bool monitor = display_info::usable_area(m_window, area);
    GdkGeometry hints{};
    hints.min_width = MIN_WINDOW_SIZE;
    hints.min_height = MIN_WINDOW_SIZE;
    auto mask = GDK_HINT_MIN_SIZE;
    if (monitor) {
        hints.max_width = area.width;
        hints.max_height = area.height;
        mask = static_cast<GdkWindowHints>(mask | GDK_HINT_MAX_SIZE);
    }
    gtk_window_set_geometry_hints(window, nullptr, &hints, mask);

    g_signal_connect(m_window, "destroy", G_CALLBACK(on_window_destroy), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "size-allocate", G_CALLBACK(on_win_size_alloc), this);
    install_close_shortcut(m_window, m_window);
    watch_visibility();

    // Built first, so that the size and place of the window can take what it needs.
    build_layout();
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));

    const WindowGeometry stored = GeometryStore::instance().load(m_horizontal);
    if (!stored.valid && monitor)
        fit_columns_to_height(area.height);
    int width = 0;
    int height = 0;
    window_size(stored, width, height);
    gtk_window_set_default_size(window, width, height);

    if (!display_info::running_on_wayland()) {
        int x = stored.x;
        int y = stored.y;
        if (!stored.valid && monitor) {
            real_window_size(width, height, &area);
            display_info::centre_in(area, width, height, x, y);
        }
        if (stored.valid || monitor)
            gtk_window_move(window, x, y);
    }
}

void App::on_window_destroy(GtkWidget*, gpointer data) {
    App* app = static_cast<App*>(data);
    app->remove_window_sources();
    app->release_content();
    app->m_window = nullptr;
    quit_main_loop();
}

void App::install_refresh_timer() {
    if (!m_refresh_timer)
        m_refresh_timer = g_timeout_add(1000, on_update, this);
}

void App::remove_window_sources() {
    g_clear_handle_id(&m_refresh_timer, g_source_remove);
    g_clear_handle_id(&m_rebuild_idle, g_source_remove);
    g_clear_handle_id(&m_move_timeout, g_source_remove);
    g_clear_handle_id(&m_settle_timeout, g_source_remove);
}

gboolean App::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    App* app = static_cast<App*>(data);
    if (app->m_freeze_geometry_save)
        return FALSE;
    int x = 0;
    int y = 0;
    app->stored_or_current_position(x, y);
    if (display_info::trace_enabled()) {
        std::fprintf(stderr, "[trace] configure(%s): %dx%d at %d,%d\n",
                     display_info::orientation_name(app->m_horizontal), event->width, event->height,
                     x, y);
    }
    GeometryStore::instance().save(x, y, event->width, event->height, app->m_num_columns,
                                   app->m_horizontal);
    return FALSE;
}

gboolean App::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    App* app = static_cast<App*>(data);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(app->m_window), &width, &height);
    int x = 0;
    int y = 0;
    app->stored_or_current_position(x, y);
    // Saved even during an orientation switch's freeze: this is the last chance.
    GeometryStore::instance().save(x, y, width, height, app->m_num_columns, app->m_horizontal);
    GeometryStore::instance().flush();
    return FALSE;
}

void App::stored_or_current_position(int& x, int& y) const {
    // Wayland hides the position, so only there the stored one is read back; this runs
    // at every step of a move and is spared the file read elsewhere.
    if (display_info::running_on_wayland()) {
        const WindowGeometry stored = GeometryStore::instance().load(m_horizontal);
        x = stored.valid ? stored.x : 0;
        y = stored.valid ? stored.y : 0;
    } else {
        gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    }
}

gboolean App::on_update(gpointer data) {
    static_cast<App*>(data)->update();
    return G_SOURCE_CONTINUE;
}

void App::save_window_geometry() const {
    if (!m_window)
        return;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(m_window), &width, &height);
    GeometryStore::instance().save(x, y, width, height, m_num_columns, m_horizontal);
}

void App::save_geometry_and_quit() {
    save_window_geometry();
    GeometryStore::instance().flush();
    quit_main_loop();
}
