#include "machine/cpu_reader.h"

#include "machine/kernel_files.h"

#include <algorithm>
#include <charconv>

namespace {

// Reads the next unsigned decimal token; false when the column is missing or no number.
bool next_counter(std::string_view& rest, uint64_t& value) {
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

// Offline CPUs have no line, so their entries say so and lose their history.
void mark_reporting(std::vector<CoreStats>& cores, const CPUReader::Sample& sample) {
    cores.resize(sample.size());
    for (size_t cpu = 0; cpu < sample.size(); ++cpu) {
        if (!sample[cpu]) {
            cores[cpu] = CoreStats{};
            cores[cpu].offline = true;
        } else {
            cores[cpu].offline = false;
        }
    }
}

void push_capped(std::deque<double>& history, double value) {
    history.push_back(value);
    while (history.size() > static_cast<size_t>(CPUReader::HISTORY_SIZE))
        history.pop_front();
}

} // namespace

CPUReader::CPUReader(std::string root) : m_stat_path(kernel_files::join(root, "/proc/stat")) {}

CPUReader::~CPUReader() {
    stop();
}

void CPUReader::start() {
    m_sampler.start([this] { take_first_sample(); }, [this] { sample_once(); }, SAMPLE_INTERVAL);
}

void CPUReader::stop() {
    m_sampler.stop();
}

std::vector<CoreStats> CPUReader::get_cores(std::vector<TimeSplit>* splits) const {
    std::lock_guard lock(m_mutex);
    if (splits)
        *splits = m_splits;
    return m_cores;
}

double CPUReader::get_total() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::deque<double> CPUReader::get_total_history() const {
    std::lock_guard lock(m_mutex);
    return m_total_history;
}

int CPUReader::core_count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_cores.begin(), m_cores.end(),
                                          [](const CoreStats& c) { return !c.offline; }));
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
            if (sample.size() <= index)
                sample.resize(index + 1);
            if (!sample[index])
                sample[index] = parse_counters(line.substr(name_end));
        }
        return true;
    });
    return sample;
}

CPUReader::Sample CPUReader::parse_proc_stat() const {
    auto text = kernel_files::read_text(m_stat_path);
    return text ? parse_stat_text(*text) : Sample{};
}

namespace {

constexpr uint64_t CPUReader::RawStat::*const COUNTERS[] = {
    &CPUReader::RawStat::user,    &CPUReader::RawStat::nice,   &CPUReader::RawStat::system,
    &CPUReader::RawStat::idle,    &CPUReader::RawStat::iowait, &CPUReader::RawStat::irq,
    &CPUReader::RawStat::softirq, &CPUReader::RawStat::steal};

// The ticks between the two lines; 0 when any counter ran backwards.
uint64_t interval_ticks(const CPUReader::RawStat& prev, const CPUReader::RawStat& curr) {
    uint64_t dt = 0;
    for (const auto field : COUNTERS) {
        if (curr.*field < prev.*field)
            return 0;
        dt += curr.*field - prev.*field;
    }
    return dt;
}

} // namespace

uint64_t CPUReader::total_ticks(const RawStat& stat) {
    uint64_t sum = 0;
    for (const auto field : COUNTERS)
        sum += stat.*field;
    return sum;
}

TimeSplit CPUReader::calc_split(const RawStat& prev, const RawStat& curr) {
    const uint64_t dt = interval_ticks(prev, curr);
    if (dt == 0)
        return {};
    const auto part = [&](uint64_t from, uint64_t to) {
        return static_cast<double>(to - from) / static_cast<double>(dt);
    };
    return {part(prev.user, curr.user),
            part(prev.nice, curr.nice),
            part(prev.system, curr.system),
            part(prev.iowait, curr.iowait),
            part(prev.irq + prev.softirq, curr.irq + curr.softirq),
            part(prev.steal, curr.steal)};
}

double CPUReader::calc_usage(const RawStat& prev, const RawStat& curr) {
    const uint64_t dt = interval_ticks(prev, curr);
    if (dt == 0)
        return 0.0;
    const uint64_t idle = (curr.idle - prev.idle) + (curr.iowait - prev.iowait);
    return std::min(1.0, static_cast<double>(dt - idle) / static_cast<double>(dt));
}

void CPUReader::take_first_sample() {
    m_prev_stats = parse_proc_stat();
    std::lock_guard lock(m_mutex);
    mark_reporting(m_cores, m_prev_stats);
}

void CPUReader::sample_once() {
    Sample current = parse_proc_stat();

    std::lock_guard lock(m_mutex);
    mark_reporting(m_cores, current);
    m_splits.assign(current.size(), TimeSplit{});
    double sum = 0.0;
    size_t compared = 0;
    // Only lines of the same CPU number are compared; a CPU back online starts afresh.
    const size_t n = std::min(current.size(), m_prev_stats.size());
    for (size_t cpu = 0; cpu < n; ++cpu) {
        if (!current[cpu] || !m_prev_stats[cpu])
            continue;
        const double u = calc_usage(*m_prev_stats[cpu], *current[cpu]);
        m_cores[cpu].usage = u;
        m_splits[cpu] = calc_split(*m_prev_stats[cpu], *current[cpu]);
        push_capped(m_cores[cpu].history, u);
        sum += u;
        ++compared;
    }
    m_total = compared > 0 ? sum / static_cast<double>(compared) : 0.0;
    push_capped(m_total_history, m_total);
    m_prev_stats = std::move(current);
}
