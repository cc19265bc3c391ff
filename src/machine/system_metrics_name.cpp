/*
 * Derives a one-line processor name from the text of /proc/cpuinfo. read_cpu_name does the file
 * reading; the other functions work on text handed to them and keep no state between calls.
 * parse_cpu_name tries its sources in turn, stops at the first that yields a name and passes that
 * through tidy_cpu_name. The device tree's model is read only when this gives nothing, and has its
 * blanks collapsed but no prefix shortened.
 */
#include "machine/system_metrics_name.h"

#include "machine/kernel_files.h"
#include "machine/system_metrics_arm_cores.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace metrics {

namespace {

constexpr const char* DEVICE_TREE_MODEL = "/sys/firmware/devicetree/base/model";

// "CPU part\t: 0xd08" as its key and its value, both without surrounding blanks.
bool split_field(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first colon splits, so a value may hold more of them: "a: b:c" gives "a" and "b:c". Both
    // results are views into the line and live no longer than its text.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    key = kernel_files::trim(line.substr(0, colon));
    value = kernel_files::trim(line.substr(colon + 1));
    return true;
}

// The general "Intel(R) " rule has to follow the Core and Xeon ones: applied first, it would turn
// "Intel(R) Core(TM) i7" into "Intel Core(TM) i7", which the Core rule no longer matches.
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
    kernel_files::for_each_line(cpuinfo, [&](std::string_view line) {
        if (!line.starts_with("model name"))
            return true;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return true;
        // Skips the colon and the one blank after it. The clamp matters for a line that ends at
        // its colon: there colon + 2 is past the end, and substr would throw.
        name = std::string(line.substr(std::min(colon + 2, line.size())));
        return false;
    });
    return name;
}

std::optional<std::string> parse_cpuinfo_field(std::string_view cpuinfo, std::string_view key) {
    std::optional<std::string> found;
    kernel_files::for_each_line(cpuinfo, [&](std::string_view line) {
        std::string_view field;
        std::string_view value;
        // Comparing the whole key keeps "cpu" from matching "cpu MHz" or "cpu family". An empty
        // value does not end the search.
        if (!split_field(line, field, value) || field != key || value.empty())
            return true;
        found = std::string(value);
        return false;
    });
    return found;
}

std::optional<std::string> parse_arm_core_names(std::string_view cpuinfo) {
    std::vector<const ArmCore*> cores;
    // Carried from line to line: a "CPU part" is looked up with the implementer read last before
    // it.
    std::optional<uint64_t> implementer;
    bool all_known = true;
    kernel_files::for_each_line(cpuinfo, [&](std::string_view line) {
        std::string_view key;
        std::string_view value;
        if (!split_field(line, key, value))
            return true;
        if (key == "CPU implementer") {
            implementer = kernel_files::parse_hex(value);
        } else if (key == "CPU part") {
            const std::optional<uint64_t> part = kernel_files::parse_hex(value);
            // Both numbers are checked before they are narrowed. Without that, 0x100000d08 would
            // be cut to 0xd08 and pass for another core.
            const ArmCore* core =
                implementer && part && *implementer <= UINT32_MAX && *part <= UINT32_MAX
                    ? find_arm_core(static_cast<uint32_t>(*implementer),
                                    static_cast<uint32_t>(*part))
                    : nullptr;
            // One unknown part voids the whole result, since a list of only the recognised cores
            // would misname the machine.
            if (!core) {
                all_known = false;
                return false;
            }
            // Revisions of one core can carry two part numbers under one name.
            const auto same_name = [&](const ArmCore* seen) {
                return std::string_view(seen->name) == core->name;
            };
            if (std::none_of(cores.begin(), cores.end(), same_name))
                cores.push_back(core);
        }
        return true;
    });
    if (!all_known || cores.empty())
        return std::nullopt;
    // Equal sizes keep the order of the CPUs.
    std::stable_sort(cores.begin(), cores.end(),
                     [](const ArmCore* a, const ArmCore* b) { return a->size > b->size; });
    std::string names;
    for (const ArmCore* core : cores) {
        if (!names.empty())
            names += " + ";
        names += core->name;
    }
    return names;
}

std::optional<std::string> parse_device_tree_model(std::string_view content) {
    // Without a NUL, find returns npos and substr takes the whole content.
    const std::string model = collapse_white_space(content.substr(0, content.find('\0')));
    if (model.empty())
        return std::nullopt;
    return model;
}

std::string collapse_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A run of blanks is only remembered here and written as one space before the next character,
    // so "Xeon(R)   Gold" becomes "Xeon(R) Gold". Trimming first means that no space can lead.
    bool blank = false;
    for (const char c : kernel_files::trim(text)) {
        if (kernel_files::is_blank(c)) {
            blank = true;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string shorten_cpu_name(std::string name) {
    for (const PrefixRule& rule : PREFIX_RULES) {
        if (name.starts_with(rule.prefix))
            name = std::string(rule.replacement) + name.substr(rule.prefix.size());
    }
    return name;
}

std::optional<std::string> parse_cpu_name(std::string_view cpuinfo) {
    std::optional<std::string> name = parse_model_name(cpuinfo);
    if (!name)
        name = parse_cpuinfo_field(cpuinfo, "cpu");
    // The capital letter counts: the numbered "processor : 0" lines of other machines do not
    // match.
    if (!name)
        name = parse_cpuinfo_field(cpuinfo, "Processor");
    if (!name)
        name = parse_arm_core_names(cpuinfo);
    if (!name)
        return std::nullopt;
    return tidy_cpu_name(*name);
}

std::string tidy_cpu_name(std::string_view name) {
    // Collapsing comes first because the prefixes hold single blanks; a padded "Intel(R)  Xeon(R)
    // " would match no Xeon rule.
    return shorten_cpu_name(collapse_white_space(name));
}

std::string read_cpu_name(const std::string& root) {
    const std::optional<std::string> cpuinfo =
        kernel_files::read_text(kernel_files::join(root, "/proc/cpuinfo"));
    std::optional<std::string> name = cpuinfo ? parse_cpu_name(*cpuinfo) : std::nullopt;
    if (!name) {
        const std::optional<std::string> model =
            kernel_files::read_text(kernel_files::join(root, DEVICE_TREE_MODEL));
        name = model ? parse_device_tree_model(*model) : std::nullopt;
    }
    return name.value_or(UNKNOWN_CPU_NAME);
}

} // namespace metrics
