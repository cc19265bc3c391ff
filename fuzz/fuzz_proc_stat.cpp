// The /proc/stat parser on any text, and one sampling step on two successive files.
// The input holds the two files, separated by a line "----".
#include "fuzz_check.h"
#include "machine/cpu_reader.h"
#include "machine/kernel_files.h"
#include "scratch_dir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const ScratchDir& root() {
    static const ScratchDir dir("proc_stat");
    return dir;
}

bool is_fraction(double v) {
    return v >= 0.0 && v <= 1.0;
}

void check_sample(const CPUReader::Sample& sample) {
    fuzz_check(sample.size() <= static_cast<size_t>(kernel_files::MAX_CPU_NUMBER) + 1,
               "no CPU number beyond the kernel's limit");
    // A sample is indexed by CPU number, with empty entries for gaps. With lines for CPUs 0 and 3
    // only, it has four entries and the last one is filled.
    fuzz_check(sample.empty() || sample.back().has_value(), "the last entry is a CPU's line");
}

// The two samples may differ in length, so both bounds are tested before either entry is read.
bool reports_in_both(const CPUReader::Sample& before, const CPUReader::Sample& after, size_t cpu) {
    return cpu < before.size() && cpu < after.size() && before[cpu] && after[cpu];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The separator is six characters long, line feeds included. Without one, substr takes the
    // whole input as the first file and the second is the same text, so no counter moves between
    // the samples.
    const size_t separator = input.find("\n----\n");
    const std::string_view first = input.substr(0, separator);
    const std::string_view second =
        separator == std::string_view::npos ? first : input.substr(separator + 6);

    const CPUReader::Sample before = CPUReader::parse_stat_text(first);
    const CPUReader::Sample after = CPUReader::parse_stat_text(second);
    check_sample(before);
    check_sample(after);

    // A new reader for each input, as the history checks below count on starting from empty. Each
    // file must be written before the step that reads it.
    CPUReader reader(root().path());
    root().write("proc/stat", first);
    reader.take_first_sample();
    root().write("proc/stat", second);
    reader.sample_once();
    const auto cores = reader.get_cores();
    // The loop below indexes the last sample by the same numbers, which rests on this equality.
    fuzz_check(cores.size() == after.size(), "one entry per CPU number of the last sample");
    for (size_t cpu = 0; cpu < cores.size(); ++cpu) {
        const CoreStats& core = cores[cpu];
        fuzz_check(core.offline == !after[cpu], "a CPU without a line is offline");
        // A CPU found only in the second file is online but has nothing to compare with, so its
        // usage stays 0 and its history empty.
        if (reports_in_both(before, after, cpu))
            fuzz_check(is_fraction(core.usage) && core.history.size() == 1 &&
                           core.history.back() == core.usage,
                       "a CPU in both samples has one fraction in its history");
        else
            fuzz_check(core.usage == 0.0 && core.history.empty(),
                       "a CPU missing from either sample reports nothing");
    }
    fuzz_check(is_fraction(reader.get_total()) && reader.get_total_history().size() == 1,
               "the total is a fraction with one value in its history");
    return 0;
}
