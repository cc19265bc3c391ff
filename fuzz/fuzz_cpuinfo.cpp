// /proc/cpuinfo: the processor name from any text (model name, POWER's cpu, 32-bit ARM's
// Processor, arm64's core names), and the device tree's model from the same bytes.
#include "fuzz_check.h"
#include "machine/kernel_files.h"
#include "machine/system_metrics_name.h"
#include "scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

const ScratchDir& root() {
    static const ScratchDir dir("cpuinfo");
    return dir;
}

// What the header shows: single spaces between words, none at either end.
bool is_tidy(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        if (kernel_files::is_blank(name[i]) &&
            (name[i] != ' ' || i == 0 || i + 1 == name.size() || name[i + 1] == ' '))
            return false;
    }
    return true;
}

bool names_each_core_once(const std::string& names) {
    std::set<std::string> seen;
    for (size_t start = 0;;) {
        const size_t plus = names.find(" + ", start);
        if (!seen.insert(names.substr(start, plus - start)).second)
            return false;
        if (plus == std::string::npos)
            return true;
        start = plus + 3;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> name = metrics::parse_cpu_name(text);
    if (name)
        fuzz_check(is_tidy(*name), "a name has single blanks inside and none at its ends");
    if (const std::optional<std::string> cores = metrics::parse_arm_core_names(text))
        fuzz_check(!cores->empty() && names_each_core_once(*cores), "each kind of core once");
    if (const std::optional<std::string> model = metrics::parse_device_tree_model(text))
        fuzz_check(is_tidy(*model) && model->find('\0') == std::string::npos,
                   "a device tree model is tidy and ends at its NUL");

    root().write("proc/cpuinfo", text);
    fuzz_check(metrics::read_cpu_name(root().path()) == name.value_or(metrics::UNKNOWN_CPU_NAME),
               "the file reads like its text");
    return 0;
}
