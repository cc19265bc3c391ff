#include "app/machine_window.h"

#include "look/i18n.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/alert_notifier.h"
#include "ui/cpu_popover.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/orientation_switch.h"
#include "ui/placement/window_way.h"

MachineWindow::MachineWindow(const ActiveTheme& theme, std::shared_ptr<MachineSource> machine,
                             Handlers handlers)
    : m_host(machine->host_name()), m_machine(std::move(machine)), m_handlers(std::move(handlers)) {
    // A closed window's source may be gone.
    m_monitor = std::make_unique<MonitorWindow>(
        MonitorServices{
            theme, SettingsStore::instance().get(), I18n::instance(), WindowWay::instance(),
            m_host.empty() ? GeometryStore::instance() : GeometryStore::for_host(m_host)},
        m_machine->clusters(), [this] { return m_machine ? m_machine->snapshot() : Snapshot{}; });
    if (!m_host.empty()) {
        m_monitor->set_host(m_host);
        // A host first met may be a typing error: its file waits for its first answer.
        GeometryStore& store = m_monitor->geometry_store();
        m_monitor->keep_geometry(store.load(false).valid || store.load(true).valid ||
                                 store.load_layout().has_value());
    }
    m_monitor->set_gear_handler([this] {
        if (m_handlers.gear)
            m_handlers.gear(*this);
    });
    m_monitor->set_close_handler([this] {
        g_clear_handle_id(&m_watch_timer, g_source_remove);
        m_machine.reset();
        if (m_handlers.closed)
            m_handlers.closed(*this);
    });
}

MachineWindow::~MachineWindow() {
    // Its owner is going too, perhaps in the middle of a list: not told of the close.
    m_handlers = {};
    g_clear_handle_id(&m_watch_timer, g_source_remove);
    // The popover and the switch hold the window; they go first.
    m_popover.reset();
    m_alerts.reset();
    m_switch.reset();
    m_monitor.reset();
}

void MachineWindow::build(GtkApplication* application, int cascade) {
    GeometryStore& store = m_monitor->geometry_store();
    const LayoutChoice choice =
        m_host.empty() ? LayoutChoice::in_settings(SettingsStore::instance())
                       : LayoutChoice{[&store] {
                                          return store.load_layout().value_or(
                                              SettingsStore::instance().get().is_horizontal());
                                      },
                                      [&store](bool horizontal) { store.save_layout(horizontal); }};
    const bool horizontal = choice.horizontal();
    const WindowGeometry geometry = store.load(horizontal);
    m_monitor->set_layout(horizontal, geometry.valid ? geometry.num_columns : 1);
    m_monitor->set_on_all_workspaces(SettingsStore::instance().get().on_all_workspaces);
    m_monitor->open(application);
    // Another machine's processes are not to be seen from here.
    const std::optional<std::string> process_root = m_machine->local_root();
    m_popover = std::make_unique<CpuPopover>(*m_monitor, I18n::instance(), WindowWay::instance(),
                                             process_root);
    m_monitor->set_cascade(cascade);
    m_alerts = std::make_unique<AlertNotifier>(application ? G_APPLICATION(application) : nullptr,
                                               I18n::instance(), m_host, process_root);
    m_alerts->set_choices(SettingsStore::instance().get().alerts);
    m_monitor->set_sample_handler([this](const Snapshot& snapshot) { m_alerts->check(snapshot); },
                                  [this] { return m_alerts->listening(); });
    m_monitor->place();
    m_switch = std::make_unique<OrientationSwitch>(*m_monitor, choice);
}

void MachineWindow::show() {
    if (!is_open())
        return;
    gtk_widget_show_all(m_monitor->window());
    m_machine->start();
    m_monitor->start_refreshing();
    // This machine's sections are fixed when its source is made.
    if (!m_host.empty())
        m_watch_timer = g_timeout_add(WATCH_INTERVAL_MS, on_watch, this);
}

void MachineWindow::close() {
    if (is_open())
        gtk_widget_destroy(m_monitor->window());
}

bool MachineWindow::is_open() const {
    return m_monitor && m_monitor->window();
}

void MachineWindow::present(int cpu) {
    if (!is_open())
        return;
    gtk_window_present(GTK_WINDOW(m_monitor->window()));
    if (cpu >= 0 && m_popover)
        m_popover->open(cpu);
}

void MachineWindow::save_geometry() {
    if (!is_open())
        return;
    m_monitor->save_geometry();
    m_monitor->geometry_store().flush();
}

gboolean MachineWindow::on_watch(gpointer data) {
    auto* self = static_cast<MachineWindow*>(data);
    // Asked first: a worker that ended has said why before.
    const bool tried = self->m_machine->tried();
    // A login refused at a reconnect ends the watch as at the first.
    const std::string why = self->m_machine->failure();
    if (!why.empty()) {
        self->m_watch_timer = 0;
        if (self->m_handlers.failed)
            self->m_handlers.failed(*self, why);
        return G_SOURCE_REMOVE;
    }
    if (!self->m_settled && tried) {
        self->m_settled = true;
        if (self->m_handlers.settled)
            self->m_handlers.settled(*self);
        // Closed meanwhile: the close removed this timer.
        if (!self->m_machine)
            return G_SOURCE_REMOVE;
    }
    // The sections can only be built once the machine has said which CPUs it has.
    if (self->m_machine->clusters().empty())
        return G_SOURCE_CONTINUE;
    const bool first = self->m_monitor->clusters().empty();
    self->follow_clusters();
    if (!first)
        return G_SOURCE_CONTINUE;
    self->m_watch_timer = g_timeout_add(FOLLOW_INTERVAL_MS, on_watch, self);
    return G_SOURCE_REMOVE;
}

void MachineWindow::follow_clusters() {
    m_monitor->keep_geometry(true);
    std::vector<CpuCluster> clusters = m_machine->clusters();
    if (clusters != m_monitor->clusters())
        m_monitor->set_clusters(std::move(clusters));
}
