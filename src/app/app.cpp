#include "app/app.h"

#include "app/command_line.h"
#include "app/fleet_sources.h"
#include "app/host_window.h"
#include "look/i18n.h"
#include "machine/local_machine.h"
#include "machine/pcp_host.h"
#include "machine/remote_machine.h"
#include "store/fleet_hosts.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "support/toolkit_environment.h"
#include "ui/alert_notifier.h"
#include "ui/cpu_popover.h"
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
    : m_machine(std::make_unique<LocalMachine>(std::move(cpu_reader), std::move(metrics))),
      m_theme(
          [this] {
              if (m_monitor && m_monitor->window())
                  gtk_widget_queue_draw(m_monitor->window());
              if (m_settings && m_settings->window())
                  gtk_widget_queue_draw(m_settings->window());
              for (const auto& host : m_hosts)
                  if (host->is_open())
                      gtk_widget_queue_draw(host->monitor().window());
              if (m_fleet && m_fleet->window())
                  gtk_widget_queue_draw(m_fleet->window());
          },
          // The card and panel sizes are set when the content is built.
          [this] {
              for (const auto& host : m_hosts) {
                  host->monitor().rebuild_content();
                  host->monitor().update();
              }
              if (!m_monitor)
                  return;
              m_monitor->rebuild_content();
              m_monitor->update();
          }) {}

App::~App() {
    m_machine->stop();
    if (g_app_instance == this)
        g_app_instance = nullptr;
    // The settings window is transient for a monitor window; it goes first.
    m_settings.reset();
    m_cpu_popover.reset();
    m_alerts.reset();
    m_fleet.reset();
    m_hosts.clear();
    m_switch.reset();
    m_monitor.reset();
}

int App::run(int argc, char** argv) {
    g_app_instance = this;
    // Before any thread (GLib's signal watch is one) could read the environment meanwhile,
    // and also without --host: a later start may hand this one a host to watch.
    pcp_host::prepare_library();
    // Done already by main; here for a program built around the App without it.
    toolkit_environment::before_toolkit();
    // The toolkit's options are parsed with the program's own, before a display is opened.
    command_line::Options options;
    const int status = command_line::parse(argc, argv, &options);
    if (status != command_line::START)
        return status;
    // The backend is fixed when the toolkit opens its display.
    WindowWay::instance().choose_before_display([] {
        SettingsStore::instance().load();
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
    store.load();
    I18n::instance().set_language(store.get().language);
    apply_text_direction();
    // Before the windows, which measure their content in the look they will have.
    m_theme.apply();
}

void App::open_window() {
    prepare_look();
    const bool horizontal = SettingsStore::instance().get().is_horizontal();
    const WindowGeometry geometry = GeometryStore::instance().load(horizontal);

    m_cpu_popover.reset();
    m_alerts.reset();
    m_monitor = std::make_unique<MonitorWindow>(m_theme, m_machine->clusters(),
                                                [this] { return m_machine->snapshot(); });
    m_monitor->set_gear_handler([this] { open_settings(); });
    m_monitor->set_close_handler([this] { window_closed(); });
    m_monitor->set_layout(horizontal, geometry.valid ? geometry.num_columns : 1);
    m_monitor->set_on_all_workspaces(SettingsStore::instance().get().on_all_workspaces);
    m_monitor->open(m_application);
    m_cpu_popover = std::make_unique<CpuPopover>(*m_monitor, m_machine->local_root());
    m_alerts = std::make_unique<AlertNotifier>(
        m_application ? G_APPLICATION(m_application) : nullptr, "", m_machine->local_root());
    m_alerts->set_choices(SettingsStore::instance().get().alerts);
    m_monitor->set_sample_handler([this](const Snapshot& snapshot) { m_alerts->check(snapshot); },
                                  [this] { return m_alerts->listening(); });
    m_monitor->place();
    m_switch = std::make_unique<OrientationSwitch>(*m_monitor);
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
        if (pcp_host::needs_password(host))
            password = password_dialog::ask(pcp_host::shown_name(host)).value_or("");
        if (m_quitting)
            return;
        sources.push_back(fleet_sources::get(host, password));
    }
    // Its sources go with it unless another window holds them.
    m_fleet.reset();
    m_fleet = std::make_unique<FleetWindow>(m_theme, hosts, std::move(sources),
                                            GeometryStore::for_fleet());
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
    gtk_widget_show_all(m_monitor->window());

    m_machine->start();
    m_monitor->start_refreshing();
}

void App::open_settings() {
    if (m_monitor && m_switch)
        open_settings_for(*m_monitor, *m_switch);
}

void App::open_settings_for(MonitorWindow& monitor, OrientationSwitch& orientation) {
    // Its window may have gone with its parent, or belong to another monitor window: a new
    // one takes its place.
    if (m_settings && m_settings->window() && m_settings_monitor != &monitor)
        m_settings.reset();
    m_settings_monitor = &monitor;
    m_settings_switch = &orientation;
    // Without a title bar the gear that opened them closes them, as Escape does.
    if (m_settings && m_settings->window() && gtk_widget_get_visible(m_settings->window()) &&
        !WindowWay::instance().dialog_has_title_bar()) {
        gtk_window_close(GTK_WINDOW(m_settings->window()));
        return;
    }
    if (!m_settings || !m_settings->window())
        m_settings = std::make_unique<SettingsWindow>(static_cast<SettingsActions&>(*this), m_theme,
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
    for (const auto& window : m_hosts) {
        if (window->is_open() && window->host() == shown) {
            gtk_window_present(GTK_WINDOW(window->monitor().window()));
            reply(0, {});
            return;
        }
    }
    std::optional<std::string> password;
    if (pcp_host::needs_password(host)) {
        password = password_dialog::ask(shown);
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
    HostWindow::Handlers handlers;
    handlers.gear = [this](HostWindow& window) {
        open_settings_for(window.monitor(), window.orientation_switch());
    };
    handlers.closed = [this](HostWindow& window) {
        if (m_settings_monitor == &window.monitor()) {
            m_settings.reset();
            m_settings_monitor = nullptr;
            m_settings_switch = nullptr;
        }
        window_closed();
    };
    handlers.failed = [this, reply](HostWindow& window, const std::string& why) {
        const std::string message =
            I18n::instance().trf("Cannot watch %s: %s", window.host().c_str(), why.c_str());
        reply(command_line::USAGE_ERROR, message);
        host_failed(window, message);
    };
    handlers.settled = [reply](HostWindow&) { reply(0, {}); };
    auto window = std::make_unique<HostWindow>(m_theme, remote_machine::open(host, password),
                                               std::move(handlers));
    password.reset();
    // Each one after those open now a step further from the middle, where it would hide them.
    int open_windows = m_monitor && m_monitor->window() ? 1 : 0;
    for (const auto& other : m_hosts)
        open_windows += other->is_open() ? 1 : 0;
    HostWindow& opened = *window;
    m_hosts.push_back(std::move(window));
    opened.open(m_application, open_windows);
}

void App::host_failed(HostWindow& window, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", g_get_prgname() ? g_get_prgname() : "vantorel",
                 message.c_str());
    GtkWidget* other = m_monitor && m_monitor->window() ? m_monitor->window() : nullptr;
    for (const auto& host : m_hosts)
        if (!other && host.get() != &window && host->is_open())
            other = host->monitor().window();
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
    if (m_monitor && m_monitor->window())
        return;
    if (m_fleet && m_fleet->window())
        return;
    for (const auto& host : m_hosts)
        if (host->is_open())
            return;
    quit_main_loop();
}

void App::save_geometry_and_quit() {
    m_quitting = true;
    // Its own main loop would run on past the application's.
    password_dialog::cancel();
    if (m_monitor)
        m_monitor->save_geometry();
    GeometryStore::instance().flush();
    if (m_fleet) {
        m_fleet->save_geometry();
        GeometryStore::for_fleet().flush();
    }
    for (const auto& host : m_hosts) {
        if (!host->is_open())
            continue;
        host->monitor().save_geometry();
        host->monitor().geometry_store().flush();
    }
    quit_main_loop();
}

int App::columns() const {
    const MonitorWindow* monitor = m_settings_monitor ? m_settings_monitor : m_monitor.get();
    return monitor ? monitor->columns() : 1;
}

void App::apply_columns(int columns) {
    // Between one and more horizontal columns this builds new content (another container),
    // and either way it sizes the window for the count. A full layout rebuild would keep
    // the window's old size instead: sixteen cards in a row in a window sized for four.
    if (MonitorWindow* monitor = m_settings_monitor ? m_settings_monitor : m_monitor.get())
        monitor->apply_columns(columns);
}

bool App::horizontal() const {
    const OrientationSwitch* orientation = m_settings_switch ? m_settings_switch : m_switch.get();
    return orientation ? orientation->chosen_horizontal()
                       : SettingsStore::instance().get().is_horizontal();
}

void App::choose_layout(bool horizontal) {
    if (OrientationSwitch* orientation = m_settings_switch ? m_settings_switch : m_switch.get())
        orientation->choose(horizontal);
}

void App::language_changed() {
    apply_text_direction();
    // The stylesheet's label font depends on the language.
    m_theme.apply();
    if (m_monitor)
        m_monitor->retranslate();
    for (const auto& host : m_hosts)
        if (host->is_open())
            host->monitor().retranslate();
    if (m_fleet)
        m_fleet->retranslate();
    if (m_settings)
        m_settings->retranslate();
}

void App::alerts_changed() {
    const AlertChoices& choices = SettingsStore::instance().get().alerts;
    if (m_alerts)
        m_alerts->set_choices(choices);
    for (const auto& host : m_hosts)
        if (host->alerts())
            host->alerts()->set_choices(choices);
}

void App::show_alert(const std::string& host, int cpu) {
    MonitorWindow* monitor = host.empty() ? m_monitor.get() : nullptr;
    CpuPopover* popover = host.empty() ? m_cpu_popover.get() : nullptr;
    for (const auto& window : m_hosts) {
        if (!host.empty() && window->is_open() && window->host() == host) {
            monitor = &window->monitor();
            popover = window->popover();
        }
    }
    if (!monitor || !monitor->window())
        return;
    gtk_window_present(GTK_WINDOW(monitor->window()));
    if (cpu >= 0 && popover)
        popover->open(cpu);
}

void App::look_changed() {
    m_theme.queue_apply();
}

void App::workspaces_changed() {
    const bool all = SettingsStore::instance().get().on_all_workspaces;
    if (m_monitor)
        m_monitor->set_on_all_workspaces(all);
    for (const auto& host : m_hosts)
        host->monitor().set_on_all_workspaces(all);
    if (m_fleet)
        m_fleet->set_on_all_workspaces(all);
}
