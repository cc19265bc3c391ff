#include "app/app.h"

#include "app/command_line.h"
#include "app/machine_window.h"
#include "look/i18n.h"
#include "machine/local_machine.h"
#include "machine/pcp_host.h"
#include "store/fleet_hosts.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/alert_notifier.h"
#include "ui/fleet/fleet_window.h"
#include "ui/main_loop.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/window_way.h"
#include "ui/settings/password_dialog.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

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
    : m_machine(std::make_shared<LocalMachine>(std::move(cpu_reader), std::move(metrics))),
      m_theme(
          SettingsStore::instance().get(), I18n::instance(),
          [this] {
              for (const auto& window : m_windows)
                  if (window->is_open())
                      gtk_widget_queue_draw(window->monitor().window());
              if (m_settings && m_settings->window())
                  gtk_widget_queue_draw(m_settings->window());
              if (m_fleet && m_fleet->window())
                  gtk_widget_queue_draw(m_fleet->window());
          },
          // The card and panel sizes are set when the content is built.
          [this] {
              for (const auto& window : m_windows) {
                  window->monitor().rebuild_content();
                  window->monitor().update();
              }
          }) {}

App::~App() {
    m_machine->stop();
    if (g_app_instance == this)
        g_app_instance = nullptr;
    // The settings window is transient for a monitor window; it goes first.
    m_settings.reset();
    m_fleet.reset();
    m_windows.clear();
}

int App::run(int argc, char** argv) {
    g_app_instance = this;
    // Before any thread (GLib's signal watch is one) could read the environment meanwhile,
    // and also without --host: a later start may hand this one a host to watch.
    pcp_host::prepare_library();
    // The toolkit's options are parsed with the program's own, before a display is opened.
    command_line::Options options;
    const int status = command_line::parse(argc, argv, &options);
    if (status != command_line::START)
        return status;
    // The backend is fixed when the toolkit opens its display.
    WindowWay::instance().choose_before_display([] {
        SettingsStore::instance().load(I18n::codes());
        return SettingsStore::instance().get().native_wayland();
    });
    m_start_hosts = std::move(options.hosts);
    if (options.fleet) {
        m_start_fleet = options.fleet_hosts;
        // A stored host that cannot be watched (an edited file) is left out.
        if (m_start_fleet.empty())
            for (const std::string& host : fleet_hosts::load())
                if (command_line::fleet_fault({host}).empty())
                    m_start_fleet.push_back(host);
        if (m_start_fleet.empty()) {
            std::fprintf(stderr, "%s: --fleet has no fleet stored to open: name its hosts\n",
                         g_get_prgname());
            return command_line::USAGE_ERROR;
        }
    }
    g_unix_signal_add(SIGINT, signal_handler, nullptr);
    g_unix_signal_add(SIGTERM, signal_handler, nullptr);
    gtk_init(&argc, &argv);
    // Before the settings are read: a start handed over writes nothing.
    return run_instance(argc, argv);
}

void App::prepare_look() {
    if (m_look_prepared)
        return;
    m_look_prepared = true;
    SettingsStore& store = SettingsStore::instance();
    store.load(I18n::codes());
    I18n::instance().set_language(store.get().language);
    apply_text_direction();
    // Before the windows, which measure their content in the look they will have.
    m_theme.apply();
}

void App::open_window() {
    prepare_look();
    if (MachineWindow* old = local_window()) {
        if (m_settings_owner == old) {
            m_settings.reset();
            m_settings_owner = nullptr;
        }
        m_windows.erase(m_windows.begin());
    }
    auto window = std::make_unique<MachineWindow>(m_theme, m_machine, window_handlers());
    window->build(m_application);
    m_windows.insert(m_windows.begin(), std::move(window));
}

void App::start() {
    if (m_start_hosts.empty() && m_start_fleet.empty()) {
        start_local();
        return;
    }
    prepare_look();
    m_theme.follow_system();
    if (!m_start_fleet.empty())
        open_fleet(m_start_fleet);
    for (const std::string& host : m_start_hosts)
        watch(host);
}

void App::open_fleet(const std::vector<std::string>& hosts) {
    if (m_quitting)
        return;
    prepare_look();
    std::vector<std::shared_ptr<MachineSource>> sources;
    for (const std::string& host : hosts) {
        std::optional<std::string> password;
        if (pcp_host::needs_password(host) && !m_sources.find(host))
            password =
                password_dialog::ask(pcp_host::shown_name(host), I18n::instance()).value_or("");
        if (m_quitting)
            return;
        // Shared with the host's own window, if it has one, and fetched once.
        sources.push_back(m_sources.get(host, password));
    }
    // Its sources go with it unless another window holds them.
    m_fleet.reset();
    m_fleet = std::make_unique<FleetWindow>(FleetServices{m_theme, SettingsStore::instance().get(),
                                                          I18n::instance(), WindowWay::instance(),
                                                          GeometryStore::for_fleet()},
                                            hosts, std::move(sources));
    m_fleet->set_open_handler([this](const std::string& host) { watch(host); });
    m_fleet->set_close_handler([this] { window_closed(); });
    m_fleet->set_on_all_workspaces(SettingsStore::instance().get().on_all_workspaces);
    m_fleet->set_other_hosts(fleet_hosts::load() != hosts);
    fleet_hosts::save(hosts);
    m_fleet->open(m_application);
}

void App::start_local() {
    open_window();
    m_theme.follow_system();
    m_windows.front()->show();
}

void App::open_settings() {
    if (MachineWindow* local = local_window())
        open_settings_for(*local);
}

void App::open_settings_for(MachineWindow& window) {
    MonitorWindow& monitor = window.monitor();
    // Its window may have gone with its parent, or belong to another monitor window: a new
    // one takes its place.
    if (m_settings && m_settings->window() && m_settings_owner != &window)
        m_settings.reset();
    m_settings_owner = &window;
    // Without a title bar the gear that opened them closes them, as Escape does.
    if (m_settings && m_settings->window() && gtk_widget_get_visible(m_settings->window()) &&
        !WindowWay::instance().dialog_has_title_bar()) {
        gtk_window_close(GTK_WINDOW(m_settings->window()));
        return;
    }
    if (!m_settings || !m_settings->window())
        m_settings = std::make_unique<SettingsWindow>(
            static_cast<SettingsActions&>(*this),
            SettingsServices{SettingsStore::instance(), I18n::instance(), WindowWay::instance(),
                             m_theme},
            monitor.clusters(), monitor.window());
    m_settings->present();
}

void App::watch(const std::string& host, WatchReply reply) {
    if (m_quitting)
        return;
    if (!reply)
        reply = [](int, const std::string&) {};
    prepare_look();
    const std::string shown = pcp_host::shown_name(host);
    for (const auto& window : m_windows) {
        if (window->is_open() && window->host() == shown) {
            window->present();
            reply(0, {});
            return;
        }
    }
    std::optional<std::string> password;
    // A source already in use has logged in.
    if (pcp_host::needs_password(host) && !m_sources.find(host)) {
        password = password_dialog::ask(shown, I18n::instance());
        if (m_quitting) {
            // A dialog asking around this one ends too.
            password_dialog::cancel();
            return;
        }
        if (!password) {
            reply(0, {});
            window_closed();
            return;
        }
    }
    MachineWindow::Handlers handlers = window_handlers();
    handlers.failed = [this, reply](MachineWindow& window, const std::string& why) {
        const std::string message =
            I18n::instance().trf("Cannot watch %s: %s", window.host().c_str(), why.c_str());
        reply(command_line::USAGE_ERROR, message);
        host_failed(window, message);
    };
    handlers.settled = [reply](MachineWindow&) { reply(0, {}); };
    auto window = std::make_unique<MachineWindow>(m_theme, m_sources.get(host, password),
                                                  std::move(handlers));
    password.reset();
    // Each one after those open now a step further from the middle, where it would hide them.
    int open_windows = 0;
    for (const auto& other : m_windows)
        open_windows += other->is_open() ? 1 : 0;
    MachineWindow& opened = *window;
    m_windows.push_back(std::move(window));
    opened.build(m_application, open_windows);
    opened.show();
}

MachineWindow::Handlers App::window_handlers() {
    MachineWindow::Handlers handlers;
    handlers.gear = [this](MachineWindow& window) { open_settings_for(window); };
    handlers.closed = [this](MachineWindow& window) {
        if (m_settings_owner == &window) {
            m_settings.reset();
            m_settings_owner = nullptr;
        }
        window_closed();
    };
    return handlers;
}

MachineWindow* App::local_window() const {
    return !m_windows.empty() && m_windows.front()->host().empty() ? m_windows.front().get()
                                                                   : nullptr;
}

MachineWindow* App::settings_target() const {
    return m_settings_owner ? m_settings_owner : local_window();
}

MonitorWindow* App::monitor() const {
    MachineWindow* local = local_window();
    return local ? &local->monitor() : nullptr;
}

OrientationSwitch& App::orientation_switch() const {
    return *local_window()->orientation_switch();
}

CpuPopover* App::cpu_popover() const {
    MachineWindow* local = local_window();
    return local ? local->popover() : nullptr;
}

std::span<const std::unique_ptr<MachineWindow>> App::host_windows() const {
    return std::span(m_windows).subspan(local_window() ? 1 : 0);
}

void App::host_failed(MachineWindow& window, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", g_get_prgname() ? g_get_prgname() : "vantorel",
                 message.c_str());
    GtkWidget* other = nullptr;
    for (const auto& shown : m_windows)
        if (!other && shown.get() != &window && shown->is_open())
            other = shown->monitor().window();
    if (other) {
        // Another window runs on: the message is shown where the user looks, above it, also
        // when a start elsewhere handed the host over.
        GtkWidget* dialog =
            gtk_message_dialog_new(GTK_WINDOW(other), GTK_DIALOG_DESTROY_WITH_PARENT,
                                   GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", message.c_str());
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_window_present(GTK_WINDOW(dialog));
    } else {
        m_exit_status = command_line::USAGE_ERROR;
    }
    window.close();
}

void App::window_closed() {
    if (m_fleet && m_fleet->window())
        return;
    for (const auto& window : m_windows)
        if (window->is_open())
            return;
    quit_main_loop();
}

void App::save_geometry_and_quit() {
    m_quitting = true;
    // Its own main loop would run on past the application's.
    password_dialog::cancel();
    for (const auto& window : m_windows)
        window->save_geometry();
    // Also without this machine's window: what the settings wrote of it.
    GeometryStore::instance().flush();
    if (m_fleet) {
        m_fleet->save_geometry();
        GeometryStore::for_fleet().flush();
    }
    quit_main_loop();
}

int App::columns() const {
    MachineWindow* window = settings_target();
    return window ? window->monitor().columns() : 1;
}

void App::apply_columns(int columns) {
    // Between one and more horizontal columns this builds new content (another container),
    // and either way it sizes the window for the count. A full layout rebuild would keep
    // the window's old size instead: sixteen cards in a row in a window sized for four.
    if (MachineWindow* window = settings_target())
        window->monitor().apply_columns(columns);
}

bool App::horizontal() const {
    const MachineWindow* window = settings_target();
    return window && window->orientation_switch()
               ? window->orientation_switch()->chosen_horizontal()
               : SettingsStore::instance().get().is_horizontal();
}

void App::choose_layout(bool horizontal) {
    if (MachineWindow* window = settings_target(); window && window->orientation_switch())
        window->orientation_switch()->choose(horizontal);
}

void App::language_changed() {
    apply_text_direction();
    // The stylesheet's label font depends on the language.
    m_theme.apply();
    for (const auto& window : m_windows)
        if (window->is_open())
            window->monitor().retranslate();
    if (m_fleet)
        m_fleet->retranslate();
    if (m_settings)
        m_settings->retranslate();
}

void App::alerts_changed() {
    const AlertChoices& choices = SettingsStore::instance().get().alerts;
    for (const auto& window : m_windows)
        if (window->alerts())
            window->alerts()->set_choices(choices);
}

void App::show_alert(const std::string& host, int cpu) {
    for (const auto& window : m_windows) {
        if (window->is_open() && window->host() == host) {
            window->present(cpu);
            return;
        }
    }
}

void App::look_changed() {
    m_theme.queue_apply();
}

void App::workspaces_changed() {
    const bool all = SettingsStore::instance().get().on_all_workspaces;
    for (const auto& window : m_windows)
        window->monitor().set_on_all_workspaces(all);
    if (m_fleet)
        m_fleet->set_on_all_workspaces(all);
}
