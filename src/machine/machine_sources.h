#pragma once

#include "machine/machine_source.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Hands out one source per host string, running, to every window that shows the host: two
// views of one machine fetch its figures once. A source stops when its last user lets go of
// it, and the next user of that host gets a new one. Used on the main thread only.
class MachineSources {
public:
    // A new source, not yet started, for a host string and its password.
    using Factory = std::function<std::unique_ptr<MachineSource>(
        const std::string& host, const std::optional<std::string>& password)>;

    // Sources through each host's Performance Co-Pilot daemon unless others are made.
    explicit MachineSources(Factory factory = {});

    // The running source of `host`, shared with its other users; `password` only serves a
    // source made now.
    std::shared_ptr<MachineSource> get(const std::string& host,
                                       const std::optional<std::string>& password = std::nullopt);
    // The running source of `host` when someone uses it; null otherwise.
    std::shared_ptr<MachineSource> find(const std::string& host) const;

private:
    Factory m_factory;
    std::map<std::string, std::weak_ptr<MachineSource>> m_sources;
};
