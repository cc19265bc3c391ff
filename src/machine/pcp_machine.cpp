#include "machine/pcp_machine.h"

#include "machine/core_temperatures.h"
#include "machine/cpu_load.h"
#include "machine/pcp_host.h"
#include "machine/pcp_session.h"
#include "machine/system_metrics_clocks.h"
#include "machine/system_metrics_identity.h"
#include "machine/system_metrics_name.h"
#include "machine/system_metrics_sensors.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Snapshots from successive fetches, with the state that the local readers keep between their
// passes, under the same rules.
class SnapshotBuilder {
public:
    Snapshot next(const PcpReadings& readings) {
        if (m_baseline)
            m_load.next(readings.counters);
        else
            m_load.first(readings.counters);
        m_baseline = true;

        Snapshot s;
        static_cast<LoadFigures&>(s) = m_load.figures();
        s.frequencies = readings.clocks_mhz;
        s.max_frequencies = readings.max_mhz;
        if (readings.available_kb) {
            const metrics::MemoryFigures memory =
                metrics::memory_figures(readings.physmem_kb, *readings.available_kb);
            s.mem_used_gb = memory.used_gb;
            s.mem_total_gb = memory.total_gb;
        }
        s.temperature = readings.temperature_c;
        // A sensor without a limit of its own gets the local default one.
        s.temp_limit = s.temperature >= 0 ? metrics::DEFAULT_TEMP_LIMIT_C : -1.0;
        s.power = power(readings);
        // The agent reads 0 where the kernel has no counter file: only a counter that
        // has moved shows that the host counts throttle events at all.
        m_has_throttle_counter =
            m_has_throttle_counter ||
            std::any_of(readings.throttle_counts.begin(), readings.throttle_counts.end(),
                        [](int64_t count) { return count > 0; });
        if (m_has_throttle_counter)
            s.throttled_cpus = metrics::throttled_cpus(m_prev_throttle, readings.throttle_counts);
        s.thermal_throttling = metrics::thermal_throttling(m_has_throttle_counter, s.throttled_cpus,
                                                           s.temperature, s.temp_limit);
        m_prev_throttle = readings.throttle_counts;
        // The host's pmcd tells no core ids: only a sensor that needs none can be placed.
        metrics::CoreTemperatures cores =
            metrics::core_temperatures(readings.core_sensors, {}, readings.cpus);
        s.core_temperatures = std::move(cores.by_cpu);
        s.core_temperatures_by_die = cores.by_die;
        s.cpu_name = readings.model_name.empty() ? metrics::UNKNOWN_CPU_NAME
                                                 : metrics::tidy_cpu_name(readings.model_name);
        s.logical_count = static_cast<int>(readings.cpus.size());
        return s;
    }

private:
    // Average watts since the last energy reading, -1.0 without one or on the first, which only
    // sets the baseline. A fetch without energy leaves the old counter and its time in place
    // together, so the next result averages over the whole gap.
    double power(const PcpReadings& readings) {
        if (!readings.energy_uj)
            return -1.0;
        const auto now = std::chrono::steady_clock::now();
        const double watts = m_prev_energy
                                 ? metrics::power_between(*m_prev_energy, m_prev_energy_time,
                                                          *readings.energy_uj, now)
                                 : -1.0;
        m_prev_energy = readings.energy_uj;
        m_prev_energy_time = now;
        return watts;
    }

    CpuLoad m_load;
    bool m_baseline = false;
    bool m_has_throttle_counter = false;
    std::vector<int64_t> m_prev_throttle;
    std::optional<uint64_t> m_prev_energy;
    std::chrono::steady_clock::time_point m_prev_energy_time{};
};

// Every CPU the host has shown, with its maximum clock: one that goes offline keeps its card
// and its place, as locally, and one that comes (the host restarted with more) gets one.
class KnownCpus {
public:
    std::vector<CpuCluster> clusters(const PcpReadings& readings) {
        for (const int cpu : readings.cpus) {
            if (!std::binary_search(m_cpus.begin(), m_cpus.end(), cpu))
                m_cpus.insert(std::upper_bound(m_cpus.begin(), m_cpus.end(), cpu), cpu);
            const auto index = static_cast<size_t>(cpu);
            if (index < readings.max_mhz.size() && readings.max_mhz[index] > 0) {
                if (m_max_mhz.size() <= index)
                    m_max_mhz.resize(index + 1, 0.0);
                m_max_mhz[index] = readings.max_mhz[index];
            }
        }
        return CpuTopology::from_max_clocks(m_cpus, m_max_mhz);
    }

private:
    std::vector<int> m_cpus;
    std::vector<double> m_max_mhz;
};

} // namespace

struct PcpMachine::WorkerState {
    explicit WorkerState(std::string s) : host_string(std::move(s)) {}

    const std::string host_string; // with the password, for libpcp only
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool finished = false;
    bool tried = false;
    Snapshot published;
    std::vector<CpuCluster> clusters;
    std::string failure;

    // False once stopping; the pause ends at once then.
    bool pause(std::chrono::milliseconds period) {
        // wait_for returns the predicate's value, so a timeout with stopping unset gives true, and
        // a spurious wake-up goes on waiting.
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, period, [this] { return stopping; });
    }
};

PcpMachine::PcpMachine(std::string host_string, std::optional<std::string> password)
    : m_shown_name(pcp_host::shown_name(host_string)) {
    pcp_host::prepare_library();
    // Empty too: without one libpcp would ask on the terminal, from the worker.
    if (password)
        host_string =
            pcp_host::with_attribute(host_string, pcp_host::PASSWORD_ATTRIBUTE, *password);
    m_shared = std::make_shared<WorkerState>(std::move(host_string));
    m_shared->published.waiting = true;
}

PcpMachine::~PcpMachine() {
    stop();
}

void PcpMachine::start() {
    if (m_started)
        return;
    // Never reset, so a start() after stop() does not launch a second worker.
    m_started = true;
    // Detached: a thread blocked in a fetch is never joined, and it owns its share.
    std::thread([shared = m_shared] { run(shared); }).detach();
}

void PcpMachine::stop() {
    {
        std::lock_guard lock(m_shared->mutex);
        // Changed under the lock, so the worker cannot miss the wake-up between testing the flag
        // and going to sleep.
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
}

Snapshot PcpMachine::snapshot() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->published;
}

std::vector<CpuCluster> PcpMachine::clusters() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->clusters;
}

std::string PcpMachine::failure() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
}

bool PcpMachine::tried() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->tried || m_shared->finished;
}

bool PcpMachine::finished() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->finished;
}

void PcpMachine::run(const std::shared_ptr<WorkerState>& shared) {
    {
        PcpSession session(shared->host_string);
        SnapshotBuilder builder;
        KnownCpus cpus;
        bool running = true;
        while (running) {
            std::string message;
            const PcpSession::Status status = session.connect(message);
            if (status == PcpSession::Status::UNKNOWN_HOST ||
                status == PcpSession::Status::REFUSED || status == PcpSession::Status::NOT_PMCD) {
                std::lock_guard lock(shared->mutex);
                shared->failure = message.empty() ? "refused" : message;
                break;
            }
            PcpReadings readings;
            if (status != PcpSession::Status::CONNECTED || !session.fetch(readings)) {
                {
                    std::lock_guard lock(shared->mutex);
                    shared->published.waiting = true;
                    shared->tried = true;
                }
                running = shared->pause(RETRY_INTERVAL);
                continue;
            }
            Snapshot snapshot = builder.next(readings);
            std::vector<CpuCluster> clusters = cpus.clusters(readings);
            {
                std::lock_guard lock(shared->mutex);
                shared->published = std::move(snapshot);
                shared->clusters = std::move(clusters);
                shared->tried = true;
            }
            running = shared->pause(SAMPLE_INTERVAL);
        }
        // The context closes before the worker reports its end.
    }
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
}
