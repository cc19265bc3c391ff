#include "store/fleet_hosts.h"

#include "store/geometry_store.h"
#include "store/json_object.h"
#include "store/settings_file.h"

#include <string_view>

namespace fleet_hosts {

namespace {

constexpr std::string_view PREFIX = "host_";

std::string key_of(size_t index) {
    return std::string(PREFIX) + std::to_string(index + 1);
}

// The store writes held geometry first: both keep what the other wrote.
std::string path() {
    GeometryStore::for_fleet().flush();
    return config_path(GeometryStore::FLEET_FILE_NAME);
}

} // namespace

std::vector<std::string> load() {
    GeometryStore::for_fleet().flush();
    // A start that finds no fleet leaves no directory behind.
    const ConfigFile file =
        read_config_file(config_path_to_read(GeometryStore::FLEET_FILE_NAME), Unparsable::REPLACE);
    std::vector<std::string> hosts;
    // Up to the first gap: a hand-edited file may have lost one.
    for (size_t i = 0;; ++i) {
        const std::string* host = find_string(file.members, key_of(i));
        if (!host || host->empty())
            break;
        hosts.push_back(*host);
    }
    return hosts;
}

bool save(const std::vector<std::string>& hosts) {
    const std::string file_path = path();
    const ConfigFile file = read_config_file(file_path, Unparsable::REPLACE);
    if (!file.replaceable)
        return false;
    std::string out = "{";
    for (size_t i = 0; i < hosts.size(); ++i) {
        if (out.size() > 1)
            out += ',';
        out += json_quoted(key_of(i)) + ':' + json_quoted(hosts[i]);
    }
    for (const auto& [name, value] : other_members(
             file.members, [](std::string_view name) { return name.starts_with(PREFIX); })) {
        if (out.size() > 1)
            out += ',';
        out += name + ':' + value;
    }
    out += '}';
    return replace_config_file(file_path, out);
}

} // namespace fleet_hosts
