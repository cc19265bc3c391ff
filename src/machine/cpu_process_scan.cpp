/*
 * Finds the processes that used one CPU the most between two passes over the proc directory. A
 * pass walks the task directory of each process, parses the stat line of each thread and sums, per
 * process, the ticks gained by threads last seen on the wanted CPU. The counters of a completed
 * pass become the baseline of the next, so the first one yields no result. That state has no lock,
 * so one object must not be scanned from two threads at once.
 */
#include "machine/cpu_process_scan.h"

#include "machine/kernel_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Fields after the name, counted from the state (field 3 of proc(5)).
constexpr int UTIME_FIELD = 14 - 3;
constexpr int STIME_FIELD = 15 - 3;
constexpr int PROCESSOR_FIELD = 39 - 3;

// A stat line is a few hundred bytes; its name at most 64.
constexpr size_t STAT_BUFFER = 1024;

// The whole name must be a positive decimal number: "self", "12a", "0" and a value too large for
// int all give nothing.
std::optional<int> parse_id(const char* name) {
    const std::string_view text(name);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// A directory listing that closes itself.
class Listing {
public:
    Listing(int parent, const char* name) : m_dir(nullptr) {
        const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // fdopendir() takes over the descriptor when it succeeds, and closedir() then closes it;
        // when it fails, the descriptor is still ours to close.
        if (fd >= 0 && !(m_dir = fdopendir(fd)))
            close(fd);
    }
    ~Listing() {
        if (m_dir)
            closedir(m_dir);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Must be true before fd() or next_id() is called, as both need a valid directory stream.
    bool is_open() const { return m_dir != nullptr; }
    int fd() const { return dirfd(m_dir); }
    // The next entry whose name is a positive number, or nothing at the end.
    std::optional<int> next_id() {
        while (const dirent* entry = readdir(m_dir)) {
            if (std::optional<int> id = parse_id(entry->d_name))
                return id;
        }
        return std::nullopt;
    }

private:
    DIR* m_dir;
};

// The thread's stat line, or nothing when it cannot be opened or read.
std::optional<std::string_view> read_stat(int task_dir, int tid, char (&buffer)[STAT_BUFFER]) {
    const std::string path = std::to_string(tid) + "/stat";
    const int fd = openat(task_dir, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ssize_t got = 0;
    do {
        // A read interrupted by a signal before it got any data is tried again.
        got = read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    close(fd);
    if (got <= 0)
        return std::nullopt;
    // The view points into the caller's buffer, so it is valid only until the next call that
    // reuses the buffer.
    return std::string_view(buffer, static_cast<size_t>(got));
}

} // namespace

double CpuProcesses::share(const CpuProcess& process) const {
    if (cpu_ticks == 0)
        return 0.0;
    // The ratio can pass 1.0, because threads and CPU are read at different moments and a thread
    // that moved counts wholly where it was last: 110 of 100 ticks gives 1.0.
    return std::min(1.0, static_cast<double>(process.ticks) / static_cast<double>(cpu_ticks));
}

CpuProcessScan::CpuProcessScan(const std::string& root)
    : m_proc_dir(kernel_files::join(root, "/proc")),
      m_stat_path(kernel_files::join(root, "/proc/stat")) {}

std::optional<TaskStat> CpuProcessScan::parse_task_stat(std::string_view text) {
    const size_t open = text.find('(');
    // Searching from the end keeps a ")" inside the name: "7 (a) b) S" gives the name "a) b".
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    TaskStat stat;
    stat.comm = std::string(text.substr(open + 1, close - open - 1));
    std::string_view rest = text.substr(close + 1);
    uint64_t utime = 0;
    uint64_t stime = 0;
    bool have_processor = false;
    // Index 0 is the state, so the values wanted sit at 11, 12 and 36; a line that ends before
    // index 36 gives nothing.
    for (int field = 0; field <= PROCESSOR_FIELD; ++field) {
        rest = kernel_files::trim_start(rest);
        size_t end = 0;
        while (end < rest.size() && !kernel_files::is_blank(rest[end]))
            ++end;
        if (end == 0)
            return std::nullopt;
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        if (field == UTIME_FIELD || field == STIME_FIELD) {
            const std::optional<uint64_t> value = kernel_files::parse_u64(token);
            if (!value)
                return std::nullopt;
            (field == UTIME_FIELD ? utime : stime) = *value;
        } else if (field == PROCESSOR_FIELD) {
            const std::optional<int32_t> value = kernel_files::parse_i32(token);
            if (!value || *value < 0 || *value > kernel_files::MAX_CPU_NUMBER)
                return std::nullopt;
            stat.processor = *value;
            have_processor = true;
        }
    }
    if (!have_processor)
        return std::nullopt;
    stat.run_ticks = utime + stime;
    return stat;
}

std::optional<CpuProcesses> CpuProcessScan::scan(int cpu, size_t count,
                                                 const std::stop_token& stop) {
    std::unordered_map<int, uint64_t> ticks_now;
    // Leaves room for 64 more threads than last time before the map has to rehash.
    ticks_now.reserve(m_last_ticks.size() + 64);
    std::vector<CpuProcess> here;
    char buffer[STAT_BUFFER];

    const int proc_fd = open(m_proc_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc_fd >= 0) {
        // Opening "." gives the listing a descriptor of its own, so proc_fd stays usable for the
        // task paths and is closed separately.
        Listing processes(proc_fd, ".");
        while (processes.is_open()) {
            const std::optional<int> pid = processes.next_id();
            if (!pid)
                break;
            // Leaving here keeps the old baseline untouched, so the next completed pass covers the
            // longer interval.
            if (stop.stop_requested()) {
                close(proc_fd);
                return std::nullopt;
            }
            const std::string task_path = std::to_string(*pid) + "/task";
            Listing tasks(proc_fd, task_path.c_str());
            // The process may have ended after its number was listed.
            if (!tasks.is_open())
                continue;
            CpuProcess process{*pid, {}, 0};
            while (const std::optional<int> tid = tasks.next_id()) {
                const std::optional<std::string_view> line = read_stat(tasks.fd(), *tid, buffer);
                const std::optional<TaskStat> stat = line ? parse_task_stat(*line) : std::nullopt;
                if (!stat)
                    continue;
                // Recorded whatever CPU the thread ran on, so that one moving to the watched CPU
                // later has a value to be measured against.
                ticks_now[*tid] = stat->run_ticks;
                // The leader's name is the process's; another thread's serves while none.
                if (*tid == *pid || process.comm.empty())
                    process.comm = stat->comm;
                // Without a baseline, the whole run time of each thread would pass for one
                // interval.
                if (stat->processor != cpu || !m_has_baseline)
                    continue;
                const auto last = m_last_ticks.find(*tid);
                // A thread new since the last pass, or a number reused meanwhile, ran all
                // its time within the interval.
                const bool known = last != m_last_ticks.end() && last->second <= stat->run_ticks;
                // A thread at 500 ticks that had 480 adds 20; one at 30 that had 900 is a reused
                // number and adds 30.
                process.ticks += stat->run_ticks - (known ? last->second : 0);
            }
            if (process.ticks > 0)
                here.push_back(std::move(process));
        }
        close(proc_fd);
    }

    // Stays empty when the file cannot be read, which leaves cpu_ticks at 0 for this pass and the
    // next.
    CPUReader::Sample stat_now;
    if (std::optional<std::string> text = kernel_files::read_text(m_stat_path))
        stat_now = CPUReader::parse_stat_text(*text);

    std::optional<CpuProcesses> result;
    if (m_has_baseline) {
        result.emplace();
        result->cpu = cpu;
        const auto index = static_cast<size_t>(cpu);
        if (cpu >= 0 && index < stat_now.size() && index < m_last_stat.size() && stat_now[index] &&
            m_last_stat[index]) {
            // A counter that ran backwards also gives 0, for which share() returns 0.0.
            result->cpu_ticks = CpuLoad::elapsed(*m_last_stat[index], *stat_now[index]).value_or(0);
        }
        // Keeps the sort's middle iterator within the vector: a count of 5 with 3 processes sorts
        // 3.
        const size_t kept = std::min(count, here.size());
        std::partial_sort(here.begin(), here.begin() + static_cast<std::ptrdiff_t>(kept),
                          here.end(), [](const CpuProcess& a, const CpuProcess& b) {
                              // Equal ticks go by process number, so ties have a fixed order.
                              return a.ticks != b.ticks ? a.ticks > b.ticks : a.pid < b.pid;
                          });
        here.resize(kept);
        result->top = std::move(here);
    }
    // Replacing the whole map also forgets the threads that have ended.
    m_last_ticks = std::move(ticks_now);
    m_last_stat = std::move(stat_now);
    m_has_baseline = true;
    return result;
}
