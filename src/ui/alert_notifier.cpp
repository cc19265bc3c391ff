/*
 * Turns the alerts that the rules find in a snapshot into desktop notifications. Most go straight
 * from check to send; a pegged CPU's alert, where processes can be seen, first goes through
 * scan_for. A main-loop timer then polls the scan until it has a result or the wait is over, and
 * finish_scan sends the alert and starts on the one waiting, if any. m_pending marks a scan under
 * way, so it has to be cleared before the next scan begins.
 */
#include "ui/alert_notifier.h"

#include "look/i18n.h"
#include "machine/cpu_process_watch.h"
#include "ui/monitor/readout_format.h"
#include "ui/outside_text.h"

#include <utility>

namespace {

// With the wait of 3000 ms this makes about 30 polls at most for one scan.
constexpr guint SCAN_POLL_MS = 100;

// These words become part of the notification ids, so they are not translated: an alert replaces
// its predecessor only under the same id.
const char* kind_name(AlertKind kind) {
    switch (kind) {
    case AlertKind::HOT:
        return "hot";
    case AlertKind::THROTTLED:
        return "throttled";
    case AlertKind::PEGGED:
        return "pegged";
    case AlertKind::BUSY:
        return "busy";
    case AlertKind::LOST:
        return "lost";
    }
    return "alert";
}

// CPUs count from 0 and cards from 1: CPU 0 is "Core 1".
std::string card_name(int cpu, const I18n& i18n) {
    return i18n.trf("Core %d", cpu + 1);
}

// Returns a floating variant, which the notification takes over; each use therefore needs a new
// one. The arguments must match SHOW_TARGET_TYPE, a string and an int.
GVariant* show_target(const std::string& host, int cpu) {
    return g_variant_new(AlertNotifier::SHOW_TARGET_TYPE, host.c_str(), cpu);
}

} // namespace

// The application is kept without a reference and the translations by C++ reference, so both must
// outlive this object.
AlertNotifier::AlertNotifier(GApplication* application, const I18n& i18n, std::string host,
                             std::optional<std::string> process_root)
    : m_application(application), m_i18n(i18n), m_host(std::move(host)),
      m_process_root(std::move(process_root)) {}

AlertNotifier::~AlertNotifier() {
    // The timer carries a bare pointer to this object and must not fire after its end.
    g_clear_handle_id(&m_scan_timer, g_source_remove);
}

// For a host "box1" a HOT alert has the id "alert-hot@box1", for this machine "alert-hot", so
// windows of different hosts do not replace each other's notifications.
std::string AlertNotifier::id_of(AlertKind kind) const {
    std::string id = std::string("alert-") + kind_name(kind);
    return m_host.empty() ? id : id + "@" + m_host;
}

void AlertNotifier::check(const Snapshot& snapshot) {
    // Nowhere to send to: no scan either.
    if (!m_application)
        return;
    for (const Alert& alert : m_rules.check(snapshot, AlertRules::Clock::now())) {
        if (alert.kind == AlertKind::PEGGED && m_process_root)
            scan_for(alert);
        else
            send(alert, std::nullopt);
    }
}

void AlertNotifier::scan_for(const Alert& alert) {
    // One scan at a time. The one under way is never given up for a newer CPU, whose alert
    // would replace it only after it was sent; of those that peg meanwhile only the newest
    // waits, as it would replace the others.
    if (m_pending) {
        // If CPU 2 is being scanned while 5 and then 7 peg, 2 is sent, 7 is scanned next and 5 is
        // dropped.
        m_waiting = alert;
        return;
    }
    m_pending = alert;
    if (!m_scan)
        m_scan = std::make_unique<CpuProcessWatch>(*m_process_root);
    m_scan->stop();
    m_scan->start(alert.cpu);
    m_scan_started = std::chrono::steady_clock::now();
    if (!m_scan_timer)
        m_scan_timer = g_timeout_add(SCAN_POLL_MS, on_scan_poll, this);
}

gboolean AlertNotifier::on_scan_poll(gpointer data) {
    auto* self = static_cast<AlertNotifier*>(data);
    const bool found = self->m_scan->latest().has_value();
    if (!found && std::chrono::steady_clock::now() - self->m_scan_started < SCAN_WAIT)
        return G_SOURCE_CONTINUE;
    // Cleared before finish_scan, which may start the next scan: scan_for adds a timer only when
    // this is 0. With the old id left in place, the waiting alert would never be polled, as this
    // source ends on return.
    self->m_scan_timer = 0;
    self->finish_scan();
    return G_SOURCE_REMOVE;
}

void AlertNotifier::finish_scan() {
    // Empty when the wait ran out; the alert is then sent without naming a process.
    const std::optional<CpuProcesses> scan = m_scan->latest();
    // Once: the scan runs only for an alert.
    m_scan->stop();
    if (m_pending)
        send(*m_pending, scan);
    // Has to be cleared before scan_for below, which would otherwise put the next alert back to
    // waiting.
    m_pending.reset();
    if (m_waiting) {
        // A copy, because scan_for takes a reference and m_waiting is emptied before the call.
        const Alert next = *m_waiting;
        m_waiting.reset();
        scan_for(next);
    }
}

// The body may stay empty. For another machine its host is the body's first line, except for LOST,
// whose title already names it.
AlertNotifier::Texts AlertNotifier::texts_of(const Alert& alert,
                                             const std::optional<CpuProcesses>& scan) const {
    const I18n& i18n = m_i18n;
    Texts texts;
    switch (alert.kind) {
    case AlertKind::HOT:
        texts.title =
            i18n.trf("CPU at %s (limit %s)", readout_format::celsius_text(alert.value).c_str(),
                     readout_format::celsius_text(alert.limit).c_str());
        break;
    case AlertKind::THROTTLED: {
        texts.title = i18n.tr("CPU throttled");
        std::string cards;
        // CPUs 0 and 3 give "Core 1, Core 4".
        for (int cpu : alert.cpus)
            cards += (cards.empty() ? "" : ", ") + card_name(cpu, i18n);
        if (!cards.empty())
            texts.body = i18n.trf("Throttled CPUs: %s", cards.c_str());
        break;
    }
    case AlertKind::PEGGED:
        texts.title = i18n.trf("%s has been busy for %s", card_name(alert.cpu, i18n).c_str(),
                               readout_format::duration_text(alert.held, i18n).c_str());
        // Without a scan, or with no process in it, the title stands alone.
        if (scan && !scan->top.empty()) {
            const CpuProcess& top = scan->top.front();
            // The name is the process's own choice: shown as data, as in the card's window.
            texts.body = i18n.trf("%s (PID %d): %s", outside_text::isolated(top.comm).c_str(),
                                  top.pid, readout_format::share_text(scan->share(top)).c_str());
        }
        break;
    case AlertKind::BUSY:
        texts.title = i18n.trf("The whole machine has been busy for %s",
                               readout_format::duration_text(alert.held, i18n).c_str());
        texts.body = i18n.trf("Load: %s", readout_format::share_text(alert.value).c_str());
        break;
    case AlertKind::LOST:
        texts.title = i18n.trf(alert.answers_again ? "%s answers again" : "%s does not answer",
                               m_host.c_str());
        break;
    }
    // Every alert of another machine's window names it.
    if (!m_host.empty() && alert.kind != AlertKind::LOST)
        texts.body = texts.body.empty() ? m_host : m_host + "\n" + texts.body;
    return texts;
}

void AlertNotifier::send(const Alert& alert, const std::optional<CpuProcesses>& scan) {
    if (!m_application)
        return;
    const Texts texts = texts_of(alert, scan);
    GNotification* notification = g_notification_new(texts.title.c_str());
    if (!texts.body.empty())
        g_notification_set_body(notification, texts.body.c_str());
    const std::string action = std::string("app.") + SHOW_ACTION;
    // Clicking the notification and pressing its button call the same action with equal targets.
    g_notification_set_default_action_and_target_value(notification, action.c_str(),
                                                       show_target(m_host, alert.cpu));
    g_notification_add_button_with_target_value(notification, m_i18n.tr("Show"), action.c_str(),
                                                show_target(m_host, alert.cpu));
    g_application_send_notification(m_application, id_of(alert.kind).c_str(), notification);
    g_object_unref(notification);
}
