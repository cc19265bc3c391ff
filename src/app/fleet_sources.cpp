/*
 * Passes the host string and optional password to remote_machine::open and returns the source it
 * gives.
 */
#include "app/fleet_sources.h"

#include "machine/remote_machine.h"

namespace fleet_sources {

std::shared_ptr<MachineSource> get(const std::string& host_string,
                                   const std::optional<std::string>& password) {
    return remote_machine::open(host_string, password);
}

} // namespace fleet_sources
