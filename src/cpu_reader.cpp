/*
 * Samples the kernel's per-CPU time counters once a second on a thread of its own and turns the
 * differences into loads between 0 and 1. The counters only ever grow, so each sample is compared
 * with the one before, kept in m_prev_stats. Results are published under m_mutex, and the getters
 * return copies, so callers on other threads hold no reference into data being changed.
 */
#include "cpu_reader.h"

#include "kernel_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

namespace {

// The digit test leaves out the summary line, where a blank follows "cpu".
bool is_per_cpu_line(std::string_view line) {
    return line.size() > 3 && line.starts_with("cpu") && line[3] >= '0' && line[3] <= '9';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the next unsigned decimal token; false when the column is missing or no number.
bool next_counter(std::string_view& rest, uint64_t& value) {
    size_t start = 0;
    while (start < rest.size() && is_blank(rest[start]))
        ++start;
    rest.remove_prefix(start);
    // from_chars skips no blanks itself, hence the loop above; a number too big for 64 bits counts
    // as an error as well.
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data())
        return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
}

CPUReader::RawStat parse_cpu_line(std::string_view line) {
    CPUReader::RawStat stat;
    size_t name_end = 0;
    while (name_end < line.size() && !is_blank(line[name_end]))
        ++name_end;
    std::string_view rest = line.substr(name_end);
    uint64_t* counters[] = {&stat.user,   &stat.nice, &stat.system,  &stat.idle,
                            &stat.iowait, &stat.irq,  &stat.softirq, &stat.steal};
    // Stops at the first missing column, leaving the later fields as RawStat sets them. Guest
    // time, in the columns after steal, is not read, since the kernel already counts it in user
    // and nice.
    for (uint64_t* counter : counters) {
        uint64_t value = 0;
        if (!next_counter(rest, value))
            break;
        *counter = value;
    }
    return stat;
}

void push_capped(std::deque<double>& history, double value) {
    history.push_back(value);
    while (history.size() > static_cast<size_t>(CPUReader::HISTORY_SIZE))
        history.pop_front();
}

void sleep_one_second() {
    timespec remaining{1, 0};
    // A signal cuts the sleep short; nanosleep then stores the time left, and the loop sleeps just
    // that.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace

CPUReader::CPUReader(std::string root) : m_stat_path(kernel_files::join(root, "/proc/stat")) {}

CPUReader::~CPUReader() {
    stop();
}

void CPUReader::start() {
    // Set before the thread exists, or read_loop could find it false and end at once. A thread
    // still joinable must be stopped before another start, since assigning over it terminates the
    // program.
    m_running.exchange(true);
    m_thread = std::thread(&CPUReader::read_loop, this);
}

void CPUReader::stop() {
    m_running.exchange(false);
    // The loop checks the flag only around its sleep, so this can block for about a second. The
    // joinable test lets the destructor call stop again after an explicit one.
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<CoreStats> CPUReader::get_cores() const {
    std::lock_guard lock(m_mutex);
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
    return static_cast<int>(m_cores.size());
}

std::vector<CPUReader::RawStat> CPUReader::parse_stat_text(std::string_view text) {
    std::vector<RawStat> stats;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (is_per_cpu_line(line))
            stats.push_back(parse_cpu_line(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return stats;
}

std::vector<CPUReader::RawStat> CPUReader::parse_proc_stat() const {
    auto text = kernel_files::read_text(m_stat_path);
    return text ? parse_stat_text(*text) : std::vector<RawStat>{};
}

double CPUReader::calc_usage(const RawStat& prev, const RawStat& curr) {
    auto total = [](const RawStat& s) {
        return s.user + s.nice + s.system + s.idle + s.iowait + s.irq + s.softirq + s.steal;
    };
    auto idle = [](const RawStat& s) { return s.idle + s.iowait; };
    const uint64_t dt = total(curr) - total(prev);
    if (dt == 0)
        return 0.0;
    // With user going from 100 to 130 and idle from 300 to 370, dt is 100 and busy 30, giving 0.3.
    // Should iowait drop so that idle falls by 5, the unsigned arithmetic yields dt + 5, and the
    // cap below holds the result at 1.0.
    const uint64_t busy = dt - (idle(curr) - idle(prev));
    return std::min(1.0, static_cast<double>(busy) / static_cast<double>(dt));
}

void CPUReader::take_first_sample() {
    m_prev_stats = parse_proc_stat();
    std::lock_guard lock(m_mutex);
    // Gives core_count its value before the first interval has passed; the loads follow with the
    // second sample.
    m_cores.resize(m_prev_stats.size());
}

void CPUReader::sample_once() {
    std::vector<RawStat> current = parse_proc_stat();
    // The number of CPUs can change between samples, and an unreadable file yields none. Going by
    // the shorter list keeps both indexes in range; with n at 0 the total is recorded as 0.0.
    const size_t n = std::min(current.size(), m_prev_stats.size());

    std::lock_guard lock(m_mutex);
    m_cores.resize(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double u = calc_usage(m_prev_stats[i], current[i]);
        m_cores[i].usage = u;
        push_capped(m_cores[i].history, u);
        sum += u;
    }
    m_total = n > 0 ? sum / static_cast<double>(n) : 0.0;
    push_capped(m_total_history, m_total);
    m_prev_stats = std::move(current);
}

void CPUReader::read_loop() {
    take_first_sample();
    while (m_running.load()) {
        sleep_one_second();
        // Checked again after the sleep, so that a stop during it takes no further sample.
        if (!m_running.load())
            break;
        sample_once();
    }
}
