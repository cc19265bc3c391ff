/*
 * Pairs a load sampler with a metrics service, forwarding start and stop to both and answering
 * queries from them.
 */
#include "machine/local_machine.h"

// A null argument is replaced by a default-built object, so the other methods dereference both
// pointers unchecked.
LocalMachine::LocalMachine(std::unique_ptr<CPUReader> reader,
                           std::unique_ptr<SystemMetrics> metrics)
    : m_reader(reader ? std::move(reader) : std::make_unique<CPUReader>()),
      m_metrics(metrics ? std::move(metrics) : std::make_unique<SystemMetrics>()) {}

void LocalMachine::start() {
    m_reader->start();
    m_metrics->start();
}

void LocalMachine::stop() {
    // Local passes read files and end within moments, so waiting for them is safe.
    m_reader->stop();
    m_metrics->stop();
}

Snapshot LocalMachine::snapshot() const {
    return take_snapshot(*m_reader, *m_metrics);
}

// Nothing is cached here: each call runs the detection again.
std::vector<CpuCluster> LocalMachine::clusters() const {
    return CpuTopology::detect(m_metrics->get_cpu_numbers(), m_metrics->root());
}
