#pragma once

#include <glib.h>

#include <functional>
#include <utility>

// Runs a function once at the next idle moment of the main loop. While it is pending, a
// second request adds nothing: the function reads the latest state when it runs. Whatever
// is pending goes with the owner.
class OneShotIdle {
public:
    explicit OneShotIdle(std::function<void()> run) : m_run(std::move(run)) {}
    ~OneShotIdle() { cancel(); }
    OneShotIdle(const OneShotIdle&) = delete;
    OneShotIdle& operator=(const OneShotIdle&) = delete;

    void queue() {
        if (!m_id)
            m_id = g_idle_add(on_idle, this);
    }
    void cancel() { g_clear_handle_id(&m_id, g_source_remove); }
    bool pending() const { return m_id != 0; }
    // The main loop's id of the pending source, 0 when none.
    guint id() const { return m_id; }

private:
    static gboolean on_idle(gpointer data) {
        auto* self = static_cast<OneShotIdle*>(data);
        self->m_id = 0;
        self->m_run();
        return G_SOURCE_REMOVE;
    }

    std::function<void()> m_run;
    guint m_id = 0;
};
