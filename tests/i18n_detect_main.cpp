// Prints the language "auto" resolves to. The locale test runs this in a fresh process per
// environment, because GLib reads the language names once per process.
#include "look/i18n.h"

#include <cstdio>

int main() {
    std::printf("%s\n", I18n::detect_system_language().c_str());
    return 0;
}
