#pragma once

#include "machine/machine_source.h"

#include <memory>
#include <optional>
#include <string>

// Another machine, read through its Performance Co-Pilot daemon by the module that holds
// the PCP client. The module, and with it the PCP library and what that brings in, is
// loaded the first time another machine is watched: a monitor of this machine alone maps
// none of it.
namespace remote_machine {

// The file name of the module, found beside the program or in its module directory.
inline constexpr const char* MODULE_NAME = "vantorel-pcp.so";
// The module's one entry: a new PcpMachine for a host string and a password, or null for none.
inline constexpr const char* FACTORY_NAME = "vantorel_open_pcp_machine";
using Factory = MachineSource* (*)(const char* host_string, const char* password);

// The machine named by libpcp's host string `host_string`, not yet started. Where the
// module cannot be loaded, a machine that can never be watched and says why.
std::unique_ptr<MachineSource> open(const std::string& host_string,
                                    const std::optional<std::string>& password);

} // namespace remote_machine
