#pragma once

#include <string>
#include <vector>

// The hosts of the last fleet, kept in the fleet window's geometry file as "host_1",
// "host_2", ... beside its position and size, so that a start without hosts opens it again.
namespace fleet_hosts {

// In order; none when nothing usable is stored.
std::vector<std::string> load();
// Replaces the stored hosts, and keeps everything else the file holds. False when the file
// could not be written; what it held is kept then.
bool save(const std::vector<std::string>& hosts);

} // namespace fleet_hosts
