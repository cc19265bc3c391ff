#pragma once

#include "machine/core_temperatures.h"
#include "machine/cpu_load.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one fetch from a host's pmcd gave, indexed by CPU number where per CPU.
struct PcpReadings {
    CpuLoad::Sample counters;             // milliseconds; nothing for a CPU the host left out
    std::vector<double> clocks_mhz;       // -1.0 for a CPU without one; empty when none has
    std::vector<double> max_mhz;          // 0.0 for a CPU without one
    std::vector<int64_t> throttle_counts; // -1 for a CPU without one
    std::vector<int> cpus;                // the host's CPU numbers, ascending
    std::string model_name;               // as the host's kernel wrote it; empty without
    uint64_t physmem_kb = 0;              // 0: not served
    std::optional<uint64_t> available_kb;
    double temperature_c = -1.0; // from the lmsensors agent, when the host runs it
    std::vector<metrics::CoreSensor> core_sensors; // the same agent's sensors of cores or dies
    std::optional<uint64_t> energy_uj;             // the processor packages', from the denki agent
};

// One libpcp context on one host, used by one thread only. libpcp keeps the context's
// connection and reconnects it; this looks the metrics up once connected and turns each
// fetch into readings.
class PcpSession {
public:
    enum class Status {
        CONNECTED,
        // Not now: the host does not answer, or pmcd is not running; try again.
        WAITING,
        // Never: the name is unknown to the resolver, pmcd refused this client or its login,
        // or what answered is no pmcd.
        UNKNOWN_HOST,
        REFUSED,
        NOT_PMCD,
    };

    // host_string: libpcp's host string, with any password already among its attributes.
    explicit PcpSession(std::string host_string);
    ~PcpSession();
    PcpSession(const PcpSession&) = delete;
    PcpSession& operator=(const PcpSession&) = delete;

    // A connection when there is none yet, else a reconnect when the last fetch failed;
    // `message` says why on anything but CONNECTED.
    Status connect(std::string& message);
    // One fetch; false when the host did not answer, and the next connect() reconnects.
    bool fetch(PcpReadings& readings);

private:
    struct Metric;

    Status open_context(std::string& message);
    // The first lookup's failure, if any.
    int look_up_metrics();
    int cpu_of(unsigned int indom, int instance);
    const std::string& name_of(unsigned int indom, int instance);

    const std::string m_host_string;
    int m_context = -1;
    bool m_broken = false;
    std::vector<Metric> m_metrics;
    // Instance names by domain and instance: asked once, not at every fetch, and again
    // after a reconnect (the host may have restarted with other CPUs).
    std::map<std::pair<unsigned int, int>, std::string> m_instance_names;
};
