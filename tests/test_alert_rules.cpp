#include "machine/alert_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = AlertRules::Clock;

// What a machine reads during one stretch of refreshes, a second apart.
struct Reading {
    double temperature = 50.0;
    double temp_limit = -1.0;
    bool throttling = false;
    // Per CPU.
    std::vector<double> usage = {0.1, 0.1};
    double total = 0.1;
    bool waiting = false;
};

struct Stretch {
    Reading reading;
    std::chrono::seconds length;
};

Snapshot snapshot_of(const Reading& reading) {
    Snapshot s;
    s.temperature = reading.temperature;
    s.temp_limit = reading.temp_limit;
    s.thermal_throttling = reading.throttling;
    if (reading.throttling)
        s.throttled_cpus = {1};
    for (double usage : reading.usage) {
        CoreStats core;
        core.usage = usage;
        s.cores.push_back(core);
    }
    s.total = reading.total;
    s.waiting = reading.waiting;
    return s;
}

// An alert as the table names it: its kind, CPU, whether it tells of an answer, and the
// second of the run it fired at.
struct Fired {
    AlertKind kind;
    int cpu;
    bool answers_again;
    long at;
    friend bool operator==(const Fired&, const Fired&) = default;
};

std::ostream& operator<<(std::ostream& out, const Fired& fired) {
    return out << "{kind " << static_cast<int>(fired.kind) << ", cpu " << fired.cpu
               << (fired.answers_again ? ", answers again" : "") << ", at " << fired.at << " s}";
}

std::vector<Fired> run(AlertRules& rules, const std::vector<Stretch>& stretches) {
    std::vector<Fired> fired;
    const Clock::time_point start{};
    long second = 0;
    for (const Stretch& stretch : stretches) {
        const Snapshot snapshot = snapshot_of(stretch.reading);
        for (long i = 0; i < stretch.length.count(); ++i, ++second) {
            for (const Alert& alert : rules.check(snapshot, start + std::chrono::seconds(second)))
                fired.push_back({alert.kind, alert.cpu, alert.answers_again, second});
        }
    }
    return fired;
}

Reading hot(double temperature, double limit = -1.0) {
    Reading r;
    r.temperature = temperature;
    r.temp_limit = limit;
    return r;
}

Reading throttled(bool on) {
    Reading r;
    r.throttling = on;
    return r;
}

Reading cpu1(double usage) {
    Reading r;
    r.usage = {0.1, usage};
    r.total = (0.1 + usage) / 2;
    return r;
}

Reading total(double load) {
    Reading r;
    r.usage = {load, load};
    r.total = load;
    return r;
}

Reading waiting(bool unanswered) {
    Reading r;
    r.waiting = unanswered;
    return r;
}

AlertChoices all_on() {
    AlertChoices choices;
    choices.hot = choices.throttled = choices.pegged = choices.busy = choices.lost = true;
    choices.pegged_hold = 60s;
    choices.busy_hold = 120s;
    return choices;
}

struct Case {
    const char* name;
    AlertChoices choices;
    std::vector<Stretch> stretches;
    std::vector<Fired> expected;
};

const AlertKind HOT = AlertKind::HOT;
const AlertKind THROTTLED = AlertKind::THROTTLED;
const AlertKind PEGGED = AlertKind::PEGGED;
const AlertKind BUSY = AlertKind::BUSY;
const AlertKind LOST = AlertKind::LOST;

AlertChoices only_hot_off() {
    AlertChoices choices = all_on();
    choices.hot = false;
    return choices;
}

const std::vector<Case> CASES = {
    // Ten seconds at the fallback limit of 95 °C, counted from the first hot refresh.
    {"hot at the fallback limit",
     all_on(),
     {{hot(90), 5s}, {hot(95), 12s}},
     {{HOT, -1, false, 15}}},
    {"hot at the sensor's own limit", all_on(), {{hot(86, 85), 11s}}, {{HOT, -1, false, 10}}},
    {"hot below the limit", all_on(), {{hot(94.9), 30s}}, {}},
    {"hot not held", all_on(), {{hot(96), 9s}, {hot(80), 1s}, {hot(96), 9s}}, {}},
    // Inside the margin the episode goes on; below it for ten seconds it ends, and the
    // cooldown of ten minutes from the alert then holds back the next one.
    {"hot wavering inside the margin",
     all_on(),
     {{hot(97), 11s}, {hot(91), 60s}, {hot(97), 20s}},
     {{HOT, -1, false, 10}}},
    {"hot calm too briefly",
     all_on(),
     {{hot(97), 11s}, {hot(80), 9s}, {hot(91), 1s}, {hot(80), 9s}, {hot(97), 700s}},
     {{HOT, -1, false, 10}}},
    {"hot again after the cooldown",
     all_on(),
     {{hot(97), 11s}, {hot(80), 11s}, {hot(97), 590s}, {hot(80), 11s}, {hot(97), 11s}},
     {{HOT, -1, false, 10}, {HOT, -1, false, 633}}},
    // An episode begun within the cooldown stays silent to its end, even past the cooldown.
    {"hot episode in the cooldown",
     all_on(),
     {{hot(97), 11s}, {hot(80), 11s}, {hot(97), 700s}},
     {{HOT, -1, false, 10}}},
    {"hot switched off", only_hot_off(), {{hot(99), 30s}}, {}},
    {"unknown temperature", all_on(), {{hot(-1), 30s}}, {}},
    // The throttle indicator alerts as it turns on.
    {"throttled",
     all_on(),
     {{throttled(false), 2s}, {throttled(true), 5s}, {throttled(false), 5s}, {throttled(true), 5s}},
     {{THROTTLED, -1, false, 2}}},
    {"one CPU pegged",
     all_on(),
     {{cpu1(0.94), 100s}, {cpu1(0.97), 61s}},
     {{PEGGED, 1, false, 160}}},
    {"one CPU within ten points of pegged",
     all_on(),
     {{cpu1(1.0), 61s}, {cpu1(0.86), 600s}, {cpu1(1.0), 61s}},
     {{PEGGED, 1, false, 60}}},
    {"one CPU calm past the margin",
     all_on(),
     {{cpu1(1.0), 61s}, {cpu1(0.84), 600s}, {cpu1(1.0), 61s}},
     {{PEGGED, 1, false, 60}, {PEGGED, 1, false, 721}}},
    // Two CPUs are two episodes, each with its own cooldown; the total is its own kind.
    {"two CPUs pegged and the machine busy",
     all_on(),
     {{total(0.99), 121s}},
     {{PEGGED, 0, false, 60}, {PEGGED, 1, false, 60}, {BUSY, -1, false, 120}}},
    {"busy machine below 90 %", all_on(), {{total(0.89), 300s}}, {}},
    {"a host lost and found again",
     all_on(),
     {{waiting(false), 3s}, {waiting(true), 31s}, {waiting(false), 2s}},
     {{LOST, -1, false, 33}, {LOST, -1, true, 34}}},
    {"a host lost too briefly", all_on(), {{waiting(true), 29s}, {waiting(false), 2s}}, {}},
};

TEST(AlertRules, EpisodesMarginsAndCooldowns) {
    for (const Case& c : CASES) {
        AlertRules rules;
        rules.set_choices(c.choices);
        EXPECT_EQ(run(rules, c.stretches), c.expected) << c.name;
    }
}

// The figures of a host that does not answer are old: they start nothing.
TEST(AlertRules, AWaitedHostsLastFiguresStartNothing) {
    AlertRules rules;
    AlertChoices choices = all_on();
    choices.lost = false;
    rules.set_choices(choices);
    Reading stale = hot(99);
    stale.usage = {1.0, 1.0};
    stale.total = 1.0;
    stale.throttling = true;
    stale.waiting = true;
    EXPECT_EQ(run(rules, {{stale, 200s}}), std::vector<Fired>{});
}

TEST(AlertRules, DefaultsAndAlertContents) {
    const AlertChoices defaults;
    EXPECT_TRUE(defaults.hot);
    EXPECT_TRUE(defaults.throttled);
    EXPECT_FALSE(defaults.pegged);
    EXPECT_FALSE(defaults.busy);
    EXPECT_FALSE(defaults.lost);

    AlertRules rules;
    rules.set_choices(all_on());
    const Clock::time_point start{};
    std::vector<Alert> alerts;
    Reading reading = hot(97, 90);
    reading.throttling = true;
    for (int second = 0; second <= 10; ++second)
        alerts = rules.check(snapshot_of(reading), start + std::chrono::seconds(second));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, HOT);
    EXPECT_DOUBLE_EQ(alerts[0].value, 97.0);
    EXPECT_DOUBLE_EQ(alerts[0].limit, 90.0);

    AlertRules throttle;
    throttle.set_choices(all_on());
    alerts = throttle.check(snapshot_of(throttled(true)), start);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].cpus, std::vector<int>{1});
}

// Turning a kind off and on again forgets its episode: it may alert anew.
TEST(AlertRules, ASwitchTurnedOffForgetsTheEpisode) {
    AlertRules rules;
    rules.set_choices(all_on());
    const Clock::time_point start{};
    const Snapshot pegged = snapshot_of(cpu1(1.0));
    AlertChoices off = all_on();
    off.pegged = false;
    int fired = 0;
    for (int second = 0; second < 200; ++second) {
        if (second == 100)
            rules.set_choices(off);
        if (second == 110)
            rules.set_choices(all_on());
        for (const Alert& alert : rules.check(pegged, start + std::chrono::seconds(second)))
            fired += alert.kind == PEGGED;
    }
    // At 60 s, and 60 s after it was switched on again; the cooldown is the user's to lift.
    EXPECT_EQ(fired, 2);
}

} // namespace
