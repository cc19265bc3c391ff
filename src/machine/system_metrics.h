#pragma once

#include "machine/core_temperatures.h"
#include "machine/kernel_files.h"
#include "machine/machine_figures.h"
#include "machine/sampler_thread.h"
#include "machine/system_metrics_clocks.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Whole-machine figures beside the per-CPU load: processor name, core counts,
// package temperature and its limit, package power, clocks, memory and a
// thermal-throttling flag, and the temperatures of single cores. Detection runs in the
// constructor; after start() a worker thread reads the changing values every two seconds
// and publishes them as one record under m_mutex. Getters hand out copies; -1.0, an empty
// list, 0 or "Unknown CPU" mark a value that is not available.
class SystemMetrics {
public:
    // Time between two passes; stop() ends the wait at once.
    static constexpr std::chrono::milliseconds PASS_INTERVAL{2000};
    static constexpr double THROTTLE_MARGIN_C = metrics::THROTTLE_MARGIN_C;

    // root: directory that holds proc/ and sys/ ("/" on a real machine).
    explicit SystemMetrics(std::string root = "/");
    ~SystemMetrics();
    SystemMetrics(const SystemMetrics&) = delete;
    SystemMetrics& operator=(const SystemMetrics&) = delete;

    void start();
    void stop();

    // One pass of the worker: read and publish all changing values. The worker
    // calls it every two seconds; call it directly only while no worker runs.
    void sample_once();

    // The last pass's record whole (before the first, what detection found).
    MachineFigures figures() const;
    double get_temperature() const;
    double get_power() const;
    std::vector<double> get_frequencies() const;
    std::vector<double> get_max_frequencies() const;
    std::string get_cpu_name() const;
    // The kernel's numbers of the logical CPUs, ascending; the per-CPU lists above are
    // indexed by these numbers. Fixed after construction.
    std::vector<int> get_cpu_numbers() const;
    int32_t get_core_count() const;
    int32_t get_physical_core_count() const;
    double get_memory_used_gb() const;
    double get_memory_total_gb() const;
    bool is_thermal_throttling() const;
    // The CPUs whose throttle counters moved in the last pass, by kernel number.
    std::vector<int> get_throttled_cpus() const;
    // The directory it reads proc/ and sys/ under.
    const std::string& root() const { return m_root; }
    double get_temp_limit() const;

private:
    void detect_sensors();
    void detect_temp_limit();
    double read_temperature() const;
    double read_power();
    std::vector<double> read_frequencies();
    std::vector<double> read_max_frequencies(int core_count);
    std::vector<int64_t> read_throttle_counts();
    std::string read_cpu_name();
    int32_t read_core_count();
    int32_t read_physical_core_count();
    void read_memory(double& used_gb, double& total_gb) const;

    const std::string m_root;
    // What detection found, fixed afterwards: the fields that no pass changes, and the
    // first memory figures.
    MachineFigures m_detected;
    mutable std::mutex m_mutex;
    MachineFigures m_figures; // guarded by m_mutex
    std::vector<int> m_cpu_numbers;
    std::string m_temp_path;
    std::string m_rapl_path;
    bool m_has_temp = false;
    bool m_has_rapl = false;
    bool m_has_cpufreq = false;
    bool m_has_throttle_counter = false;
    std::vector<int64_t> m_prev_throttle_counts; // per CPU, as read by the previous pass
    // Held open by the worker between passes (and by detection before it exists).
    kernel_files::HeldFiles m_cur_freq_files;
    kernel_files::HeldFiles m_throttle_files;
    std::vector<metrics::CoreSensorFile> m_core_sensors;
    std::vector<metrics::CpuPlace> m_cpu_places;
    uint64_t m_prev_energy = 0;
    std::chrono::steady_clock::time_point m_prev_energy_time{};
    SamplerThread m_sampler;
};
