#pragma once

#include "machine/machine_source.h"
#include "machine/sampling.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// Another machine, read through its Performance Co-Pilot daemon (pmcd) once a second on a
// thread of its own. Its figures follow the local readers' rules; what a stock pmcd does
// not serve (the temperature without the lmsensors agent, power without denki, physical
// cores) is not available. While the host does not answer, the snapshot keeps the last
// figures and says that it waits; libpcp reconnects as soon as the host is back.
//
// A fetch can hang for libpcp's request timeout; stop() and the destructor never wait
// for it. The worker holds what it shares with this object and ends on its own.
class PcpMachine final : public MachineSource {
public:
    static constexpr std::chrono::milliseconds SAMPLE_INTERVAL = sampling::INTERVAL;
    // Between two tries while the host does not answer.
    static constexpr std::chrono::milliseconds RETRY_INTERVAL{1000};

    // host_string: libpcp's host string as the user gave it; password: for its SASL
    // login, held in memory only and never shown.
    explicit PcpMachine(std::string host_string,
                        std::optional<std::string> password = std::nullopt);
    ~PcpMachine() override;
    PcpMachine(const PcpMachine&) = delete;
    PcpMachine& operator=(const PcpMachine&) = delete;

    void start() override;
    void stop() override;
    Snapshot snapshot() const override;
    // Empty until the host first answered.
    std::vector<CpuCluster> clusters() const override;
    std::optional<std::string> local_root() const override { return std::nullopt; }
    std::string host_name() const override { return m_shown_name; }

    // The worker has ended when there is one.
    std::string failure() const override;
    bool tried() const override;
    // The worker has ended, after stop() or a failure.
    bool finished() const;

private:
    // What the worker shares with this object, and keeps while it runs on after it.
    struct WorkerState;
    static void run(const std::shared_ptr<WorkerState>& shared);

    const std::string m_shown_name;
    std::shared_ptr<WorkerState> m_shared;
    bool m_started = false;
};
