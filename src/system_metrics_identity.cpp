/*
 * Derives CPU counts from directory entries and memory figures from meminfo text, all below a root
 * path given by the caller. The counting functions walk the CPU directory and keep the entries
 * that is_cpu_entry accepts; read_memory loads the text and hands it to parse_meminfo. Nothing is
 * cached, so each call looks at the files anew.
 */
#include "system_metrics_identity.h"

#include "kernel_files.h"
#include "system_metrics_clocks.h"

#include <algorithm>
#include <set>
#include <utility>

namespace metrics {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits "Key:   123 kB" into its first word and the number after it.
bool split_meminfo_line(std::string_view line, std::string_view& key, uint64_t& value) {
    size_t start = 0;
    while (start < line.size() && is_space(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !is_space(line[end]))
        ++end;
    if (end == start)
        return false;
    // The key keeps its colon, as in "MemTotal:", and is a view into the line. It is set even when
    // no number follows, so callers go by the return value.
    key = line.substr(start, end - start);
    const std::optional<uint64_t> number = kernel_files::parse_u64(line.substr(end));
    if (!number)
        return false;
    value = *number;
    return true;
}

} // namespace

bool is_cpu_entry(const std::string& name) {
    // "cpu0" and "cpu12" pass, "cpufreq" and "cpuidle" do not. The length test keeps name[3] in
    // range, and only that one character is checked.
    return name.size() > 3 && name.starts_with("cpu") && name[3] >= '0' && name[3] <= '9';
}

MemoryFigures parse_meminfo(std::string_view meminfo) {
    uint64_t total_kb = 0;
    uint64_t avail_kb = 0;
    bool have_total = false;
    bool have_avail = false;
    kernel_files::for_each_line(meminfo, [&](std::string_view line) {
        std::string_view key;
        uint64_t value = 0;
        if (!split_meminfo_line(line, key, value))
            return true;
        if (key == "MemTotal:") {
            total_kb = value;
            have_total = true;
        } else if (key == "MemAvailable:") {
            avail_kb = value;
            have_avail = true;
        }
        // Turns false once both figures are in hand, since the rest of the text adds nothing.
        return !(have_total && have_avail);
    });
    // A total of zero counts as none, so the caller gets the -1.0 defaults and not a zero it might
    // divide by.
    if (!have_total || total_kb == 0)
        return {};
    if (!have_avail) {
        // Kernels before 3.14 report no estimate of available memory.
        kernel_files::for_each_line(meminfo, [&](std::string_view line) {
            std::string_view key;
            uint64_t value = 0;
            if (!split_meminfo_line(line, key, value) || key != "MemFree:")
                return true;
            avail_kb = value;
            return false;
        });
    }
    MemoryFigures figures;
    figures.total_gb = static_cast<double>(total_kb) / KB_PER_GIB;
    // The values are unsigned, so the min keeps an available figure above the total from wrapping
    // round. A total of 8388608 kB with 2097152 kB available gives 8.0 and 6.0 used. If MemFree is
    // absent too, avail_kb is still 0 and all memory counts as used.
    figures.used_gb = static_cast<double>(total_kb - std::min(avail_kb, total_kb)) / KB_PER_GIB;
    return figures;
}

int32_t count_cpu_entries(const std::string& root) {
    int32_t count = 0;
    kernel_files::for_each_entry(kernel_files::join(root, CPU_DIR),
                                 [&](const std::string& name, const auto&) {
                                     if (is_cpu_entry(name))
                                         ++count;
                                     return true;
                                 });
    return count;
}

int32_t count_physical_cores(const std::string& root) {
    // Core ids can repeat from one package to the next, so a core is known by the pair. Hardware
    // threads of one core give the same pair, which the set keeps once: eight CPUs with two
    // threads per core leave four pairs.
    std::set<std::pair<int32_t, int32_t>> unique_cores;
    kernel_files::for_each_entry(
        kernel_files::join(root, CPU_DIR), [&](const std::string& name, const std::string& entry) {
            if (!is_cpu_entry(name))
                return true;
            const auto pkg = kernel_files::read_small_file(entry + "/topology/physical_package_id");
            const auto core = kernel_files::read_small_file(entry + "/topology/core_id");
            // A CPU without both topology files adds no core, while a file that is there but holds
            // no number counts as id 0.
            if (!pkg || !core)
                return true;
            unique_cores.emplace(kernel_files::parse_i32(*pkg).value_or(0),
                                 kernel_files::parse_i32(*core).value_or(0));
            return true;
        });
    return static_cast<int32_t>(unique_cores.size());
}

MemoryFigures read_memory(const std::string& root) {
    const std::optional<std::string> text =
        kernel_files::read_text(kernel_files::join(root, "/proc/meminfo"));
    // Unreadable text gives the same -1.0 figures as text without a total.
    return text ? parse_meminfo(*text) : MemoryFigures{};
}

} // namespace metrics
