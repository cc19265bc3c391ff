/*
 * Works through one D-Bus connection, which ready() opens on demand and the destructor releases;
 * picture() and windows() use it, so ready() has to succeed before either. A picture comes back as
 * raw bytes through a pipe whose write end is passed along with the call, its size and stride in
 * the answer. The window list comes back as text instead: a generated script prints marked lines,
 * which are then picked out of the compositor's log.
 */
#pragma once

// What a test asks of a KWin of its own over that KWin's session bus: a picture of the
// whole screen (its ScreenShot2 interface) and the windows it manages with their places,
// stacking layers and which one is active (a script of its own run by its Scripting
// interface, whose print() lines come in its log).

#include "headless_compositor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <chrono>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class KWinDesktop {
public:
    // One window as its printed line gives it. The place is that of the frame, and app is the
    // window's resource class.
    struct Shown {
        std::string app;
        std::string caption;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // KWin's stacking layer: a higher one is shown above.
        int layer = 0;
        bool active = false;
    };

    explicit KWinDesktop(const HeadlessCompositor& kwin) : m_kwin(kwin) {}
    ~KWinDesktop() {
        // The connection is null until ready() opens it, and g_object_unref does not accept null.
        if (m_bus)
            g_object_unref(m_bus);
    }
    // A copy would release the same connection a second time.
    KWinDesktop(const KWinDesktop&) = delete;
    KWinDesktop& operator=(const KWinDesktop&) = delete;

    // Its bus answers and KWin is on it.
    bool ready() {
        // The address is empty until the session's shell has written it, so a caller can ask again
        // until this succeeds. Once open, the connection is kept for later calls.
        if (!m_bus && !m_kwin.bus_address().empty())
            m_bus = g_dbus_connection_new_for_address_sync(
                m_kwin.bus_address().c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
        if (!m_bus)
            return false;
        // Asks the bus itself rather than KWin, so a KWin that has not registered its name yet
        // gives a plain false instead of an error.
        GVariant* owner = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.kde.KWin"), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        // Stays false when the call fails or times out.
        gboolean has = FALSE;
        if (owner) {
            g_variant_get(owner, "(b)", &has);
            g_variant_unref(owner);
        }
        return has;
    }

    // The screen in RGB, row by row; false when KWin gave none.
    bool picture(int& width, int& height, std::vector<unsigned char>& rgb) {
        int ends[2];
        if (!m_bus || pipe(ends) != 0)
            return false;
        GUnixFDList* fds = g_unix_fd_list_new();
        // The list keeps a duplicate of the descriptor. The message carries the index into this
        // list, not the descriptor's number.
        const int index = g_unix_fd_list_append(fds, ends[1], nullptr);
        // Together with the unref of the list below, this drops this process's write ends.
        // Otherwise the read loop would never see the end of the data and would wait out its whole
        // timeout.
        close(ends[1]);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
            m_bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
            "CaptureWorkspace", g_variant_new("(a{sv}h)", &options, index),
            G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, fds, nullptr, nullptr,
            nullptr);
        g_object_unref(fds);
        std::string data;
        char chunk[1 << 16];
        // KWin writes from a thread of its own after its answer; a picture it does not
        // finish is none.
        pollfd readable{ends[0], POLLIN, 0};
        // The ten seconds apply to each wait for data, not to the whole picture.
        while (reply && poll(&readable, 1, 10000) > 0) {
            const ssize_t got = read(ends[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            data.append(chunk, static_cast<size_t>(got));
        }
        close(ends[0]);
        if (!reply)
            return false;
        GVariant* results = g_variant_get_child_value(reply, 0);
        // A lookup that finds no such key leaves its zero, which the check below refuses.
        guint w = 0;
        guint h = 0;
        guint stride = 0;
        g_variant_lookup(results, "width", "u", &w);
        g_variant_lookup(results, "height", "u", &h);
        g_variant_lookup(results, "stride", "u", &stride);
        g_variant_unref(results);
        g_variant_unref(reply);
        // The stride is the bytes from one row to the next and may include padding. At 1280 x 720
        // with a stride of 5120, 3686400 bytes must have arrived. The caller's variables are
        // untouched on failure.
        if (w == 0 || h == 0 || stride < w * 4 || data.size() < static_cast<size_t>(stride) * h)
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        // 32 bits a pixel in the machine's order: blue, green, red, alpha in memory.
        rgb.resize(static_cast<size_t>(w) * h * 3);
        for (guint y = 0; y < h; ++y) {
            for (guint x = 0; x < w; ++x) {
                // Rows are read by stride but written without gaps: with w = 1280 and stride =
                // 5120, the pixel x = 2, y = 1 is read at byte 5128 and written at 3846.
                const char* pixel = data.data() + static_cast<size_t>(y) * stride + x * 4;
                unsigned char* out = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
                out[0] = static_cast<unsigned char>(pixel[2]);
                out[1] = static_cast<unsigned char>(pixel[1]);
                out[2] = static_cast<unsigned char>(pixel[0]);
            }
        }
        return true;
    }

    // The windows KWin manages now, in its stacking order, bottom first.
    std::vector<Shown> windows() {
        // The log keeps the output of earlier calls, so each call numbers its mark to tell its own
        // lines apart.
        const std::string mark = "vantorel-" + std::to_string(++m_scripts);
        const std::string file = m_kwin.runtime_dir() + "/" + mark + ".js";
        // The temporary stream closes at the end of this statement, so the script is wholly
        // written before KWin is told to load it.
        std::ofstream(file) << "var list = workspace.clientList();\n"
                               "for (var i = 0; i < list.length; ++i) {\n"
                               "    var c = list[i], g = c.frameGeometry;\n"
                               "    print('"
                            << mark
                            << " ' + [c.resourceClass, g.x, g.y, g.width, g.height, c.layer,\n"
                               "        workspace.activeClient === c ? 1 : 0].join(' ') + ' ' + "
                               "c.caption);\n"
                               "}\n"
                               "print('"
                            << mark << " end');\n";
        std::vector<Shown> shown;
        if (!call("loadScript", g_variant_new("(ss)", file.c_str(), mark.c_str())) ||
            !call("start", nullptr))
            return shown;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string log;
        // The printed lines reach the log independently of the answer to start, so the end line is
        // what shows the list is complete. After ten seconds, whatever lines have come are still
        // parsed.
        while ((log = m_kwin.log()).find(mark + " end") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        call("unloadScript", g_variant_new("(s)", mark.c_str()));
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(mark + " ");
            if (at == std::string::npos || line.find(mark + " end") != std::string::npos)
                continue;
            // Skips any logging prefix, the mark and its space. "vantorel-1 term 0 0 640 480 2 1
            // My shell" gives app term, 640 x 480 at 0, 0, layer 2, active, caption "My shell".
            std::istringstream fields(line.substr(at + mark.size() + 1));
            Shown window;
            int active = 0;
            fields >> window.app >> window.x >> window.y >> window.width >> window.height >>
                window.layer >> active;
            window.active = active != 0;
            // The caption is printed last because it may hold spaces: it takes the rest of the
            // line.
            std::getline(fields >> std::ws, window.caption);
            shown.push_back(window);
        }
        return shown;
    }

private:
    // Takes over floating arguments, as g_dbus_connection_call_sync does; null means none. The
    // reply's content is dropped, so true says only that the method answered without an error.
    bool call(const char* method, GVariant* arguments) {
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, arguments,
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

    // Held by reference, so the compositor has to outlive this object.
    const HeadlessCompositor& m_kwin;
    GDBusConnection* m_bus = nullptr;
    int m_scripts = 0;
};
