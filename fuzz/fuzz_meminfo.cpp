// /proc/meminfo: used and total memory from any text, as parsed and as read from a file.
#include "fuzz_check.h"
#include "machine/system_metrics_identity.h"
#include "scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// One directory serves every input of the process; each run replaces the file in it.
const ScratchDir& root() {
    static const ScratchDir dir("meminfo");
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const metrics::MemoryFigures figures = metrics::parse_meminfo(text);
    // -1 marks a missing figure, and the two must be missing together: a total without a used
    // value fails here, as does a total of 0.
    fuzz_check((figures.used_gb == -1.0 && figures.total_gb == -1.0) ||
                   (figures.total_gb > 0.0 && figures.used_gb >= 0.0 &&
                    figures.used_gb <= figures.total_gb),
               "both not available, or used within a positive total");
    root().write("proc/meminfo", text);
    const metrics::MemoryFigures read = metrics::read_memory(root().path());
    // The doubles are compared exactly, without a tolerance, because the same text has to give the
    // same figures, -1 included.
    fuzz_check(read.used_gb == figures.used_gb && read.total_gb == figures.total_gb,
               "the file reads like its text");
    return 0;
}
