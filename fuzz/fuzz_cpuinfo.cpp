// /proc/cpuinfo: the processor name from any text, as parsed and as read from a file.
#include "fuzz_check.h"
#include "scratch_dir.h"
#include "system_metrics_identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

const ScratchDir& root() {
    static const ScratchDir dir("cpuinfo");
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> model = metrics::parse_model_name(text);
    if (model)
        fuzz_check(model->find('\n') == std::string::npos, "a name is one line");
    root().write("proc/cpuinfo", text);
    const std::string name = metrics::read_cpu_name(root().path());
    fuzz_check(name == (model ? metrics::shorten_cpu_name(*model) : metrics::UNKNOWN_CPU_NAME),
               "the file reads like its text");
    return 0;
}
