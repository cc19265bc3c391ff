/*
 * Turns the command line into a go-ahead or an exit status. GLib's parser first strips the options
 * into locals of parse(), which then judges what is left over: fleet members with --fleet, stray
 * arguments without it. Both --host and --fleet strings pass through pcp_host::fault, and the
 * first problem found is reported with the usage and ends the checks. A single status carries the
 * outcome through the steps, so their order decides which result wins.
 */
#include "app/command_line.h"

#include "machine/pcp_host.h"
#include "store/settings_file.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace command_line {

namespace {

const char* const SUMMARY = "Shows the load of every CPU, grouped into the processor's core "
                            "clusters,\nwith its temperature, power and memory in use.";

void report_usage_error(GOptionContext* context, const char* message) {
    // The help text is a new allocation owned here, hence the g_free after printing.
    gchar* usage = g_option_context_get_help(context, TRUE, nullptr);
    std::fprintf(stderr, "%s: %s\n\n%s", g_get_prgname(), message, usage);
    g_free(usage);
}

// The host strings of a fleet's file: one a line, blank lines and comments left out.
std::string hosts_of_file(const std::string& name, std::vector<std::string>& hosts) {
    const UserFile file = read_user_file(name, "and no fleet is opened");
    if (!file.text)
        return "cannot read " + name;
    // The list may already hold hosts from earlier arguments, so an empty file shows as no growth,
    // not as an empty list.
    const size_t before = hosts.size();
    size_t at = 0;
    while (at < file.text->size()) {
        size_t end = file.text->find('\n', at);
        if (end == std::string::npos)
            end = file.text->size();
        std::string line = file.text->substr(at, end - at);
        // Steps over the newline. For "a\nb" the last line has end 3, so at becomes 4 and the loop
        // stops.
        at = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const size_t last = line.find_last_not_of(" \t\r");
        // Also trims the carriage return of CRLF files: "  db1 \r" has first 2 and last 4, giving
        // 3 characters, "db1".
        hosts.push_back(line.substr(first, last - first + 1));
    }
    // Must be an error: an empty list would pass for a bare --fleet, which reopens the last fleet.
    return hosts.size() == before ? name + " names no host" : std::string{};
}

} // namespace

std::string fleet_hosts(const std::vector<std::string>& arguments,
                        std::vector<std::string>& hosts) {
    for (const std::string& argument : arguments) {
        if (argument.starts_with('@')) {
            const std::string why = hosts_of_file(argument.substr(1), hosts);
            if (!why.empty())
                return why;
        } else {
            hosts.push_back(argument);
        }
    }
    return fleet_fault(hosts);
}

std::string fleet_fault(const std::vector<std::string>& hosts) {
    // An empty list has no fault, which lets --fleet stand alone.
    for (const std::string& host : hosts) {
        const std::string why = pcp_host::fault(host);
        if (!why.empty())
            return host + ": " + why;
    }
    return {};
}

int parse(int& argc, char**& argv, Options* options) {
    gboolean version = FALSE;
    gchar** hosts = nullptr;
    gboolean fleet = FALSE;
    const GOptionEntry entries[] = {
        {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &version,
         "Print the version and exit", nullptr},
        {"host", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_STRING_ARRAY, &hosts,
         "Watch another machine through its Performance Co-Pilot daemon; again for more",
         "HOST[:PORT]"},
        {"fleet", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &fleet,
         "Watch the machines named after it in one window, each a host or @FILE of hosts; "
         "alone, the last fleet again",
         nullptr},
        {nullptr, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_summary(context, SUMMARY);
    g_option_context_add_main_entries(context, entries, nullptr);
    // FALSE: the display is opened by gtk_init, once the program is known to start.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));

    int status = START;
    GError* error = nullptr;
    if (!g_option_context_parse(context, &argc, &argv, &error)) {
        report_usage_error(context, error->message);
        g_error_free(error);
        status = USAGE_ERROR;
    } else if (fleet) {
        std::vector<std::string> named(argv + 1, argv + argc);
        // Collected apart from options, so a fleet with a fault leaves them untouched.
        std::vector<std::string> found;
        const std::string why = fleet_hosts(named, found);
        if (!why.empty()) {
            report_usage_error(context, ("--fleet " + why).c_str());
            status = USAGE_ERROR;
        } else if (options) {
            options->fleet = true;
            options->fleet_hosts = std::move(found);
        }
        // Taken: the toolkit is to see none of them.
        argc = 1;
    } else if (argc > 1) {
        gchar* message = g_strdup_printf("Unexpected argument %s", argv[1]);
        report_usage_error(context, message);
        g_free(message);
        status = USAGE_ERROR;
    }
    // Comes after the argument checks: --version with a stray argument gives USAGE_ERROR. Status 0
    // then also skips the --host loop.
    if (status == START && version) {
        std::printf("Vantorel %s\n", VANTOREL_VERSION);
        status = 0;
    }
    // The array is null without --host, otherwise null-terminated. Hosts ahead of a faulty one
    // stay in options, so callers must heed the status first.
    for (gchar** host = hosts; status == START && host && *host; ++host) {
        const std::string why = pcp_host::fault(*host);
        if (!why.empty()) {
            report_usage_error(context, ("--host " + why).c_str());
            status = USAGE_ERROR;
        } else if (options) {
            options->hosts.emplace_back(*host);
        }
    }
    g_strfreev(hosts);
    g_option_context_free(context);
    return status;
}

} // namespace command_line
