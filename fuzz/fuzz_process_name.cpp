// A process's name: any bytes read from its stat line as it chose them, shown as valid UTF-8 that
// holds nothing that turns, breaks or hides the text around it.
#include "fuzz_check.h"
#include "machine/cpu_process_scan.h"
#include "ui/outside_text.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Said apart from the code under test: what may not reach a label unescaped.
bool is_forbidden(gunichar c) {
    const GUnicodeType type = g_unichar_type(c);
    return type == G_UNICODE_CONTROL || type == G_UNICODE_LINE_SEPARATOR ||
           type == G_UNICODE_PARAGRAPH_SEPARATOR || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_clean(std::string_view text) {
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
        return false;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
        if (is_forbidden(g_utf8_get_char(at)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    // The kernel writes the name between the pid and the state; the name may hold parentheses.
    // User time 7 (field 14), system time 5 (15), CPU 3 (39).
    std::string line = "42 (" + std::string(name) + ") S";
    for (int field = 4; field <= 52; ++field)
        line += field == 14 ? " 7" : field == 15 ? " 5" : field == 39 ? " 3" : " 0";
    line += '\n';
    const std::optional<TaskStat> stat = CpuProcessScan::parse_task_stat(line);
    fuzz_check(stat && stat->comm == name, "the stat line gives the name back");
    fuzz_check(stat->processor == 3 && stat->run_ticks == 12, "the fields after it stay in place");

    const std::string shown = outside_text::as_data(name);
    fuzz_check(is_clean(shown), "the shown name is valid UTF-8 without controls");
    fuzz_check(outside_text::as_data(shown) == shown, "a shown name shows as it is");
    if (is_clean(name))
        fuzz_check(shown == name, "a clean name is shown unchanged");
    fuzz_check(outside_text::isolated(name) == "\u2068" + shown + "\u2069",
               "the shown name is isolated as a whole");
    return 0;
}
