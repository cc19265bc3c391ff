/*
 * Gathers the whole-machine figures in two stages. The constructor finds out which sources exist,
 * stores the fixed values in m_detected and takes the first energy and throttle readings as
 * baselines. Each pass then copies m_detected, fills in the changing values without a lock, and
 * swaps the finished record into m_figures under m_mutex, where the getters copy from. The
 * baselines and held files have no lock of their own, so two passes must not run at the same time.
 */
#include "machine/system_metrics.h"

#include "machine/kernel_files.h"
#include "machine/system_metrics_clocks.h"
#include "machine/system_metrics_identity.h"
#include "machine/system_metrics_name.h"
#include "machine/system_metrics_sensors.h"

#include <algorithm>
#include <utility>

namespace {

// A lookup that gives no answer counts as a missing path, so detection leaves that source out.
bool exists_or_false(const std::string& path) {
    return kernel_files::path_exists(path).value_or(false);
}

// Any CPU, not only CPU 0: the first CPUs can be offline and without their files.
bool some_cpu_has(const std::string& root, const std::vector<int>& cpus, const char* tail) {
    return std::any_of(cpus.begin(), cpus.end(), [&](int cpu) {
        return exists_or_false(metrics::cpu_file(root, cpu, tail));
    });
}

} // namespace

// The order matters: both core counts, the maximum clocks and the sensor detection work from
// m_cpu_numbers. The copy into m_figures comes last, so that getters called before the first pass
// already find the detected values.
SystemMetrics::SystemMetrics(std::string root) : m_root(std::move(root)) {
    m_detected.cpu_name = read_cpu_name();
    m_cpu_numbers = metrics::read_cpu_numbers(m_root);
    m_detected.logical_count = read_core_count();
    m_detected.physical_count = read_physical_core_count();
    m_detected.max_frequencies = read_max_frequencies(m_detected.logical_count);
    detect_sensors();
    read_memory(m_detected.mem_used_gb, m_detected.mem_total_gb);
    m_figures = m_detected;
}

// The worker's pass uses this object's members, so it has to end before they are destroyed.
SystemMetrics::~SystemMetrics() {
    stop();
}

// The first pass needs no special form, because detection has already set the baselines it
// compares with.
void SystemMetrics::start() {
    const SamplerThread::Pass pass = [this] { sample_once(); };
    m_sampler.start(pass, pass, PASS_INTERVAL);
}

void SystemMetrics::stop() {
    m_sampler.stop();
}

void SystemMetrics::sample_once() {
    // Starting from m_detected rather than from the last record keeps the fixed fields and lets no
    // reading of an earlier pass linger: one that fails now shows as not available.
    MachineFigures next = m_detected;
    next.temperature = read_temperature();
    next.power = read_power();
    next.frequencies = read_frequencies();
    read_memory(next.mem_used_gb, next.mem_total_gb);

    // The comparison has to come before the new counts replace the old ones. A counter going from
    // 5 to 7 lists its CPU in this pass; if it still reads 7 in the next, the CPU drops out again.
    std::vector<int64_t> counts = read_throttle_counts();
    next.throttled_cpus = metrics::throttled_cpus(m_prev_throttle_counts, counts);
    next.thermal_throttling = metrics::thermal_throttling(
        m_has_throttle_counter, next.throttled_cpus, next.temperature, next.temp_limit);
    m_prev_throttle_counts = std::move(counts);

    metrics::CoreTemperatures cores = metrics::core_temperatures(
        metrics::read_core_sensors(m_core_sensors), m_cpu_places, m_cpu_numbers);
    next.core_temperatures = std::move(cores.by_cpu);
    next.core_temperatures_by_die = cores.by_die;

    // Locked only for the handover, so a slow file read never holds up a getter.
    std::lock_guard lock(m_mutex);
    m_figures = std::move(next);
}

// One lock covers the whole copy, so its fields belong together, whereas two calls of the single
// getters can fall on either side of a pass.
MachineFigures SystemMetrics::figures() const {
    std::lock_guard lock(m_mutex);
    return m_figures;
}

double SystemMetrics::get_temperature() const {
    std::lock_guard lock(m_mutex);
    return m_figures.temperature;
}

double SystemMetrics::get_power() const {
    std::lock_guard lock(m_mutex);
    return m_figures.power;
}

std::vector<double> SystemMetrics::get_frequencies() const {
    std::lock_guard lock(m_mutex);
    return m_figures.frequencies;
}

// The fixed figures need no lock: no pass writes them.
std::vector<double> SystemMetrics::get_max_frequencies() const {
    return m_detected.max_frequencies;
}

std::string SystemMetrics::get_cpu_name() const {
    return m_detected.cpu_name;
}

std::vector<int> SystemMetrics::get_cpu_numbers() const {
    return m_cpu_numbers;
}

int32_t SystemMetrics::get_core_count() const {
    return m_detected.logical_count;
}

int32_t SystemMetrics::get_physical_core_count() const {
    return m_detected.physical_count;
}

double SystemMetrics::get_memory_used_gb() const {
    std::lock_guard lock(m_mutex);
    return m_figures.mem_used_gb;
}

double SystemMetrics::get_memory_total_gb() const {
    std::lock_guard lock(m_mutex);
    return m_figures.mem_total_gb;
}

bool SystemMetrics::is_thermal_throttling() const {
    std::lock_guard lock(m_mutex);
    return m_figures.thermal_throttling;
}

std::vector<int> SystemMetrics::get_throttled_cpus() const {
    std::lock_guard lock(m_mutex);
    return m_figures.throttled_cpus;
}

double SystemMetrics::get_temp_limit() const {
    return m_detected.temp_limit;
}

// Later steps build on earlier ones: the limit is looked up for the temperature file found first,
// and the throttle baseline needs both the flag and the held files.
void SystemMetrics::detect_sensors() {
    m_temp_path = metrics::find_temp_file(m_root);
    m_has_temp = !m_temp_path.empty();

    const std::string rapl = kernel_files::join(m_root, metrics::RAPL_ENERGY_PATH);
    if (exists_or_false(rapl)) {
        // Often readable by root only; the flag stays set and every pass reports -1.0.
        m_rapl_path = rapl;
        m_has_rapl = true;
        m_prev_energy = kernel_files::read_u64_file(rapl).value_or(0);
        m_prev_energy_time = std::chrono::steady_clock::now();
    }

    m_has_cpufreq = some_cpu_has(m_root, m_cpu_numbers, metrics::CUR_FREQ_TAIL);
    m_has_throttle_counter = some_cpu_has(m_root, m_cpu_numbers, metrics::THROTTLE_TAIL);
    if (m_has_cpufreq)
        m_cur_freq_files = metrics::held_cpu_files(m_root, m_cpu_numbers, metrics::CUR_FREQ_TAIL);
    if (m_has_throttle_counter)
        m_throttle_files = metrics::held_cpu_files(m_root, m_cpu_numbers, metrics::THROTTLE_TAIL);
    // Taken now so that events counted before this object existed are not reported as new by the
    // first pass.
    m_prev_throttle_counts = read_throttle_counts();
    m_core_sensors = metrics::find_core_sensors(m_root);
    if (!m_core_sensors.empty())
        m_cpu_places = metrics::read_cpu_places(m_root, m_cpu_numbers);
    detect_temp_limit();
}

void SystemMetrics::detect_temp_limit() {
    m_detected.temp_limit = metrics::find_temp_limit(m_root, m_temp_path);
}

double SystemMetrics::read_temperature() const {
    return m_has_temp ? metrics::read_temperature_c(m_temp_path) : -1.0;
}

// Gives the average since the last successful reading, not the power at this moment.
double SystemMetrics::read_power() {
    if (!m_has_rapl)
        return -1.0;
    const std::optional<uint64_t> curr = kernel_files::read_u64_file(m_rapl_path);
    // A failed read leaves energy and time untouched together, so the next good one averages over
    // the longer gap.
    if (!curr)
        return -1.0;
    const auto now = std::chrono::steady_clock::now();
    const double power = metrics::power_between(m_prev_energy, m_prev_energy_time, *curr, now);
    // The baseline moves also after a wrap, so the next pass reports normally again.
    m_prev_energy = *curr;
    m_prev_energy_time = now;
    return power;
}

std::vector<double> SystemMetrics::read_frequencies() {
    return m_has_cpufreq ? metrics::read_current_clocks(m_cur_freq_files, m_cpu_numbers)
                         : std::vector<double>{};
}

// The count only decides whether to read at all. The list's length follows the highest CPU number:
// CPUs 0, 2 and 5 make a count of 3 but a list of 6 entries.
std::vector<double> SystemMetrics::read_max_frequencies(int core_count) {
    if (core_count <= 0)
        return {};
    return metrics::read_max_clocks(m_root, m_cpu_numbers);
}

// Without counters the list is empty, and throttled_cpus() then has nothing to compare and names
// no CPU.
std::vector<int64_t> SystemMetrics::read_throttle_counts() {
    if (!m_has_throttle_counter)
        return {};
    return metrics::read_throttle_counts(m_throttle_files, m_cpu_numbers);
}

std::string SystemMetrics::read_cpu_name() {
    return metrics::read_cpu_name(m_root);
}

int32_t SystemMetrics::read_core_count() {
    return static_cast<int32_t>(m_cpu_numbers.size());
}

int32_t SystemMetrics::read_physical_core_count() {
    return metrics::count_physical_cores(m_root, m_cpu_numbers);
}

void SystemMetrics::read_memory(double& used_gb, double& total_gb) const {
    used_gb = -1.0;
    total_gb = -1.0;
    const metrics::MemoryFigures figures = metrics::read_memory(m_root);
    used_gb = figures.used_gb;
    total_gb = figures.total_gb;
}
