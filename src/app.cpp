#include "app.h"

#include "command_line.h"
#include "look/i18n.h"
#include "machine/local_machine.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/main_loop.h"
#include "ui/monitor_window.h"
#include "ui/orientation_switch.h"

#include <glib-unix.h>

#include <csignal>

namespace {

App* g_app_instance = nullptr;

// Runs on the main thread: GLib's signal source only wakes the loop from the
// asynchronous handler, so saving and quitting never race the allocator or GTK.
gboolean signal_handler(gpointer) {
    if (g_app_instance)
        g_app_instance->save_geometry_and_quit();
    else
        quit_main_loop();
    return G_SOURCE_CONTINUE;
}

// Right to left for the languages written so, for every widget created afterwards.
void apply_text_direction() {
    gtk_widget_set_default_direction(I18n::instance().is_rtl() ? GTK_TEXT_DIR_RTL
                                                               : GTK_TEXT_DIR_LTR);
}

} // namespace

App::App(std::unique_ptr<CPUReader> cpu_reader, std::unique_ptr<SystemMetrics> metrics)
    : m_machine(std::make_unique<LocalMachine>(std::move(cpu_reader), std::move(metrics))),
      m_theme(
          [this] {
              if (m_monitor && m_monitor->window())
                  gtk_widget_queue_draw(m_monitor->window());
              if (m_settings && m_settings->window())
                  gtk_widget_queue_draw(m_settings->window());
          },
          // The card and panel sizes are set when the content is built.
          [this] {
              if (!m_monitor)
                  return;
              m_monitor->rebuild_content();
              m_monitor->update();
          }) {}

App::~App() {
    m_machine->stop();
    if (g_app_instance == this)
        g_app_instance = nullptr;
    // The settings window is transient for the main window; it goes first.
    m_settings.reset();
    m_switch.reset();
    m_monitor.reset();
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

void App::open_window() {
    SettingsStore& store = SettingsStore::instance();
    store.load();
    I18n::instance().set_language(store.get().language);
    apply_text_direction();
    const bool horizontal = store.get().is_horizontal();
    const WindowGeometry geometry = GeometryStore::instance().load(horizontal);
    // Before the window, which measures its content in the look it will have.
    m_theme.apply();

    m_monitor = std::make_unique<MonitorWindow>(m_theme, m_machine->clusters(),
                                                [this] { return m_machine->snapshot(); });
    m_monitor->set_gear_handler([this] { open_settings(); });
    m_monitor->set_layout(horizontal, geometry.valid ? geometry.num_columns : 1);
    m_monitor->open(m_application);
    m_monitor->place();
    m_switch = std::make_unique<OrientationSwitch>(*m_monitor);
}

void App::start() {
    open_window();
    m_theme.follow_system();
    gtk_widget_show_all(m_monitor->window());

    m_machine->start();
    m_monitor->start_refreshing();
}

void App::open_settings() {
    if (!m_monitor)
        return;
    // Its window may have gone with its parent; a new one takes its place.
    if (!m_settings || !m_settings->window())
        m_settings = std::make_unique<SettingsWindow>(static_cast<SettingsActions&>(*this), m_theme,
                                                      m_monitor->clusters(), m_monitor->window());
    m_settings->present();
}

void App::save_geometry_and_quit() {
    if (m_monitor)
        m_monitor->save_geometry();
    GeometryStore::instance().flush();
    quit_main_loop();
}

int App::columns() const {
    return m_monitor ? m_monitor->columns() : 1;
}

void App::apply_columns(int columns) {
    // Between one and more horizontal columns this builds new content (another container),
    // and either way it sizes the window for the count. A full layout rebuild would keep
    // the window's old size instead: sixteen cards in a row in a window sized for four.
    if (m_monitor)
        m_monitor->apply_columns(columns);
}

void App::orientation_changed() {
    if (m_switch)
        m_switch->queue();
}

void App::language_changed() {
    apply_text_direction();
    // The stylesheet's label font depends on the language.
    m_theme.apply();
    if (m_monitor)
        m_monitor->retranslate();
    if (m_settings)
        m_settings->retranslate();
}

void App::look_changed() {
    m_theme.queue_apply();
}
