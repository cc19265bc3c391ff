#pragma once

#include "machine/machine_source.h"

#include <memory>
#include <optional>
#include <string>

// Where the fleet window gets each host's source: the one way it is made, so that the fleet
// and a host's own window can come to share one.
namespace fleet_sources {

// The machine named by libpcp's host string, not yet started.
std::shared_ptr<MachineSource> get(const std::string& host_string,
                                   const std::optional<std::string>& password);

} // namespace fleet_sources
