#pragma once

#include "machine/cpu_topology.h"
#include "machine/snapshot.h"

#include <optional>
#include <string>
#include <vector>

// A machine whose figures the window shows: this one, read from its kernel files, or
// another one, read through its Performance Co-Pilot daemon. Samplers run on threads of
// their own; the getters only copy what the last pass published, so the main loop never
// waits for a machine.
class MachineSource {
public:
    virtual ~MachineSource() = default;

    virtual void start() = 0;
    // Returns at once, also while a pass waits for an answer.
    virtual void stop() = 0;
    virtual Snapshot snapshot() const = 0;
    // The sections the window builds, fastest first: fixed once this machine's source is made;
    // another machine's follow its CPUs, none before its first answer.
    virtual std::vector<CpuCluster> clusters() const = 0;
    // The directory that holds the machine's proc/ and sys/ when it is this machine, for
    // what only a local machine offers (its processes); nothing for another machine.
    virtual std::optional<std::string> local_root() const = 0;
    // The machine as the user named it; empty for this machine.
    virtual std::string host_name() const = 0;
    // Why the machine can never be watched (an unknown name, a refused login); empty
    // while it can.
    virtual std::string failure() const { return {}; }
    // Whether the first try to reach it is over: it answered, failed, or does not answer yet.
    virtual bool tried() const { return true; }
};
