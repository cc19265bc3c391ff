#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// The connections open to `port` on this machine, as the kernel lists them: only the test's
// own clients reach a private pmcd, so these are the connections its sources hold.
inline int connections_to(int port) {
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // 01: established.
            if (state == "01" && remote.ends_with(wanted))
                ++count;
        }
    }
    return count;
}
