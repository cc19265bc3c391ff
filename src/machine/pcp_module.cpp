// The entry of the module loaded on demand for other machines: the PCP client library is
// linked here only.
#include "machine/pcp_machine.h"
#include "machine/remote_machine.h"

extern "C" __attribute__((visibility("default"))) MachineSource*
vantorel_open_pcp_machine(const char* host_string, const char* password) {
    return new PcpMachine(host_string,
                          password ? std::optional<std::string>(password) : std::nullopt);
}

// The loader and the module agree on the entry's type.
[[maybe_unused]] static constexpr remote_machine::Factory CHECKED = &vantorel_open_pcp_machine;
