/*
 * Works out which CPUs exist, how many physical cores they form, and how much memory is in use,
 * from text files under a given root. read_cpu_numbers supplies the ascending list that
 * count_physical_cores takes. read_memory passes the meminfo text to parse_meminfo, which leaves
 * the arithmetic to memory_figures. Nothing is cached, so each call reads its files again.
 */
#include "machine/system_metrics_identity.h"

#include "machine/kernel_files.h"
#include "machine/system_metrics_clocks.h"

#include <algorithm>
#include <set>
#include <utility>

namespace metrics {

namespace {

// Splits "Key:   123 kB" into its first word and the number after it.
bool split_meminfo_line(std::string_view line, std::string_view& key, uint64_t& value) {
    size_t start = 0;
    while (start < line.size() && kernel_files::is_blank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !kernel_files::is_blank(line[end]))
        ++end;
    if (end == start)
        return false;
    // The key keeps its colon, so callers compare with "MemTotal:" and not "MemTotal". It is a
    // view into line and is valid only as long as that text.
    key = line.substr(start, end - start);
    const std::optional<uint64_t> number = kernel_files::parse_u64(line.substr(end));
    if (!number)
        return false;
    value = *number;
    return true;
}

} // namespace

std::optional<int> cpu_entry_number(std::string_view name) {
    if (!name.starts_with("cpu"))
        return std::nullopt;
    // "cpu12" leaves "12", while "cpufreq" leaves "freq", which is not a number and gives nothing.
    return kernel_files::parse_cpu_number(name.substr(3));
}

MemoryFigures parse_meminfo(std::string_view meminfo) {
    uint64_t total_kb = 0;
    uint64_t avail_kb = 0;
    bool have_total = false;
    bool have_avail = false;
    kernel_files::for_each_line(meminfo, [&](std::string_view line) {
        std::string_view key;
        uint64_t value = 0;
        // Returning true moves on to the next line, so a line without a key or number is skipped
        // and does not end the search.
        if (!split_meminfo_line(line, key, value))
            return true;
        if (key == "MemTotal:") {
            total_kb = value;
            have_total = true;
        } else if (key == "MemAvailable:") {
            avail_kb = value;
            have_avail = true;
        }
        // Ends the walk once both figures are known, since the rest of the text has nothing more
        // to add.
        return !(have_total && have_avail);
    });
    if (!have_total || total_kb == 0)
        return {};
    // Free memory stands in for the missing estimate. It leaves out reclaimable cache, so used
    // memory comes out higher this way. If this line is absent too, the available figure stays 0
    // and all memory counts as used.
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
    return memory_figures(total_kb, avail_kb);
}

MemoryFigures memory_figures(uint64_t total_kb, uint64_t available_kb) {
    if (total_kb == 0)
        return {};
    MemoryFigures figures;
    figures.total_gb = static_cast<double>(total_kb) / KB_PER_GIB;
    // Capping the available figure at the total keeps the unsigned subtraction from wrapping. With
    // 16777216 kB in total and 4194304 kB available, 12.0 of 16.0 are used.
    figures.used_gb = static_cast<double>(total_kb - std::min(available_kb, total_kb)) / KB_PER_GIB;
    return figures;
}

std::vector<int> read_cpu_numbers(const std::string& root) {
    const std::string dir = kernel_files::join(root, kernel_files::CPU_DIR);
    const std::optional<std::string> present = kernel_files::read_text(dir + "/present");
    if (present) {
        std::optional<std::vector<int>> cpus = kernel_files::parse_cpu_list(*present);
        // An unparsable or empty list falls through to the directory scan.
        if (cpus && !cpus->empty())
            return std::move(*cpus);
    }
    std::vector<int> cpus;
    kernel_files::for_each_entry(dir, [&](const std::string& name, const auto&) {
        if (const std::optional<int> cpu = cpu_entry_number(name))
            cpus.push_back(*cpu);
        return true;
    });
    // Directory entries come in no fixed order. Callers rely on an ascending list, and std::unique
    // removes only neighbouring duplicates.
    std::sort(cpus.begin(), cpus.end());
    // "cpu07" beside "cpu7" is no CPU of its own.
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

int32_t count_physical_cores(const std::string& root, const std::vector<int>& cpus) {
    const std::string dir = kernel_files::join(root, kernel_files::CPU_DIR);
    // A core id is unique only within its die, book or drawer; a sibling set is unique.
    std::set<std::vector<int>> sibling_sets;
    std::set<std::pair<int32_t, int32_t>> package_cores;
    for (int cpu : cpus) {
        const std::string topology = dir + "/cpu" + std::to_string(cpu) + "/topology/";
        std::optional<std::string> siblings = kernel_files::read_text(topology + "core_cpus_list");
        // The same list under its older name, for kernels that lack core_cpus_list.
        if (!siblings)
            siblings = kernel_files::read_text(topology + "thread_siblings_list");
        std::optional<std::vector<int>> set =
            siblings ? kernel_files::parse_cpu_list(*siblings) : std::nullopt;
        if (set && !set->empty()) {
            // Every thread of a core reports the same list, so the set keeps one entry per core:
            // if CPUs 0 and 4 both report "0,4", they add a single core.
            sibling_sets.insert(std::move(*set));
            continue;
        }
        const auto pkg = kernel_files::read_small_file(topology + "physical_package_id");
        const auto core = kernel_files::read_small_file(topology + "core_id");
        // Both files must be readable for the CPU to count. An id that does not parse is taken as
        // 0, so such CPUs may merge into one pair.
        if (pkg && core)
            package_cores.emplace(kernel_files::parse_i32(*pkg).value_or(0),
                                  kernel_files::parse_i32(*core).value_or(0));
    }
    // The two ways of counting are not added together, as the same core could then be counted
    // twice; the pairs matter only when no sibling list was usable.
    return static_cast<int32_t>(!sibling_sets.empty() ? sibling_sets.size() : package_cores.size());
}

MemoryFigures read_memory(const std::string& root) {
    const std::optional<std::string> text =
        kernel_files::read_text(kernel_files::join(root, "/proc/meminfo"));
    // An unreadable file gives the default figures, both -1.0, the same result as a text without a
    // total.
    return text ? parse_meminfo(*text) : MemoryFigures{};
}

} // namespace metrics
