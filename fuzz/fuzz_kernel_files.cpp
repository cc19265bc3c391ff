// The kernel small-file readers and the number parsing, on any file content.
#include "fuzz_check.h"
#include "machine/kernel_files.h"
#include "scratch_dir.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What the parsers promise to read like.
template <class T> std::optional<T> by_stream(std::string_view text) {
    // The stream skips leading whitespace and stops at the first character that does not fit, so "
    // 12abc" reads as 12. Text without digits and a number beyond T's range both fail the
    // extraction and give no value.
    std::istringstream in{std::string(text)};
    T value{};
    if (!(in >> value))
        return std::nullopt;
    return value;
}

// Skips the same whitespace as the stream does, so " -5" counts as negative too. Blank or empty
// text has no first character and does not.
bool starts_with_minus(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    return first != std::string_view::npos && text[first] == '-';
}

bool is_cpu_number(int cpu) {
    return cpu >= 0 && cpu <= kernel_files::MAX_CPU_NUMBER;
}

// The digits without their leading zeros, "0" for zeros only.
std::string without_leading_zeros(std::string_view digits) {
    // "007" has its first other digit at index 2 and gives "7"; "000" has none and gives "0".
    const size_t first = digits.find_first_not_of('0');
    return std::string(first == std::string_view::npos ? "0" : digits.substr(first));
}

void check_cpu_lists(std::string_view text) {
    // Only zeros are stripped from the text, so accepting "+7", " 7" or "7x" would fail the
    // comparison, as would a number that wrapped.
    if (const std::optional<int> cpu = kernel_files::parse_cpu_number(text))
        fuzz_check(is_cpu_number(*cpu) && std::to_string(*cpu) == without_leading_zeros(text),
                   "a CPU number is its digits");
    if (const std::optional<std::vector<int>> cpus = kernel_files::parse_cpu_list(text)) {
        fuzz_check(std::all_of(cpus->begin(), cpus->end(), is_cpu_number),
                   "a CPU list holds CPU numbers only");
        // With greater_equal the search stops at the first neighbours that do not rise: 1,3,3 is
        // caught as well as 3,1. An empty list passes.
        fuzz_check(std::adjacent_find(cpus->begin(), cpus->end(), std::greater_equal<>()) ==
                       cpus->end(),
                   "a CPU list ascends, each CPU once");
    }
}

void check_parsers(std::string_view text) {
    check_cpu_lists(text);
    // A stream wraps "-5" into a huge unsigned value; the parser refuses it instead.
    if (starts_with_minus(text))
        fuzz_check(!kernel_files::parse_u64(text), "an unsigned number has no minus sign");
    else
        fuzz_check(kernel_files::parse_u64(text) == by_stream<uint64_t>(text),
                   "parse_u64 reads like stream extraction");
    // The signed types need no case for the minus sign, since a stream reads "-5" as -5 for them.
    fuzz_check(kernel_files::parse_i64(text) == by_stream<int64_t>(text),
               "parse_i64 reads like stream extraction");
    fuzz_check(kernel_files::parse_i32(text) == by_stream<int32_t>(text),
               "parse_i32 reads like stream extraction");
}

// Made on the first call and shared by all inputs of the process, so each input overwrites the
// same file. The directory goes when statics are destroyed at exit.
const ScratchDir& scratch() {
    static const ScratchDir dir("kernel_files");
    return dir;
}

void check_readers(std::string_view content) {
    const std::string file = scratch().path("value");
    // Without the file the checks below would blame the readers for a failed write.
    if (!scratch().write("value", content))
        return;
    fuzz_check(kernel_files::read_text(file) == std::string(content), "read_text reads it all");
    // Without a line feed find returns npos and substr keeps the whole content; "a\nb" gives "a".
    fuzz_check(kernel_files::read_first_line(file) ==
                   std::string(content.substr(0, content.find('\n'))),
               "read_first_line stops before the first line feed");
    // The small readers see the start of the file only.
    const std::string start(content.substr(0, 128));
    fuzz_check(kernel_files::read_small_file(file) == start, "read_small_file reads the start");
    const kernel_files::OpenDir dir(scratch().path());
    fuzz_check(dir.read_small_file("value") == start, "OpenDir reads the same start");
    // The expected value comes from the first 128 bytes, not the whole content: after 128 blanks a
    // "5" is out of reach, and no number is expected.
    fuzz_check(kernel_files::read_u64_file(file) == kernel_files::parse_u64(start),
               "read_u64_file parses the start");
    fuzz_check(kernel_files::read_i64_file(file) == kernel_files::parse_i64(start),
               "read_i64_file parses the start");
    fuzz_check(kernel_files::read_i32_file(file) == kernel_files::parse_i32(start),
               "read_i32_file parses the start");
    fuzz_check(kernel_files::path_exists(file) == true, "the written file exists");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_parsers(input);
    check_readers(input);
    return 0;
}
