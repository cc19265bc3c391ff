/*
 * Switches the program's start at login on and off by writing or removing a desktop entry. The
 * object holds only the entry's path, fixed at construction; whether it is on is read from the
 * file at each call, so changes made by others are seen. An empty path means no directory was
 * found, and then both enabled and set_enabled return false.
 */
#include "store/autostart.h"

#include "machine/kernel_files.h"
#include "store/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* FILE_NAME = VANTOREL_APP_ID ".desktop";

// Whether one of the text's lines is `line`, blanks around it aside.
bool says(const std::string& text, const char* line) {
    bool found = false;
    kernel_files::for_each_line(text, [&](std::string_view each) {
        // The whole trimmed line must match, so a commented "#Hidden=true" does not count.
        found = kernel_files::trim(each) == line;
        return !found;
    });
    return found;
}

} // namespace

AutostartEntry::AutostartEntry(std::string dir) {
    if (dir.empty())
        dir = user_dir();
    m_path = dir.empty() ? std::string() : dir + "/" + FILE_NAME;
}

std::string AutostartEntry::user_dir() {
    // XDG base directories ignore a relative path.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Testing the first character also rules out a variable that is set but empty.
    if (config && config[0] == '/')
        return std::string(config) + "/autostart";
    const std::string home = home_dir();
    return home.empty() ? home : home + "/.config/autostart";
}

std::string AutostartEntry::content() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vantorel\n"
           "GenericName=CPU Monitor\n"
           "Comment=Load of every CPU, grouped by core cluster, with temperature and power\n"
           "Exec=vantorel\n"
           "Icon=" VANTOREL_APP_ID "\n"
           "Terminal=false\n"
           "Categories=System;Monitor;\n"
           "StartupNotify=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::enabled() const {
    if (m_path.empty())
        return false;
    const std::optional<std::string> text = kernel_files::read_text(m_path);
    if (!text)
        return false;
    return !says(*text, "Hidden=true") && !says(*text, "X-GNOME-Autostart-enabled=false");
}

bool AutostartEntry::set_enabled(bool on) const {
    if (m_path.empty())
        return false;
    // An entry that is already gone counts as removed. errno is looked at only after unlink has
    // failed.
    if (!on)
        return ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
    std::error_code ignored;
    // The error can be ignored: without the directory the write below fails and returns false.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    return replace_config_file(m_path, content());
}
