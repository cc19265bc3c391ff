#include "app/command_line.h"

#include "machine/pcp_host.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace command_line {

namespace {

const char* const SUMMARY = "Shows the load of every CPU, grouped into the processor's core "
                            "clusters,\nwith its temperature, power and memory in use.";

void report_usage_error(GOptionContext* context, const char* message) {
    gchar* usage = g_option_context_get_help(context, TRUE, nullptr);
    std::fprintf(stderr, "%s: %s\n\n%s", g_get_prgname(), message, usage);
    g_free(usage);
}

} // namespace

int parse(int& argc, char**& argv, Options* options) {
    gboolean version = FALSE;
    gchar** hosts = nullptr;
    const GOptionEntry entries[] = {
        {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &version,
         "Print the version and exit", nullptr},
        {"host", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_STRING_ARRAY, &hosts,
         "Watch another machine through its Performance Co-Pilot daemon; again for more",
         "HOST[:PORT]"},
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
    } else if (argc > 1) {
        gchar* message = g_strdup_printf("Unexpected argument %s", argv[1]);
        report_usage_error(context, message);
        g_free(message);
        status = USAGE_ERROR;
    } else if (version) {
        std::printf("Vantorel %s\n", VANTOREL_VERSION);
        status = 0;
    }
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
