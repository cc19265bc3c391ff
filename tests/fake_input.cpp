// Input for KWin through its fake-input protocol, which it offers where permission checks are
// off. Each line on standard input holds steps, run in order, and is then appended to DONE:
//   fake_input DONE <<<"at X Y down by DX DY up key CODE wait MS"
// at: the pointer to X, Y on the screen; by: moved by DX, DY in ten steps; down, up: the left
// button; key: the evdev key CODE pressed and released; wait: a pause. One device for all the
// lines: the seat has a pointer only while a device gives it one, and clients forget theirs
// without it.

#include "wayland_tool.h"
#include <fake-input.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t LEFT_BUTTON = 0x110;
constexpr int STEPS = 10;

org_kde_kwin_fake_input* g_input = nullptr;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        g_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

// Each event delivered before the next, as a hand would give them.
void settle(wl_display* display) {
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// The line's steps; false at one it does not know.
bool run(wl_display* display, const std::vector<std::string>& words) {
    size_t i = 0;
    const auto number = [&] { return ++i < words.size() ? std::atof(words[i].c_str()) : 0.0; };
    for (; i < words.size(); ++i) {
        const std::string& step = words[i];
        if (step == "at") {
            const double x = number();
            const double y = number();
            org_kde_kwin_fake_input_pointer_motion_absolute(g_input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
        } else if (step == "by") {
            const double dx = number() / STEPS;
            const double dy = number() / STEPS;
            for (int s = 0; s < STEPS; ++s) {
                org_kde_kwin_fake_input_pointer_motion(g_input, wl_fixed_from_double(dx),
                                                       wl_fixed_from_double(dy));
                settle(display);
            }
        } else if (step == "down" || step == "up") {
            org_kde_kwin_fake_input_button(g_input, LEFT_BUTTON,
                                           step == "down" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "key") {
            const auto code = static_cast<uint32_t>(number());
            org_kde_kwin_fake_input_keyboard_key(g_input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            settle(display);
            org_kde_kwin_fake_input_keyboard_key(g_input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (step == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(number())));
        } else {
            std::fprintf(stderr, "fake_input: unknown step %s\n", step.c_str());
            return false;
        }
        settle(display);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_input DONE <STEPS\n");
        return 2;
    }
    wl_display* display = connect_listing(on_global);
    if (!display || !g_input)
        return 1;
    org_kde_kwin_fake_input_authenticate(g_input, "vantorel tests", "drives the test's desktop");
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (!run(display, words))
            return 2;
        std::ofstream(argv[1], std::ios::app) << line << "\n";
    }
    org_kde_kwin_fake_input_destroy(g_input);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
