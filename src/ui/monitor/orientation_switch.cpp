/*
 * Carries out a layout switch as one idle callback followed by timers. run() saves the layout
 * being left, freezes the saving of geometry, rebuilds the content for the chosen layout and asks
 * for its size; where the window can be placed, a first timer then moves it to the position kept
 * in the pending move fields. The last timer ends the freeze and saves what the window has come
 * to. The timers hold a bare pointer to the switch, so their ids are kept for the destructor to
 * remove them.
 */
#include "ui/monitor/orientation_switch.h"

#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/monitor_window.h"
#include "ui/placement/display.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_way.h"

#include <cstdio>

LayoutChoice LayoutChoice::in_settings(SettingsStore& store) {
    // Both functions hold a reference to the store, which must outlive every copy of the choice.
    return {[&store] { return store.get().is_horizontal(); },
            [&store](bool horizontal) {
                store.mutable_get().orientation = Settings::orientation_name(horizontal);
                store.save();
            }};
}

OrientationSwitch::~OrientationSwitch() {
    // The queued run and both timers would call into this object; g_clear_handle_id passes over an
    // id that is zero.
    m_rebuild.cancel();
    g_clear_handle_id(&m_move_timeout, g_source_remove);
    g_clear_handle_id(&m_settle_timeout, g_source_remove);
}

void OrientationSwitch::choose(bool horizontal) {
    m_choice.store(horizontal);
    queue();
}

void OrientationSwitch::queue() {
    // The switch reads the choice when it runs, so one pending switch serves every ask.
    m_rebuild.queue();
}

void OrientationSwitch::run() {
    GtkWidget* widget = m_monitor.window();
    if (!widget)
        return;
    // Before the freeze and before set_layout(): the geometry is filed under the layout still in
    // effect, and once frozen the window's own size no longer counts as the user's.
    const GdkRectangle left = m_monitor.save_geometry();
    const bool trace = display_info::trace_enabled();
    if (trace) {
        std::fprintf(stderr, "[trace] rebuild: leave %s save %dx%d at %d,%d\n",
                     display_info::trace_orientation_name(m_monitor.horizontal()), left.width,
                     left.height, left.x, left.y);
    }
    m_monitor.freeze_geometry(true);

    const bool horizontal = m_choice.horizontal();
    const WindowGeometry stored = m_monitor.geometry_store().load(horizontal);
    // Stored columns win. Without them the horizontal layout starts from its default, while the
    // vertical one starts from the current count, which fit_columns_to_height() may still change
    // below.
    int columns = m_monitor.columns();
    if (stored.valid)
        columns = stored.num_columns;
    else if (horizontal)
        columns = layout::DEFAULT_HORIZONTAL_COLUMNS;
    m_monitor.set_layout(horizontal, columns);

    // Shown before it is sized, so that the placement can measure what it needs.
    m_monitor.rebuild_content();
    GdkRectangle area{};
    const bool monitor = display_info::usable_area(widget, area);
    if (!stored.valid && monitor)
        m_monitor.fit_columns_to_height(area.height);

    // Reads the column count from the window again, since fitting to the height may have changed
    // it.
    const placement::Size size =
        placement::window_size(stored, horizontal, m_monitor.columns(), m_monitor.clusters());
    if (!m_monitor.way().can_place()) {
        m_monitor.way().resize(widget, size.width, size.height);
    } else {
        // The position of the layout being left serves only when nothing is stored and no usable
        // area was found; with an area, centring replaces it.
        int x = stored.valid ? stored.x : left.x;
        int y = stored.valid ? stored.y : left.y;
        if (monitor) {
            // Placed by the size the window will have, not by the one asked for.
            int real_w = size.width;
            int real_h = size.height;
            placement::real_window_size(widget, real_w, real_h, &area);
            if (!stored.valid)
                display_info::centre_in(area, real_w, real_h, x, y);
            // A stored position is clamped too, as it need not lie within the area usable now.
            display_info::clamp_into(area, real_w, real_h, x, y);
        }
        if (trace) {
            std::fprintf(stderr,
                         "[trace] rebuild: enter %s stored=%d %dx%d at %d,%d -> move %d,%d\n",
                         display_info::trace_orientation_name(horizontal), stored.valid ? 1 : 0,
                         size.width, size.height, stored.x, stored.y, x, y);
        }
        m_monitor.way().resize(widget, size.width, size.height);
        m_pending_move_x = x;
        m_pending_move_y = y;
        // The window manager may place the resized window itself; the move comes after that.
        g_clear_handle_id(&m_move_timeout, g_source_remove);
        m_move_timeout = g_timeout_add(120, on_move_timeout, this);
    }

    m_monitor.fit_card_titles(size.width);
    m_monitor.update();
    // A second switch inside the freeze extends it: one settle, after the last switch.
    g_clear_handle_id(&m_settle_timeout, g_source_remove);
    // Longer than the 120 ms of the move, so the move still falls within the freeze and its
    // position is not saved as the user's before the end.
    m_settle_timeout = g_timeout_add(450, on_settle_timeout, this);
}

gboolean OrientationSwitch::on_move_timeout(gpointer data) {
    auto* self = static_cast<OrientationSwitch*>(data);
    // Returning G_SOURCE_REMOVE destroys the source, so its id is forgotten first; otherwise
    // pending() would stay true and a later clear would remove a source that is gone.
    self->m_move_timeout = 0;
    if (GtkWidget* window = self->m_monitor.window())
        self->m_monitor.way().move(window, self->m_pending_move_x, self->m_pending_move_y);
    return G_SOURCE_REMOVE;
}

gboolean OrientationSwitch::on_settle_timeout(gpointer data) {
    auto* self = static_cast<OrientationSwitch*>(data);
    self->m_settle_timeout = 0;
    MonitorWindow& monitor = self->m_monitor;
    // The freeze ends before the save, which would otherwise fall back on the stored geometry, and
    // it ends even when the window is gone.
    monitor.freeze_geometry(false);
    if (!monitor.window())
        return G_SOURCE_REMOVE;
    const GdkRectangle settled = monitor.save_geometry();
    if (display_info::trace_enabled()) {
        std::fprintf(stderr, "[trace] settled(%s): %dx%d at %d,%d\n",
                     display_info::trace_orientation_name(monitor.horizontal()), settled.width,
                     settled.height, settled.x, settled.y);
    }
    return G_SOURCE_REMOVE;
}
