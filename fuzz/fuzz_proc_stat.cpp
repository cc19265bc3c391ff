// The /proc/stat parser on any text, and one sampling step on two successive files.
// The input holds the two files, separated by a line "----".
#include "cpu_reader.h"
#include "fuzz_check.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t separator = input.find("\n----\n");
    const std::string_view first = input.substr(0, separator);
    const std::string_view second =
        separator == std::string_view::npos ? first : input.substr(separator + 6);

    const auto before = CPUReader::parse_stat_text(first);
    const auto after = CPUReader::parse_stat_text(second);
    const size_t common = std::min(before.size(), after.size());
    for (size_t i = 0; i < common; ++i)
        fuzz_check(is_fraction(CPUReader::calc_usage(before[i], after[i])),
                   "a busy fraction lies in 0..1");

    CPUReader reader(root().path());
    root().write("proc/stat", first);
    reader.take_first_sample();
    root().write("proc/stat", second);
    reader.sample_once();
    const auto cores = reader.get_cores();
    fuzz_check(cores.size() == common, "one entry per CPU of both samples");
    for (const CoreStats& core : cores)
        fuzz_check(is_fraction(core.usage) && core.history.size() == 1 &&
                       core.history.back() == core.usage,
                   "each CPU has one fraction in its history");
    fuzz_check(is_fraction(reader.get_total()) && reader.get_total_history().size() == 1,
               "the total is a fraction with one value in its history");
    return 0;
}
