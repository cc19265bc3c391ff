/*
 * Cuts NAME=value text into pairs and puts them into the process environment. The location comes
 * from two variables with a fixed fallback; the file there is read whole, parsed, and set pair by
 * pair without overwriting.
 */
#include "machine/pcp_config.h"

#include "machine/kernel_files.h"

#include <glib.h>

namespace pcp_config {

namespace {

bool name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

Settings parse(std::string_view text) {
    Settings settings;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves on before the line is examined, so the skips below cannot stall the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Runs before the quote test: with a '\r' left at its end, A="b" would keep its quotes.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == 0 || equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        bool named = true;
        for (const char c : name)
            named = named && name_character(c);
        if (!named)
            continue;
        std::string_view value = line.substr(equals + 1);
        // Two characters at least, or a lone quote would count as both ends and the length would
        // wrap below zero.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        settings.emplace_back(std::string(name), std::string(value));
    }
    return settings;
}

std::string path() {
    // A variable that is set but empty counts as unset.
    if (const char* conf = g_getenv("PCP_CONF"); conf && *conf)
        return conf;
    if (const char* dir = g_getenv("PCP_DIR"); dir && *dir)
        return std::string(dir) + "/etc/pcp.conf";
    return "/etc/pcp.conf";
}

void export_missing(const std::string& file) {
    const std::optional<std::string> text = kernel_files::read_text(file);
    if (!text)
        return;
    // FALSE keeps a value already there, so the first of two lines with one name wins.
    for (const auto& [name, value] : parse(*text))
        g_setenv(name.c_str(), value.c_str(), FALSE);
}

} // namespace pcp_config
