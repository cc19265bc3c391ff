#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits of the kernel's that make a store's write fail for root too, while the object lives:
// no descriptor for the temporary file, or no room in it for the whole text.
class ScopedWriteLimit {
public:
    ScopedWriteLimit(int resource, rlim_t limit) : m_resource(resource) {
        getrlimit(resource, &m_previous);
        // Past the size limit the kernel would end the process instead of failing the write.
        m_previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_previous;
        lowered.rlim_cur = limit;
        setrlimit(resource, &lowered);
    }
    ~ScopedWriteLimit() {
        setrlimit(m_resource, &m_previous);
        std::signal(SIGXFSZ, m_previous_handler);
    }
    ScopedWriteLimit(const ScopedWriteLimit&) = delete;
    ScopedWriteLimit& operator=(const ScopedWriteLimit&) = delete;

private:
    int m_resource;
    rlimit m_previous{};
    void (*m_previous_handler)(int) = SIG_DFL;
};

struct WriteLimit {
    const char* name;
    int resource;
    rlim_t limit;
};

// Standard input, output and error stay open; nothing else may be.
inline constexpr WriteLimit WRITE_LIMITS[] = {
    {"no descriptor left", RLIMIT_NOFILE, 3},
    {"disk full for the file", RLIMIT_FSIZE, 8},
};
