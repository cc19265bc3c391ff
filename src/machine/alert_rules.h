#pragma once

#include "machine/snapshot.h"

#include <chrono>
#include <map>
#include <optional>
#include <vector>

// The kinds of alert; a kind's notifications replace each other.
enum class AlertKind { HOT, THROTTLED, PEGGED, BUSY, LOST };

// Which alerts the user wants, and how long the pegged CPU and the busy machine must last.
struct AlertChoices {
    bool hot = true;
    bool throttled = true;
    bool pegged = false;
    bool busy = false;
    bool lost = false;
    std::chrono::seconds pegged_hold{60};
    std::chrono::seconds busy_hold{120};

    friend bool operator==(const AlertChoices&, const AlertChoices&) = default;
};

// One alert to send.
struct Alert {
    AlertKind kind = AlertKind::HOT;
    // The pegged CPU; -1 for the other kinds.
    int cpu = -1;
    // The temperature and its limit in °C, the load from 0.0 to 1.0.
    double value = 0.0;
    double limit = 0.0;
    // How long the value was held before the alert.
    std::chrono::seconds held{0};
    // The CPUs whose throttle counters moved, when the machine says.
    std::vector<int> cpus;
    // A lost host that answers again.
    bool answers_again = false;
};

// When the machine's figures call for an alert, fed one snapshot a refresh. A value held at
// or above its threshold long enough starts an episode, which alerts once; it ends only after
// the value stayed below the threshold less a margin for a while, so a value that wavers at
// the threshold alerts once. The same kind for the same CPU waits a cooldown before it alerts
// again. Pure: time is given, nothing is read or sent.
class AlertRules {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double HOT_FALLBACK_C = 95.0;
    static constexpr std::chrono::seconds HOT_HOLD{10};
    static constexpr double HOT_MARGIN_C = 5.0;
    static constexpr double PEGGED_LEVEL = 0.95;
    static constexpr double BUSY_LEVEL = 0.90;
    static constexpr double LOAD_MARGIN = 0.10;
    static constexpr std::chrono::seconds LOST_HOLD{30};
    static constexpr std::chrono::seconds CALM_HOLD{10};
    static constexpr std::chrono::minutes COOLDOWN{10};

    // A kind switched off forgets its episodes; one switched on starts afresh.
    void set_choices(const AlertChoices& choices);
    bool any_on() const {
        return m_choices.hot || m_choices.throttled || m_choices.pegged || m_choices.busy ||
               m_choices.lost;
    }

    // The alerts that `snapshot`, taken at `now`, calls for.
    std::vector<Alert> check(const Snapshot& snapshot, Clock::time_point now);

private:
    struct Episode {
        bool open = false;
        // Since when the value has been at or above the threshold, or below it less the margin.
        std::optional<Clock::time_point> above_since;
        std::optional<Clock::time_point> calm_since;
        std::optional<Clock::time_point> last_alert;
        // The episode's alert was sent, not held back by the cooldown.
        bool alerted = false;
    };
    // What a value was at one refresh.
    enum class Level { ABOVE, BETWEEN, CALM, UNKNOWN };
    enum class Step { NONE, ALERT, ENDED };

    static Step step(Episode& episode, Level level, std::chrono::seconds hold,
                     std::chrono::seconds calm_hold, Clock::time_point now);
    static Level level_of(double value, double threshold, double margin);

    AlertChoices m_choices;
    Episode m_hot;
    Episode m_throttled;
    Episode m_busy;
    Episode m_lost;
    std::map<int, Episode> m_pegged;
};
