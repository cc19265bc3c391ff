/*
 * Feeds a CpuLoad from the kernel's stat file and hands out its results. The sampler thread gets
 * two callbacks, one for the baseline and one for each later step. Both read the whole file and
 * parse it into a sample indexed by CPU number. The getters only forward to the CpuLoad, which
 * does the locking.
 */
#include "machine/cpu_reader.h"

#include "machine/kernel_files.h"

#include <algorithm>
#include <charconv>

namespace {

// Reads the next unsigned decimal token; false when the column is missing or no number.
bool next_counter(std::string_view& rest, uint64_t& value) {
    // from_chars() skips no leading blanks itself.
    rest = kernel_files::trim_start(rest);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data())
        return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
}

// The counters after the line's name; a missing or bad column leaves it and the rest 0.
CPUReader::RawStat parse_counters(std::string_view rest) {
    CPUReader::RawStat stat;
    // Listed in the order of the line's columns, which are assigned by position alone.
    uint64_t* counters[] = {&stat.user,   &stat.nice, &stat.system,  &stat.idle,
                            &stat.iowait, &stat.irq,  &stat.softirq, &stat.steal};
    for (uint64_t* counter : counters) {
        uint64_t value = 0;
        if (!next_counter(rest, value))
            break;
        *counter = value;
    }
    return stat;
}

} // namespace

CPUReader::CPUReader(std::string root) : m_stat_path(kernel_files::join(root, "/proc/stat")) {}

CPUReader::~CPUReader() {
    // The callbacks capture this object, so sampling has to end before its members are destroyed.
    stop();
}

void CPUReader::start() {
    m_sampler.start([this] { take_first_sample(); }, [this] { sample_once(); }, SAMPLE_INTERVAL);
}

void CPUReader::stop() {
    m_sampler.stop();
}

std::vector<CoreStats> CPUReader::get_cores() const {
    return m_load.cores();
}

double CPUReader::get_total() const {
    return m_load.total();
}

std::deque<double> CPUReader::get_total_history() const {
    return m_load.total_history();
}

int CPUReader::core_count() const {
    return m_load.online_count();
}

CPUReader::Sample CPUReader::parse_stat_text(std::string_view text) {
    Sample sample;
    kernel_files::for_each_line(text, [&](std::string_view line) {
        size_t name_end = 0;
        while (name_end < line.size() && !kernel_files::is_blank(line[name_end]))
            ++name_end;
        // "cpuN" only: the aggregate "cpu" line and the other lines have no number.
        const std::optional<int> cpu =
            line.starts_with("cpu") ? kernel_files::parse_cpu_number(line.substr(3, name_end - 3))
                                    : std::nullopt;
        if (cpu) {
            const auto index = static_cast<size_t>(*cpu);
            // Lines for cpu0 and cpu3 alone give four entries, with 1 and 2 left empty.
            if (sample.size() <= index)
                sample.resize(index + 1);
            // The first line for a number wins; a repeated one is ignored.
            if (!sample[index])
                sample[index] = parse_counters(line.substr(name_end));
        }
        return true;
    });
    return sample;
}

CPUReader::Sample CPUReader::parse_proc_stat() const {
    auto text = kernel_files::read_text(m_stat_path);
    // An unreadable file gives an empty sample, which empties the core list; in a later step the
    // total also drops to 0.0.
    return text ? parse_stat_text(*text) : Sample{};
}

void CPUReader::take_first_sample() {
    m_load.first(parse_proc_stat());
}

void CPUReader::sample_once() {
    m_load.next(parse_proc_stat());
}
