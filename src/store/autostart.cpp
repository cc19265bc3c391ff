#include "store/autostart.h"

#include "machine/kernel_files.h"
#include "store/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* FILE_NAME = VANTOREL_APP_ID ".desktop";
constexpr const char* COUNTS_AS_OFF = "Launch at Login counts as off";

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

// Its first group, after blank lines and comments, is the desktop entry's.
bool is_desktop_entry(const std::string& text) {
    bool found = false;
    kernel_files::for_each_line(text, [&](std::string_view each) {
        const std::string_view line = kernel_files::trim(each);
        if (line.empty() || line.front() == '#')
            return true;
        found = line == "[Desktop Entry]";
        return false;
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
    // The switch shows this whenever the settings open: it must neither block nor read for ever.
    const UserFile file = read_user_file(m_path, COUNTS_AS_OFF);
    if (!file.text)
        return false;
    if (!is_desktop_entry(*file.text)) {
        say_once(m_path, "is no desktop entry", COUNTS_AS_OFF);
        return false;
    }
    return !says(*file.text, "Hidden=true") && !says(*file.text, "X-GNOME-Autostart-enabled=false");
}

bool AutostartEntry::set_enabled(bool on) const {
    if (m_path.empty())
        return false;
    if (!on) {
        // Our entry, or a link the user made to one: the link goes, never what it points to.
        // Anything else there starts nothing and is left as it is.
        struct stat status;
        if (lstat(m_path.c_str(), &status) != 0)
            return errno == ENOENT || errno == ENOTDIR;
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            return true;
        if (::unlink(m_path.c_str()) == 0 || errno == ENOENT)
            return true;
        say_once(m_path, std::string("cannot be removed (") + std::strerror(errno) + ")",
                 "Launch at Login stays on");
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    // A link here may point into a file of the user's elsewhere, which must not change.
    return replace_config_file(m_path, content(), AtLink::REPLACE);
}
