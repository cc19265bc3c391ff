#include "system_metrics_identity.h"

#include "kernel_files.h"
#include "system_metrics_clocks.h"

#include <algorithm>
#include <set>
#include <utility>

namespace metrics {

namespace {

// Calls visit(line) for each line without its line feed; visit returns false to stop.
template <class Visit> void for_each_line(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!visit(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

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
    key = line.substr(start, end - start);
    const std::optional<uint64_t> number = kernel_files::parse_u64(line.substr(end));
    if (!number)
        return false;
    value = *number;
    return true;
}

struct PrefixRule {
    std::string_view prefix;
    std::string_view replacement;
};

// Applied in this order, each to the name the rules before it left.
constexpr PrefixRule PREFIX_RULES[] = {
    {"Intel(R) Core(TM) ", "Intel "},
    {"Intel(R) Xeon(R) ", "Intel Xeon "},
    {"Intel(R) ", "Intel "},
    {"AMD Ryzen ", "AMD "},
    {"AMD EPYC ", "AMD "},
};

} // namespace

std::optional<std::string> parse_model_name(std::string_view cpuinfo) {
    std::optional<std::string> name;
    for_each_line(cpuinfo, [&](std::string_view line) {
        if (!line.starts_with("model name"))
            return true;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return true;
        name = std::string(line.substr(std::min(colon + 2, line.size())));
        return false;
    });
    return name;
}

std::string shorten_cpu_name(std::string name) {
    for (const PrefixRule& rule : PREFIX_RULES) {
        if (name.starts_with(rule.prefix))
            name = std::string(rule.replacement) + name.substr(rule.prefix.size());
    }
    return name;
}

bool is_cpu_entry(const std::string& name) {
    return name.size() > 3 && name.starts_with("cpu") && name[3] >= '0' && name[3] <= '9';
}

MemoryFigures parse_meminfo(std::string_view meminfo) {
    uint64_t total_kb = 0;
    uint64_t avail_kb = 0;
    bool have_total = false;
    bool have_avail = false;
    for_each_line(meminfo, [&](std::string_view line) {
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
        return !(have_total && have_avail);
    });
    if (!have_total || total_kb == 0)
        return {};
    if (!have_avail) {
        // Kernels before 3.14 report no estimate of available memory.
        for_each_line(meminfo, [&](std::string_view line) {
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
    figures.used_gb = static_cast<double>(total_kb - std::min(avail_kb, total_kb)) / KB_PER_GIB;
    return figures;
}

std::string read_cpu_name(const std::string& root) {
    const std::optional<std::string> text =
        kernel_files::read_text(kernel_files::join(root, "/proc/cpuinfo"));
    const std::optional<std::string> name = text ? parse_model_name(*text) : std::nullopt;
    return name ? shorten_cpu_name(*name) : std::string(UNKNOWN_CPU_NAME);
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
    std::set<std::pair<int32_t, int32_t>> unique_cores;
    kernel_files::for_each_entry(
        kernel_files::join(root, CPU_DIR), [&](const std::string& name, const std::string& entry) {
            if (!is_cpu_entry(name))
                return true;
            const auto pkg = kernel_files::read_small_file(entry + "/topology/physical_package_id");
            const auto core = kernel_files::read_small_file(entry + "/topology/core_id");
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
    return text ? parse_meminfo(*text) : MemoryFigures{};
}

} // namespace metrics
