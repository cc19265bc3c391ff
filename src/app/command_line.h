#pragma once

#include <string>
#include <vector>

// The program's own options and the toolkit's, taken from the command line before the
// toolkit opens its display, so that none of them needs a window.
namespace command_line {

// What the command line asks for besides starting.
struct Options {
    // The machines to watch through their Performance Co-Pilot daemons, in libpcp's host
    // host string; none for this machine.
    std::vector<std::string> hosts;
    // --fleet: one window of many machines, with these hosts in this order; none named
    // (only --fleet) for the fleet last opened.
    bool fleet = false;
    std::vector<std::string> fleet_hosts;
};

// The hosts of `--fleet` as the command line gives them: each argument a host string, or
// "@FILE" for the host strings of a file, one a line, where blank lines and those that begin
// with '#' are left out. Why it cannot be watched, as for --host, or empty.
std::string fleet_hosts(const std::vector<std::string>& arguments, std::vector<std::string>& hosts);
// The first of `hosts` that libpcp could never watch, with why; empty when there is none.
std::string fleet_fault(const std::vector<std::string>& hosts);

// What parse() returns when the program is to start.
inline constexpr int START = -1;
// Exit status after an unknown option or a stray argument.
inline constexpr int USAGE_ERROR = 2;

// Removes the options it knows from argc and argv and returns START, or the status to end
// with: 0 after --version (printed on standard output), USAGE_ERROR after an unknown option
// or an argument (the error and the usage on standard error), also after a --host that
// libpcp could never watch or that carries a password, after arguments without --fleet or
// a --fleet whose hosts cannot be read, and after a host of --host or --fleet that
// libpcp could never watch or that carries a password, which others could read in the
// process list (see pcp_host::fault). --help and the toolkit's
// --help-gtk and --help-all print the usage and end the process with 0 themselves, as the
// toolkit's option parser does everywhere.
int parse(int& argc, char**& argv, Options* options = nullptr);

} // namespace command_line
