#pragma once

#include "machine/cpu_reader.h"
#include "machine/machine_source.h"
#include "machine/system_metrics.h"

#include <memory>

// This machine: the load sampler over /proc/stat and the metrics service, both under one root.
class LocalMachine final : public MachineSource {
public:
    LocalMachine(std::unique_ptr<CPUReader> reader, std::unique_ptr<SystemMetrics> metrics);

    void start() override;
    void stop() override;
    Snapshot snapshot() const override;
    std::vector<CpuCluster> clusters() const override;
    std::optional<std::string> local_root() const override { return m_metrics->root(); }
    std::string host_name() const override { return {}; }

private:
    std::unique_ptr<CPUReader> m_reader;
    std::unique_ptr<SystemMetrics> m_metrics;
};
