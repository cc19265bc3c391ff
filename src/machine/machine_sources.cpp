/*
 * Looks for a living source of the host first, and makes, starts and records one only when there
 * is none. The map holds weak references, so the callers' shared pointers alone keep a source
 * alive.
 */
#include "machine/machine_sources.h"

#include "machine/remote_machine.h"

#include <iterator>

MachineSources::MachineSources(Factory factory)
    : m_factory(factory ? std::move(factory) : Factory(remote_machine::open)) {}

std::shared_ptr<MachineSource> MachineSources::get(const std::string& host,
                                                   const std::optional<std::string>& password) {
    if (std::shared_ptr<MachineSource> shared = find(host))
        return shared;
    // Those nobody uses any more go as others come, so the map stays as long as the list of
    // hosts watched.
    for (auto it = m_sources.begin(); it != m_sources.end();)
        it = it->second.expired() ? m_sources.erase(it) : std::next(it);
    // The deleter travels with the pointer, so whichever user lets go last stops the source before
    // it is deleted, without coming back to this map.
    std::shared_ptr<MachineSource> made(m_factory(host, password).release(),
                                        [](MachineSource* source) {
                                            source->stop();
                                            delete source;
                                        });
    made->start();
    m_sources[host] = made;
    return made;
}

std::shared_ptr<MachineSource> MachineSources::find(const std::string& host) const {
    const auto it = m_sources.find(host);
    // An unknown host and an expired entry both give null, which get() takes as the sign to make a
    // source.
    return it == m_sources.end() ? nullptr : it->second.lock();
}
