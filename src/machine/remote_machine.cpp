#include "machine/remote_machine.h"

#include "machine/pcp_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace remote_machine {

namespace {

// Where the module cannot be had: watched, it fails at once with the reason.
class Unavailable final : public MachineSource {
public:
    Unavailable(std::string host, std::string why)
        : m_host(std::move(host)), m_why(std::move(why)) {}
    void start() override {}
    void stop() override {}
    Snapshot snapshot() const override { return {}; }
    std::vector<CpuCluster> clusters() const override { return {}; }
    std::optional<std::string> local_root() const override { return std::nullopt; }
    std::string host_name() const override { return m_host; }
    std::string failure() const override { return m_why; }

private:
    std::string m_host;
    std::string m_why;
};

// The program's own directory. A build tree keeps the module beside the program, an
// installation in its module directory relative to the program's.
std::string program_directory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

struct Loaded {
    Factory factory = nullptr;
    std::string error;
};

// Loaded once and kept: the machines it made run threads of its code until they end.
const Loaded& load() {
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        const std::string program = program_directory();
        if (program.empty()) {
            loaded.error = "the program's own file is unknown";
            return;
        }
        for (const std::string& dir : {program, program + "/" + VANTOREL_MODULE_DIR}) {
            const std::string file = dir + "/" + MODULE_NAME;
            if (access(file.c_str(), F_OK) != 0)
                continue;
            void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* why = dlerror();
                error = why ? why : file;
                continue;
            }
            loaded.factory = reinterpret_cast<Factory>(dlsym(module, FACTORY_NAME));
            if (loaded.factory)
                return;
            error = file + ": no " + FACTORY_NAME;
        }
        loaded.error = error.empty() ? std::string(MODULE_NAME) + " not found" : error;
    });
    return loaded;
}

} // namespace

std::unique_ptr<MachineSource> open(const std::string& host_string,
                                    const std::optional<std::string>& password) {
    const Loaded& loaded = load();
    if (!loaded.factory)
        return std::make_unique<Unavailable>(pcp_host::shown_name(host_string), loaded.error);
    return std::unique_ptr<MachineSource>(
        loaded.factory(host_string.c_str(), password ? password->c_str() : nullptr));
}

} // namespace remote_machine
