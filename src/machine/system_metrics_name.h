#pragma once

#include <optional>
#include <string>
#include <string_view>

// The processor's name for the window's header, from /proc/cpuinfo or the device tree.
namespace metrics {

constexpr const char* UNKNOWN_CPU_NAME = "Unknown CPU";

// The value of the first "model name" line of a /proc/cpuinfo text, as the kernel wrote it.
std::optional<std::string> parse_model_name(std::string_view cpuinfo);
// The first non-empty value of a field whose key is exactly `key` ("cpu" on POWER).
std::optional<std::string> parse_cpuinfo_field(std::string_view cpuinfo, std::string_view key);
// The cores an arm64 kernel names only by "CPU implementer" and "CPU part": each kind once,
// largest first ("Cortex-X925 + Cortex-A725"). Nothing when a part is not a known one.
std::optional<std::string> parse_arm_core_names(std::string_view cpuinfo);
// The device tree's "model" file: text up to its terminating NUL.
std::optional<std::string> parse_device_tree_model(std::string_view content);

// No blanks at either end and single blanks inside: several Xeons pad their model names.
std::string collapse_white_space(std::string_view text);
// Drops the vendor's marketing prefixes so the name fits the header.
std::string shorten_cpu_name(std::string name);

// A name as a kernel wrote it, tidied and shortened for the header.
std::string tidy_cpu_name(std::string_view name);
// "model name"; else POWER's "cpu", 32-bit ARM's "Processor", arm64's core names; each
// tidied and shortened. Nothing when the text has none of them.
std::optional<std::string> parse_cpu_name(std::string_view cpuinfo);

// parse_cpu_name of /proc/cpuinfo, else the device tree's model, else UNKNOWN_CPU_NAME.
std::string read_cpu_name(const std::string& root);

} // namespace metrics
