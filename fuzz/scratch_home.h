#pragma once

#include "scratch_dir.h"

#include <cstdlib>
#include <string>
#include <string_view>

// A scratch directory as HOME, so both stores' files land in memory and never touch the
// user's own. Set up on first use, before any store works out its path.
class ScratchHome {
public:
    explicit ScratchHome(const std::string& kind) : m_dir(kind) {
        setenv("HOME", m_dir.path().c_str(), 1);
        unsetenv("SNAP_USER_COMMON");
    }

    // Writes one of the files of the configuration directory.
    void write_config(std::string_view name, std::string_view content) const {
        m_dir.write(".config/Vantorel/" + std::string(name), content);
    }

private:
    ScratchDir m_dir;
};
