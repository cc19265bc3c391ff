#include "store/geometry_store.h"

#include "store/settings_file.h"

#include <glib.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace {

constexpr const char* FILE_NAME = "/geometry.json";
constexpr int MIN_COLUMNS = 1;
constexpr int MAX_COLUMNS = 16;

namespace keys {
constexpr const char* X = "x";
constexpr const char* Y = "y";
constexpr const char* WIDTH = "width";
constexpr const char* HEIGHT = "height";
constexpr const char* NUM_COLUMNS = "num_columns";
} // namespace keys

std::string read_file(const std::string& path) {
    return read_config_file(path);
}

// Like std::stoi after the colon: blanks, an optional sign, then digits up to any other
// character. No digit, or a value outside 32 bits, gives the fallback.
int parse_int(const std::string& content, const std::string& key, int fallback) {
    const std::string needle = "\"" + key + "\":";
    std::size_t at = content.find(needle);
    if (at == std::string::npos)
        return fallback;
    std::size_t i = at + needle.size();
    while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i])))
        ++i;
    bool negative = false;
    if (i < content.size() && (content[i] == '+' || content[i] == '-')) {
        negative = content[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    bool any_digit = false;
    for (; i < content.size() && std::isdigit(static_cast<unsigned char>(content[i])); ++i) {
        any_digit = true;
        value = value * 10 + (content[i] - '0');
        // Stop growing once out of range; the remaining digits cannot bring it back.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            return fallback;
    }
    if (!any_digit)
        return fallback;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

const char* prefix_for(bool horizontal) {
    return horizontal ? "h_" : "";
}

WindowGeometry parse_set(const std::string& content, bool horizontal) {
    const std::string p = prefix_for(horizontal);
    WindowGeometry g;
    g.x = parse_int(content, p + keys::X, 0);
    g.y = parse_int(content, p + keys::Y, 0);
    g.width = parse_int(content, p + keys::WIDTH, 0);
    g.height = parse_int(content, p + keys::HEIGHT, 0);
    g.num_columns = parse_int(content, p + keys::NUM_COLUMNS, 4);
    g.valid = g.width > 0;
    if (g.num_columns < MIN_COLUMNS)
        g.num_columns = MIN_COLUMNS;
    if (g.num_columns > MAX_COLUMNS)
        g.num_columns = MAX_COLUMNS;
    return g;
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

} // namespace

GeometryStore& GeometryStore::instance() {
    static GeometryStore manager;
    return manager;
}

std::string GeometryStore::get_config_path() const {
    return config_dir() + FILE_NAME;
}

WindowGeometry GeometryStore::load(bool horizontal) const {
    const std::string path = get_config_path();
    std::string content = read_file(path);
    if (path == m_held_path)
        content = with_held_sets(content);
    if (content.empty())
        return WindowGeometry{};
    return parse_set(content, horizontal);
}

void GeometryStore::save(int x, int y, int width, int height, int num_columns, bool horizontal) {
    const std::string path = get_config_path();
    // Held sets of another directory (its HOME changed) go there first.
    if (!m_held_path.empty() && m_held_path != path)
        flush();
    WindowGeometry mine;
    mine.x = x;
    mine.y = y;
    mine.width = width;
    mine.height = height;
    mine.num_columns = num_columns;
    m_held_path = path;
    m_held[horizontal ? 1 : 0] = mine;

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
    replace_config_file(m_held_path, with_held_sets(read_file(m_held_path)));
    m_held_path.clear();
    m_held[0].reset();
    m_held[1].reset();
    m_last_write = std::chrono::steady_clock::now();
}

std::string GeometryStore::with_held_sets(const std::string& content) const {
    const WindowGeometry vertical = m_held[0].value_or(parse_set(content, false));
    const WindowGeometry horizontal = m_held[1].value_or(parse_set(content, true));
    std::string out = "{";
    write_set(out, vertical, false);
    write_set(out, horizontal, true);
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
