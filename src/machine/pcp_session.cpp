#include "machine/pcp_session.h"

#include "machine/kernel_files.h"
#include "machine/pcp_host.h"

#include <pcp/pmapi.h>

#include <netdb.h>

#include <algorithm>
#include <utility>

namespace {

enum class Role {
    USER,
    NICE,
    SYSTEM,
    IDLE,
    IOWAIT,
    IRQ,
    SOFTIRQ,
    STEAL,
    CLOCK,
    MAX_CLOCK,
    MODEL_NAME,
    PHYSMEM,
    AVAILABLE,
    THROTTLE,
    TEMPERATURE,
    CORE_TEMPERATURE,
    ENERGY,
};

struct Wanted {
    const char* name;
    Role role;
};

// What a stock pmcd with its Linux agent serves.
constexpr Wanted WANTED[] = {
    {"kernel.percpu.cpu.user", Role::USER},
    {"kernel.percpu.cpu.nice", Role::NICE},
    {"kernel.percpu.cpu.sys", Role::SYSTEM},
    {"kernel.percpu.cpu.idle", Role::IDLE},
    {"kernel.percpu.cpu.wait.total", Role::IOWAIT},
    {"kernel.percpu.cpu.irq.hard", Role::IRQ},
    {"kernel.percpu.cpu.irq.soft", Role::SOFTIRQ},
    {"kernel.percpu.cpu.steal", Role::STEAL},
    {"hinv.cpu.clock", Role::CLOCK},
    {"hinv.cpu.frequency_scaling.max", Role::MAX_CLOCK},
    {"hinv.cpu.model_name", Role::MODEL_NAME},
    {"mem.physmem", Role::PHYSMEM},
    {"mem.util.available", Role::AVAILABLE},
    {"hinv.cpu.thermal_throttle.core.count", Role::THROTTLE},
};

// The agents that a host may run besides: its sensors and its energy counters.
constexpr const char* SENSORS_SUBTREE = "lmsensors";
constexpr const char* ENERGY_METRIC = "denki.rapl.raw";
// The energy counters of the processor packages, as denki names their instances.
constexpr std::string_view PACKAGE_PREFIX = "package";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// How well a sensor's name says it is the processor package's temperature, lower better;
// nothing for fans, voltages and other sensors.
std::optional<int> sensor_rank(std::string_view name) {
    // Names in one row rank equally, and rows are tried from the top: a name with both "k10temp"
    // and "tctl" gets 1, not 2. The empty string only fills a row and has to be skipped, since
    // find() reports it in every name.
    constexpr std::string_view PREFERRED[][2] = {
        {"package", ""}, {"tctl", "tdie"}, {"coretemp", "k10temp"}, {"cpu", "temp"}};
    for (size_t rank = 0; rank < std::size(PREFERRED); ++rank)
        for (std::string_view part : PREFERRED[rank])
            if (!part.empty() && contains(name, part))
                return static_cast<int>(rank);
    return std::nullopt;
}

// libpcp hands on the SASL library's codes below its own end-of-range mark: a login that
// failed, which trying again would only repeat (and count against the account).
constexpr int SASL_CODES = 100;

bool refused(int status) {
    const bool login_failed = status < PM_ERR_NYI && status > PM_ERR_NYI - SASL_CODES;
    return login_failed || status == PM_ERR_PERMISSION || status == PM_ERR_NEEDCLIENTCERT ||
           status == -EPERM || status == -EACCES;
}

// At the first contact: what answered is no pmcd, or libpcp could not read the host string
// (it has said why on standard error, once).
bool not_pmcd(int status) {
    return status == PM_ERR_IPC || status == PM_ERR_GENERIC || status == -EINVAL;
}

PcpSession::Status status_of(int status) {
    if (refused(status))
        return PcpSession::Status::REFUSED;
    return PcpSession::Status::WAITING;
}

std::string error_text(int status) {
    char text[PM_MAXERRMSGLEN];
    // The text lies in the local buffer, so it is copied into the returned string before the
    // buffer goes out of scope.
    return pmErrStr_r(status, text, sizeof text);
}

// Stores a value by CPU number and fills gaps with `none`: CPU 2 put into an empty vector gives
// {none, none, value}. The CPU number must not be negative, as it is cast to size_t.
template <typename T> void put(std::vector<T>& values, int cpu, T value, T none) {
    if (values.size() <= static_cast<size_t>(cpu))
        values.resize(static_cast<size_t>(cpu) + 1, none);
    values[static_cast<size_t>(cpu)] = value;
}

// Picks the counter field that a role fills. The null result for all other roles is how fetch()
// tells CPU time counters from the rest.
uint64_t CpuLoad::Counters::*counter_of(Role role) {
    switch (role) {
    case Role::USER:
        return &CpuLoad::Counters::user;
    case Role::NICE:
        return &CpuLoad::Counters::nice;
    case Role::SYSTEM:
        return &CpuLoad::Counters::system;
    case Role::IDLE:
        return &CpuLoad::Counters::idle;
    case Role::IOWAIT:
        return &CpuLoad::Counters::iowait;
    case Role::IRQ:
        return &CpuLoad::Counters::irq;
    case Role::SOFTIRQ:
        return &CpuLoad::Counters::softirq;
    case Role::STEAL:
        return &CpuLoad::Counters::steal;
    default:
        return nullptr;
    }
}

} // namespace

struct PcpSession::Metric {
    Role role;
    pmID id = PM_ID_NULL;
    pmDesc desc{};
    int rank = 0;               // among sensors
    metrics::CoreSensor core{}; // which core or die, for a core's temperature
};

PcpSession::PcpSession(std::string host_string) : m_host_string(std::move(host_string)) {}

PcpSession::~PcpSession() {
    if (m_context >= 0)
        pmDestroyContext(m_context);
}

PcpSession::Status PcpSession::connect(std::string& message) {
    if (m_context < 0)
        return open_context(message);
    if (!m_broken)
        return Status::CONNECTED;
    const int status = pmReconnectContext(m_context);
    if (status < 0) {
        message = error_text(status);
        return status_of(status);
    }
    m_broken = false;
    m_instance_names.clear();
    return Status::CONNECTED;
}

PcpSession::Status PcpSession::open_context(std::string& message) {
    // libpcp says "no route to host" for a name that does not exist too; only the
    // resolver tells a typing error from a host that is down.
    const std::string name = pcp_host::name_to_resolve(m_host_string);
    if (!name.empty()) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int resolved = getaddrinfo(name.c_str(), nullptr, &hints, &found);
        if (found)
            freeaddrinfo(found);
        if (resolved == EAI_NONAME || resolved == EAI_FAIL) {
            message = gai_strerror(resolved);
            return Status::UNKNOWN_HOST;
        }
        if (resolved != 0) {
            message = gai_strerror(resolved);
            return Status::WAITING;
        }
    }
    const int context = pmNewContext(PM_CONTEXT_HOST, m_host_string.c_str());
    if (context < 0) {
        message = error_text(context);
        return not_pmcd(context) ? Status::NOT_PMCD : status_of(context);
    }
    m_context = context;
    m_broken = false;
    // With some mechanisms (plain) pmcd refuses the login only at the first request.
    const int looked_up = look_up_metrics();
    if (refused(looked_up)) {
        message = error_text(looked_up);
        return Status::REFUSED;
    }
    return Status::CONNECTED;
}

int PcpSession::look_up_metrics() {
    m_metrics.clear();
    int failed = 0;
    const auto add = [this, &failed](const char* name, Role role, int rank) {
        pmID id = PM_ID_NULL;
        pmDesc desc{};
        // One at a time: a name the host does not serve must not hide the others.
        const int status = pmLookupName(1, &name, &id);
        if (status < 0 && failed == 0)
            failed = status;
        if (status < 0 || id == PM_ID_NULL || pmLookupDesc(id, &desc) < 0)
            return;
        m_metrics.push_back(Metric{role, id, desc, rank});
    };
    for (const Wanted& wanted : WANTED)
        add(wanted.name, wanted.role, 0);
    add(ENERGY_METRIC, Role::ENERGY, 0);

    // The best-named of the sensors only: one fetch value serves as the temperature.
    std::vector<std::string> sensors;
    pmTraversePMNS_r(
        SENSORS_SUBTREE,
        [](const char* name, void* found) {
            static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        },
        &sensors);
    std::optional<std::pair<int, std::string>> best;
    for (const std::string& sensor : sensors) {
        const std::optional<int> rank = sensor_rank(sensor);
        if (rank && (!best || *rank < best->first))
            best = std::make_pair(*rank, sensor);
    }
    if (best)
        add(best->second.c_str(), Role::TEMPERATURE, best->first);
    // The host tells no core ids, so of the sensors of single cores or dies only a processor's
    // one die's can be placed. Only that one is fetched: the agent runs its sensors program
    // again for each metric of a fetch.
    std::vector<std::pair<std::string, metrics::CoreSensor>> dies;
    for (const std::string& sensor : sensors) {
        const std::optional<metrics::CoreSensor> core = metrics::sensor_of_lmsensors_metric(sensor);
        if (core && core->kind == metrics::CoreSensor::Kind::DIE)
            dies.emplace_back(sensor, *core);
    }
    const size_t before = m_metrics.size();
    if (dies.size() == 1)
        add(dies.front().first.c_str(), Role::CORE_TEMPERATURE, 0);
    if (m_metrics.size() > before)
        m_metrics.back().core = dies.front().second;
    return failed;
}

// A failed lookup is cached as an empty name and not repeated until a reconnect. The returned
// reference survives later insertions, as std::map does not move its elements, but not the clear()
// in connect().
const std::string& PcpSession::name_of(unsigned int indom, int instance) {
    const auto key = std::make_pair(indom, instance);
    auto known = m_instance_names.find(key);
    if (known == m_instance_names.end()) {
        char* name = nullptr;
        std::string found;
        if (pmNameInDom(indom, instance, &name) >= 0 && name)
            found = name;
        // pmNameInDom allocates the name with malloc and leaves it to the caller; freeing null
        // does nothing.
        free(name);
        known = m_instance_names.emplace(key, std::move(found)).first;
    }
    return known->second;
}

// Turns an instance name into a CPU number: "cpu12" gives 12. A name without the "cpu" prefix or a
// readable number gives -1, which fetch() skips.
int PcpSession::cpu_of(unsigned int indom, int instance) {
    const std::string_view name = name_of(indom, instance);
    const std::optional<int> cpu =
        name.starts_with("cpu") ? kernel_files::parse_cpu_number(name.substr(3)) : std::nullopt;
    return cpu.value_or(-1);
}

bool PcpSession::fetch(PcpReadings& readings) {
    readings = PcpReadings{};
    if (m_context < 0 || m_broken || m_metrics.empty())
        return false;
    std::vector<pmID> ids;
    for (const Metric& metric : m_metrics)
        ids.push_back(metric.id);
    pmResult* result = nullptr;
    const int status = pmFetch(static_cast<int>(ids.size()), ids.data(), &result);
    if (status < 0) {
        m_broken = true;
        return false;
    }

    std::vector<int> seen;

    for (int i = 0; i < result->numpmid && static_cast<size_t>(i) < m_metrics.size(); ++i) {
        const Metric& metric = m_metrics[static_cast<size_t>(i)];
        const pmValueSet* set = result->vset[i];
        for (int v = 0; v < set->numval; ++v) {
            const pmValue& value = set->vlist[v];
            const bool per_cpu =
                metric.desc.indom != PM_INDOM_NULL && metric.role <= Role::THROTTLE;
            const int cpu = per_cpu ? cpu_of(metric.desc.indom, value.inst) : -1;
            if (per_cpu && cpu < 0)
                continue;
            if (per_cpu)
                seen.push_back(cpu);
            pmAtomValue atom{};
            const int type = metric.role == Role::MODEL_NAME ? PM_TYPE_STRING
                             : metric.role == Role::CLOCK || metric.role == Role::MAX_CLOCK ||
                                     metric.role == Role::TEMPERATURE ||
                                     metric.role == Role::CORE_TEMPERATURE
                                 ? PM_TYPE_DOUBLE
                                 : PM_TYPE_U64;
            if (pmExtractValue(set->valfmt, &value, metric.desc.type, &atom, type) < 0)
                continue;
            if (uint64_t CpuLoad::Counters::*counter = counter_of(metric.role)) {
                if (readings.counters.size() <= static_cast<size_t>(cpu))
                    readings.counters.resize(static_cast<size_t>(cpu) + 1);
                auto& slot = readings.counters[static_cast<size_t>(cpu)];
                if (!slot)
                    slot = CpuLoad::Counters{};
                slot.value().*counter = atom.ull;
                continue;
            }
            switch (metric.role) {
            case Role::CLOCK:
                // The agent reads 0 where the kernel names no clock.
                if (atom.d > 0)
                    put(readings.clocks_mhz, cpu, atom.d, -1.0);
                break;
            case Role::MAX_CLOCK:
                put(readings.max_mhz, cpu, atom.d, 0.0);
                break;
            case Role::THROTTLE:
                put(readings.throttle_counts, cpu, static_cast<int64_t>(atom.ull), int64_t{-1});
                break;
            case Role::MODEL_NAME:
                // The first CPU's, as the kernel's first "model name" line.
                if (readings.model_name.empty() || v == 0)
                    readings.model_name = atom.cp ? atom.cp : "";
                free(atom.cp);
                break;
            case Role::PHYSMEM:
                readings.physmem_kb = atom.ull;
                break;
            case Role::AVAILABLE:
                readings.available_kb = atom.ull;
                break;
            case Role::TEMPERATURE:
                readings.temperature_c = std::max(readings.temperature_c, atom.d);
                break;
            case Role::CORE_TEMPERATURE: {
                metrics::CoreSensor sensor = metric.core;
                sensor.celsius = atom.d;
                readings.core_sensors.push_back(sensor);
                break;
            }
            case Role::ENERGY:
                if (name_of(metric.desc.indom, value.inst).starts_with(PACKAGE_PREFIX))
                    readings.energy_uj = readings.energy_uj.value_or(0) + atom.ull;
                break;
            default:
                break;
            }
        }
    }
    pmFreeResult(result);

    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    readings.cpus = std::move(seen);
    return true;
}
