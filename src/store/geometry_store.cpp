#include "store/geometry_store.h"

#include "store/settings.h"
#include "store/settings_file.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr const char* FILE_NAME = "geometry.json";

namespace keys {
constexpr const char* X = "x";
constexpr const char* Y = "y";
constexpr const char* WIDTH = "width";
constexpr const char* HEIGHT = "height";
constexpr const char* NUM_COLUMNS = "num_columns";
constexpr const char* LAYOUT = "layout";
} // namespace keys

std::optional<bool> parse_layout(const JsonMembers& content) {
    const std::string* name = find_string(content, keys::LAYOUT);
    // Named as in the settings.
    for (bool horizontal : {false, true})
        if (name && *name == Settings::orientation_name(horizontal))
            return horizontal;
    return std::nullopt;
}

// The stored window positions are worth less than a file that heals after a torn write of an
// older version, so a file that is no JSON object is replaced.
ConfigFile read_file(const std::string& path) {
    return read_config_file(path, Unparsable::REPLACE);
}

int parse_int(const JsonMembers& members, const std::string& key, int fallback) {
    return find_int(members, key).value_or(fallback);
}

const char* prefix_for(bool horizontal) {
    return horizontal ? "h_" : "";
}

WindowGeometry in_stored_form(WindowGeometry g) {
    g.valid = g.width > 0;
    g.num_columns =
        std::clamp(g.num_columns, WindowGeometry::MIN_COLUMNS, WindowGeometry::MAX_COLUMNS);
    return g;
}

WindowGeometry parse_set(const JsonMembers& content, bool horizontal) {
    const std::string p = prefix_for(horizontal);
    WindowGeometry g;
    g.x = parse_int(content, p + keys::X, 0);
    g.y = parse_int(content, p + keys::Y, 0);
    g.width = parse_int(content, p + keys::WIDTH, 0);
    g.height = parse_int(content, p + keys::HEIGHT, 0);
    g.num_columns = parse_int(content, p + keys::NUM_COLUMNS, 4);
    return in_stored_form(g);
}

void write_set(std::string& out, const WindowGeometry& g, bool horizontal) {
    const std::string p = prefix_for(horizontal);
    auto member = [&](const char* key, int value) {
        if (out.size() > 1)
            out += ',';
        out += '"' + p + key + "\":" + std::to_string(value);
    };
    member(keys::X, g.x);
    member(keys::Y, g.y);
    member(keys::WIDTH, g.width);
    member(keys::HEIGHT, g.height);
    member(keys::NUM_COLUMNS, g.num_columns);
}

bool is_known_key(std::string_view name) {
    if (name == keys::LAYOUT)
        return true;
    for (bool horizontal : {false, true}) {
        const std::string p = prefix_for(horizontal);
        for (const char* key : {keys::X, keys::Y, keys::WIDTH, keys::HEIGHT, keys::NUM_COLUMNS})
            if (name == p + key)
                return true;
    }
    return false;
}

// "geometry-" and the host with every character but letters, digits, '.', '-' and '_' as %XX:
// one file per host, and no name that leaves the directory. A name too long for the directory
// keeps the start of that and ends in "~" and a hash of the whole host: escaping never makes a
// "~", so it names no shorter host's file.
std::string host_file_name(const std::string& host) {
    constexpr std::string_view PREFIX = "geometry-";
    constexpr std::string_view SUFFIX = ".json";
    std::string name(PREFIX);
    std::vector<std::size_t> ends;
    for (unsigned char c : host) {
        if (g_ascii_isalnum(c) || c == '-' || c == '_' ||
            (c == '.' && name.size() > PREFIX.size())) {
            name += static_cast<char>(c);
        } else {
            char escaped[4];
            g_snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
        ends.push_back(name.size());
    }
    if (name.size() + SUFFIX.size() <= MAX_FILE_NAME)
        return name + std::string(SUFFIX);
    gchar* hash = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(host.data()), host.size());
    std::string tail = "~";
    tail += hash;
    tail += SUFFIX;
    g_free(hash);
    // Cut after a whole character of the host, never inside an escape.
    std::size_t keep = PREFIX.size();
    for (std::size_t end : ends) {
        if (end + tail.size() > MAX_FILE_NAME)
            break;
        keep = end;
    }
    return name.substr(0, keep) + tail;
}

} // namespace

GeometryStore& GeometryStore::instance() {
    static GeometryStore manager(FILE_NAME);
    return manager;
}

GeometryStore& GeometryStore::for_host(const std::string& host) {
    static std::map<std::string, std::unique_ptr<GeometryStore>> stores;
    std::unique_ptr<GeometryStore>& store = stores[host];
    if (!store)
        store.reset(new GeometryStore(host_file_name(host)));
    return *store;
}

GeometryStore& GeometryStore::for_fleet() {
    static GeometryStore store(FLEET_FILE_NAME);
    return store;
}

std::string GeometryStore::get_config_path() const {
    return config_path(m_file_name);
}

WindowGeometry GeometryStore::load(bool horizontal) const {
    const std::string path = get_config_path();
    const bool held_here = path == m_held_path;
    if (held_here && m_held[horizontal ? 1 : 0])
        return in_stored_form(*m_held[horizontal ? 1 : 0]);
    const ConfigFile file = read_file(path);
    // A held set of the other layout stands for a file that holds both.
    if (!file.found && !held_here)
        return WindowGeometry{};
    return parse_set(file.members, horizontal);
}

std::optional<bool> GeometryStore::load_layout() const {
    const std::string path = get_config_path();
    if (path == m_held_path && m_held_layout)
        return m_held_layout;
    return parse_layout(read_file(path).members);
}

void GeometryStore::hold_for_path() {
    const std::string path = get_config_path();
    if (!m_held_path.empty() && m_held_path != path)
        flush();
    m_held_path = path;
}

void GeometryStore::save(int x, int y, int width, int height, int num_columns, bool horizontal) {
    hold_for_path();
    WindowGeometry mine;
    mine.x = x;
    mine.y = y;
    mine.width = width;
    mine.height = height;
    mine.num_columns = num_columns;
    m_held[horizontal ? 1 : 0] = mine;
    write_when_due();
}

void GeometryStore::save_layout(bool horizontal) {
    hold_for_path();
    m_held_layout = horizontal;
    write_when_due();
}

void GeometryStore::write_when_due() {
    const auto now = std::chrono::steady_clock::now();
    const auto since = m_last_write ? now - *m_last_write : MIN_WRITE_INTERVAL;
    if (since >= MIN_WRITE_INTERVAL) {
        flush();
        return;
    }
    if (m_write_timer == 0) {
        // Rounded up, so the write never comes early.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(MIN_WRITE_INTERVAL - since);
        m_write_timer = g_timeout_add(static_cast<guint>(wait.count()), on_write_due, this);
    }
}

void GeometryStore::flush() {
    g_clear_handle_id(&m_write_timer, g_source_remove);
    if (m_held_path.empty())
        return;
    // Through a temporary file and a rename, so a kill or a full disk never leaves a torn file
    // and both layouts survive a failed write. A failed write is dropped like a successful one.
    // The other layout's set comes from the file as it is now, which another copy of the
    // program may have replaced since the last look: every version of it is whole.
    const ConfigFile file = read_file(m_held_path);
    if (file.replaceable)
        replace_config_file(m_held_path, with_held_sets(file.members));
    m_held_path.clear();
    m_held[0].reset();
    m_held[1].reset();
    m_held_layout.reset();
    m_last_write = std::chrono::steady_clock::now();
}

std::string GeometryStore::with_held_sets(const JsonMembers& content) const {
    const WindowGeometry vertical = m_held[0].value_or(parse_set(content, false));
    const WindowGeometry horizontal = m_held[1].value_or(parse_set(content, true));
    std::string out = "{";
    write_set(out, vertical, false);
    write_set(out, horizontal, true);
    // Only where one was chosen, so that this machine's file stays as older versions wrote it.
    if (const std::optional<bool> layout = m_held_layout ? m_held_layout : parse_layout(content))
        out +=
            std::string(",\"") + keys::LAYOUT + "\":\"" + Settings::orientation_name(*layout) + '"';
    // What the user added by hand stays.
    for (const auto& [name, value] : other_members(content, is_known_key))
        out += ',' + name + ':' + value;
    out += '}';
    return out;
}

int GeometryStore::on_write_due(void* manager) {
    auto* self = static_cast<GeometryStore*>(manager);
    // The source ends with this call; flush() must not remove it again.
    self->m_write_timer = 0;
    self->flush();
    return G_SOURCE_REMOVE;
}
