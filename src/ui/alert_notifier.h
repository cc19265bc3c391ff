#pragma once

#include "machine/alert_rules.h"
#include "machine/cpu_process_scan.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class CpuProcessWatch;
class I18n;

// Sends one monitor window's alerts as the desktop's notifications through the application
// (GNotification: GNOME Shell, the portal or any notification daemon). Each kind has one
// notification of the window, which its next one replaces. A pegged CPU's alert waits for
// one scan of that CPU's processes, made then on the scan's own thread, to name the one that
// took most of it. Sending never waits for the daemon, which may be missing or silent.
class AlertNotifier {
public:
    // The application's action that activating a notification or its "Show" button calls,
    // with the window's host ("" for this machine) and the pegged CPU (-1 for the others).
    static constexpr const char* SHOW_ACTION = "show-alert";
    static constexpr const char* SHOW_TARGET_TYPE = "(si)";
    // How long a pegged CPU's alert waits for its scan at most.
    static constexpr std::chrono::milliseconds SCAN_WAIT{3000};

    // application: null sends nothing. host: another machine's name; "" for this one.
    // process_root: the directory of the machine's proc/; none for a machine whose
    // processes cannot be seen.
    AlertNotifier(GApplication* application, const I18n& i18n, std::string host,
                  std::optional<std::string> process_root);
    ~AlertNotifier();
    AlertNotifier(const AlertNotifier&) = delete;
    AlertNotifier& operator=(const AlertNotifier&) = delete;

    void set_choices(const AlertChoices& choices) { m_rules.set_choices(choices); }
    // One refresh's snapshot, taken now.
    void check(const Snapshot& snapshot);
    // Whether it can send anything: an application to send from and a kind switched on.
    bool listening() const { return m_application && m_rules.any_on(); }

    // The notification id of a kind's alerts of this window.
    std::string id_of(AlertKind kind) const;
    // The title and body an alert is sent with, in the language in effect; `scan` holds the
    // pegged CPU's processes.
    struct Texts {
        std::string title;
        std::string body;
    };
    Texts texts_of(const Alert& alert, const std::optional<CpuProcesses>& scan) const;

private:
    void send(const Alert& alert, const std::optional<CpuProcesses>& scan);
    void scan_for(const Alert& alert);
    void finish_scan();
    static gboolean on_scan_poll(gpointer self);

    GApplication* m_application;
    const I18n& m_i18n;
    const std::string m_host;
    const std::optional<std::string> m_process_root;
    AlertRules m_rules;
    // The pegged CPU's alert that awaits its scan, and the newest of those that pegged
    // meanwhile, whose scan comes next.
    std::optional<Alert> m_pending;
    std::optional<Alert> m_waiting;
    std::unique_ptr<CpuProcessWatch> m_scan;
    std::chrono::steady_clock::time_point m_scan_started{};
    guint m_scan_timer = 0;
};
