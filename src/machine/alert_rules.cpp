/*
 * Turns a series of snapshots into alerts that are raised once per episode. check() grades each
 * figure with level_of() or a flag, feeds the level to step(), which all kinds share, and builds
 * an alert where the step calls for one. The episodes live on between calls, so snapshots must
 * come in order of time, and set_choices() wipes those that a new choice makes stale. Nothing is
 * locked here: calls must not overlap.
 */
#include "machine/alert_rules.h"

namespace {

using std::chrono::seconds;

} // namespace

void AlertRules::set_choices(const AlertChoices& choices) {
    // Wiping an episode also drops its `last_alert`, so a kind switched off and on again does not
    // wait out the old cooldown.
    if (!choices.hot)
        m_hot = {};
    if (!choices.throttled)
        m_throttled = {};
    // A changed hold starts the count again too, as time gathered under the old one would be
    // measured against the new.
    if (!choices.pegged || choices.pegged_hold != m_choices.pegged_hold)
        m_pegged.clear();
    if (!choices.busy || choices.busy_hold != m_choices.busy_hold)
        m_busy = {};
    if (!choices.lost)
        m_lost = {};
    // Stored last, because the comparisons above need the old holds.
    m_choices = choices;
}

AlertRules::Level AlertRules::level_of(double value, double threshold, double margin) {
    // Written as a negation so that NaN lands here as well as the negative values that stand for
    // no reading.
    if (!(value >= 0.0))
        return Level::UNKNOWN;
    if (value >= threshold)
        return Level::ABOVE;
    // With a threshold of 95 and a margin of 5, 95 is ABOVE, 92 and 90 are BETWEEN and 89.9 is
    // CALM.
    return value < threshold - margin ? Level::CALM : Level::BETWEEN;
}

// A closed episode waits for an unbroken `hold` above the threshold, an open one for an unbroken
// `calm_hold` of calm. Time is taken from `now`, not from the number of calls, and a hold of zero
// acts at the first call.
AlertRules::Step AlertRules::step(Episode& episode, Level level, seconds hold, seconds calm_hold,
                                  Clock::time_point now) {
    if (!episode.open) {
        if (level != Level::ABOVE) {
            // One refresh below the threshold, or without a reading, restarts the hold.
            episode.above_since.reset();
            return Step::NONE;
        }
        if (!episode.above_since)
            episode.above_since = now;
        if (now - *episode.above_since < hold)
            return Step::NONE;
        episode.open = true;
        episode.calm_since.reset();
        // Within the cooldown the episode still opens, but silently, and it stays silent to its
        // end. After an alert at minute 0, an episode opening at minute 6 says nothing; one
        // opening at minute 10 alerts.
        episode.alerted = !episode.last_alert || now - *episode.last_alert >= COOLDOWN;
        if (!episode.alerted)
            return Step::NONE;
        episode.last_alert = now;
        return Step::ALERT;
    }
    // BETWEEN and UNKNOWN both restart the calm count, so a missing reading cannot end an episode.
    if (level != Level::CALM) {
        episode.calm_since.reset();
        return Step::NONE;
    }
    if (!episode.calm_since)
        episode.calm_since = now;
    if (now - *episode.calm_since < calm_hold)
        return Step::NONE;
    // Saved before the reset, so that an end is reported only for an episode that was announced.
    // `last_alert` is left alone, as the cooldown runs across episodes.
    const bool alerted = episode.alerted;
    episode.open = false;
    episode.alerted = false;
    episode.above_since.reset();
    episode.calm_since.reset();
    return alerted ? Step::ENDED : Step::NONE;
}

std::vector<Alert> AlertRules::check(const Snapshot& snapshot, Clock::time_point now) {
    std::vector<Alert> alerts;
    if (m_choices.lost) {
        const Level level = snapshot.waiting ? Level::ABOVE : Level::CALM;
        // It answers again at its first answer.
        const Step lost = step(m_lost, level, LOST_HOLD, seconds(0), now);
        // The only kind whose end is told too; the others look for ALERT alone.
        if (lost != Step::NONE) {
            Alert alert;
            alert.kind = AlertKind::LOST;
            alert.held = LOST_HOLD;
            alert.answers_again = lost == Step::ENDED;
            alerts.push_back(alert);
        }
    }
    // The figures of a machine that does not answer are its last ones: nothing new in them.
    if (snapshot.waiting)
        return alerts;

    if (m_choices.hot) {
        // A limit of zero or less counts as not given. The margin follows the limit in use: at 100
        // °C, calm starts below 95 °C.
        const double limit = snapshot.temp_limit > 0.0 ? snapshot.temp_limit : HOT_FALLBACK_C;
        const Level level = level_of(snapshot.temperature, limit, HOT_MARGIN_C);
        if (step(m_hot, level, HOT_HOLD, CALM_HOLD, now) == Step::ALERT) {
            Alert alert;
            alert.kind = AlertKind::HOT;
            alert.value = snapshot.temperature;
            alert.limit = limit;
            alert.held = HOT_HOLD;
            alerts.push_back(alert);
        }
    }
    if (m_choices.throttled) {
        // A flag has no middle ground: it alerts at once, and only ten seconds without throttling
        // end the episode.
        const Level level = snapshot.thermal_throttling ? Level::ABOVE : Level::CALM;
        if (step(m_throttled, level, seconds(0), CALM_HOLD, now) == Step::ALERT) {
            Alert alert;
            alert.kind = AlertKind::THROTTLED;
            alert.cpus = snapshot.throttled_cpus;
            alerts.push_back(alert);
        }
    }
    if (m_choices.pegged) {
        for (size_t cpu = 0; cpu < snapshot.cores.size(); ++cpu) {
            const CoreStats& core = snapshot.cores[cpu];
            // An offline CPU is unknown rather than idle, so going offline does not count as
            // calming down.
            const Level level =
                core.offline ? Level::UNKNOWN : level_of(core.usage, PEGGED_LEVEL, LOAD_MARGIN);
            // Created at first sight of the CPU, so each has its own holds and cooldown.
            Episode& episode = m_pegged[static_cast<int>(cpu)];
            if (step(episode, level, m_choices.pegged_hold, CALM_HOLD, now) == Step::ALERT) {
                Alert alert;
                alert.kind = AlertKind::PEGGED;
                alert.cpu = static_cast<int>(cpu);
                alert.value = core.usage;
                alert.limit = PEGGED_LEVEL;
                alert.held = m_choices.pegged_hold;
                alerts.push_back(alert);
            }
        }
    }
    if (m_choices.busy) {
        // Without cores the total says nothing, and taking it for a low load would end an open
        // episode.
        const Level level = snapshot.cores.empty()
                                ? Level::UNKNOWN
                                : level_of(snapshot.total, BUSY_LEVEL, LOAD_MARGIN);
        if (step(m_busy, level, m_choices.busy_hold, CALM_HOLD, now) == Step::ALERT) {
            Alert alert;
            alert.kind = AlertKind::BUSY;
            alert.value = snapshot.total;
            alert.limit = BUSY_LEVEL;
            alert.held = m_choices.busy_hold;
            alerts.push_back(alert);
        }
    }
    return alerts;
}
