/*
 * Carries the monitor window from creation to teardown. Opening builds the GTK window with its
 * handlers and content, placing gives it a size and position, and a timer then takes a snapshot
 * from the source and has it drawn. Placing has to follow opening, since it returns at once
 * without a window. A null m_window means that no window is open, and the destroy handler restores
 * that state. Position, size and column count go to the geometry store, keyed by orientation.
 */
#include "ui/monitor/monitor_window.h"

#include "machine/sampling.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/keyboard.h"
#include "ui/main_loop.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/placement/display.h"
#include "ui/placement/placement.h"
#include "ui/placement/window_way.h"

#include <cstdio>
#include <utility>

namespace {

// No larger than the room the monitor has for the window and its frame.
void limit_size_to_monitor(GtkWidget* window) {
    GdkRectangle area{};
    GdkGeometry hints{};
    hints.min_width = layout::MIN_WINDOW_SIZE;
    hints.min_height = layout::MIN_WINDOW_SIZE;
    auto mask = GDK_HINT_MIN_SIZE;
    // Without a known area the maximum stays out of the mask, so GTK ignores its zeroed fields.
    if (display_info::usable_area(window, area)) {
        hints.max_width = area.width;
        hints.max_height = area.height;
        mask = static_cast<GdkWindowHints>(mask | GDK_HINT_MAX_SIZE);
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, mask);
}

// Shared edges count as fitting: in an area of 1920x1080 at 0,0 a window of 800x600 at 1120,480
// ends exactly at 1920,1080 and fits, while at 1121,480 it does not.
bool fits(const GdkRectangle& area, const GdkRectangle& window) {
    return window.x >= area.x && window.y >= area.y &&
           window.x + window.width <= area.x + area.width &&
           window.y + window.height <= area.y + area.height;
}

// About a title bar's height.
constexpr int CASCADE_STEP = 32;

// The first placement could not know the frame, which only comes with the mapped window;
// the window is fitted again, with its frame, once the window manager tells it.
gboolean on_first_frame(GtkWidget* widget, GdkEventProperty* event, gpointer data) {
    if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
        return FALSE;
    // Disconnected before anything is resized, so the window is fitted at most once and later
    // frame changes leave the user's own placement alone.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_frame), data);
    auto* monitor = static_cast<MonitorWindow*>(data);
    GdkRectangle area{};
    if (!display_info::usable_area(widget, area))
        return FALSE;
    // The hints from open() were worked out before the window was mapped.
    limit_size_to_monitor(widget);
    if (fits(area, display_info::frame_of(widget)))
        return FALSE;
    // This can change the column count as well as the size. The size is then corrected in place,
    // and the position has to be computed from the corrected one.
    placement::Size size = monitor->first_size(area);
    placement::real_window_size(widget, size.width, size.height, &area);
    int x = 0;
    int y = 0;
    monitor->default_position(area, size.width, size.height, x, y);
    gtk_window_resize(GTK_WINDOW(widget), size.width, size.height);
    gtk_window_move(GTK_WINDOW(widget), x, y);
    return FALSE;
}

} // namespace

MonitorWindow::MonitorWindow(const MonitorServices& services, std::vector<CpuCluster> clusters,
                             SnapshotSource source)
    : m_theme(services.theme), m_settings(services.settings), m_i18n(services.i18n),
      m_way(services.way), m_source(std::move(source)), m_geometry(&services.geometry),
      m_visibility([this] { became_visible(); }),
      m_painter(
          services.theme, m_snapshot,
          [&settings = services.settings](int index) { return group_color(settings, index); }),
      m_grid(m_painter, services.i18n, std::move(clusters), [this] {
          // Looked up at the time of the call, so m_on_gear may be set after construction.
          if (m_on_gear)
              m_on_gear();
      }) {
    // Sampled through the member, as the parameter has been moved from. Content built by open()
    // can then already show the CPU name.
    if (m_source)
        m_snapshot = m_source();
}

MonitorWindow::~MonitorWindow() {
    // Its destroy handler forgets the window, its timer and its content.
    if (m_window)
        gtk_widget_destroy(m_window);
    // Covers a window that was never opened; after an open one this is the second release, so
    // releasing has to bear repetition.
    release_content();
}

void MonitorWindow::set_layout(bool horizontal, int columns) {
    m_grid.set_layout(horizontal, columns);
}

// The window is a GtkBin and holds a single child, so earlier content must be destroyed first, as
// rebuild_content() does.
void MonitorWindow::build_content() {
    m_grid.build(m_window, m_host, m_snapshot.cpu_name);
}

// rebuild_content() destroys the old widgets before calling this, so neither step can count on
// live ones.
void MonitorWindow::release_content() {
    m_painter.forget_frame();
    m_grid.release();
}

void MonitorWindow::open(GtkApplication* application) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    // The icon of the desktop entry, for this window and any the program opens later.
    gtk_window_set_default_icon_name(VANTOREL_APP_ID);
    if (application)
        gtk_window_set_application(window, application);
    gtk_window_set_title(window, m_host.empty() ? "Vantorel" : (m_host + " — Vantorel").c_str());
    gtk_window_set_resizable(window, TRUE);
    m_way.prepare(m_window, [this] { save_geometry(); });
    set_on_all_workspaces(m_on_all_workspaces);

    limit_size_to_monitor(m_window);

    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "size-allocate", G_CALLBACK(on_size_allocate), this);
    m_painter.watch_window(m_window);
    keyboard::install_close_shortcut(m_window, m_window);
    m_visibility.watch(m_window);

    // Built first, so that the size and place of the window can take what it needs.
    build_content();
    // Only the content is shown here, not the window itself, which leaves room for place() to run
    // first.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
}

// Without a window the choice is just remembered, and open() applies it.
void MonitorWindow::set_on_all_workspaces(bool all) {
    m_on_all_workspaces = all;
    if (m_window)
        WindowWay::set_on_all_workspaces(m_window, all);
}

void MonitorWindow::place() {
    if (!m_window)
        return;
    GtkWindow* window = GTK_WINDOW(m_window);
    GdkRectangle area{};
    const bool monitor = display_info::usable_area(m_window, area);
    const WindowGeometry stored = m_geometry->load(horizontal());
    placement::Size size = !stored.valid && monitor ? first_size(area)
                                                    : placement::window_size(stored, horizontal(),
                                                                             columns(), clusters());
    // GTK uses the default size when the window is first shown, so this belongs before showing it.
    gtk_window_set_default_size(window, size.width, size.height);
    const WindowWay& way = m_way;
    if (way.kind() == WindowWay::Kind::LAYER_SHELL)
        way.resize(m_window, size.width, size.height);

    // Where the window cannot be placed by the program, only its size is set.
    if (way.can_place()) {
        int x = stored.x;
        int y = stored.y;
        if (!stored.valid && monitor) {
            placement::real_window_size(m_window, size.width, size.height, &area);
            default_position(area, size.width, size.height, x, y);
        }
        // The stored place may be on a monitor that has gone since.
        GdkRectangle home{};
        if (stored.valid && display_info::nearest_area({x, y, size.width, size.height}, home)) {
            placement::real_window_size(m_window, size.width, size.height, &home);
            display_info::clamp_into(home, size.width, size.height, x, y);
        }
        // With neither a stored place nor a known monitor, x and y mean nothing, so the window is
        // not moved.
        if (stored.valid || monitor)
            way.move(m_window, x, y);
        // Only a freshly chosen place is fitted again. GDK delivers property changes only to
        // windows that select them, hence the added event mask.
        if (!stored.valid && monitor) {
            gtk_widget_add_events(m_window, GDK_PROPERTY_CHANGE_MASK);
            g_signal_connect(m_window, "property-notify-event", G_CALLBACK(on_first_frame), this);
        }
    }
}

// Not a plain query: it may lay the cards out in another number of columns to suit the room.
placement::Size MonitorWindow::first_size(const GdkRectangle& room) {
    // Another machine's window knows no CPUs before its first answer.
    if (horizontal() || sections().empty()) {
        // Returns at once for the horizontal layout. It comes before columns() is read below, so
        // the size matches the new count.
        fit_columns_to_height(room.height);
        return placement::window_size(WindowGeometry{}, horizontal(), columns(), clusters());
    }
    const first_layout::Choice choice = choose_first_layout(room);
    return {choice.width, choice.height};
}

void MonitorWindow::default_position(const GdkRectangle& area, int width, int height, int& x,
                                     int& y) const {
    display_info::centre_in(area, width, height, x, y);
    // Right and down in either direction of text: the title bars stay readable.
    x += m_cascade * CASCADE_STEP;
    // With m_cascade at 2 the window lands 64 pixels right of and below the centred place.
    // Clamping comes last because the shift may cross the area's edge.
    y += m_cascade * CASCADE_STEP;
    display_info::clamp_into(area, width, height, x, y);
}

void MonitorWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MonitorWindow*>(data);
    // Removed first so that no tick outlives the window; the cleared id also lets
    // start_refreshing() start a new timer.
    g_clear_handle_id(&self->m_refresh_timer, g_source_remove);
    self->release_content();
    // Cleared before the callback, so methods it calls on this object find no window and return
    // early.
    self->m_window = nullptr;
    if (self->m_on_close)
        self->m_on_close();
    else
        quit_main_loop();
}

// A second call keeps the running timer. The first tick comes one full interval later, not at
// once.
void MonitorWindow::start_refreshing() {
    if (!m_refresh_timer)
        m_refresh_timer =
            g_timeout_add(static_cast<guint>(sampling::INTERVAL.count()), on_refresh, this);
}

gboolean MonitorWindow::on_refresh(gpointer data) {
    static_cast<MonitorWindow*>(data)->update();
    return G_SOURCE_CONTINUE;
}

void MonitorWindow::update() {
    if (!m_window)
        return;
    // While hidden, the source is asked only if a listener wants the sample, which goes straight
    // to it; m_snapshot keeps its old values until the window is seen again.
    if (!can_be_seen()) {
        m_refresh_skipped = true;
        // A window that cannot be seen is where its alerts matter most.
        if (m_on_sample && m_source && m_sample_wanted && m_sample_wanted())
            m_on_sample(m_source());
        return;
    }
    // Taken in place: a machine of many CPUs carries a minute of history for each.
    if (m_source)
        m_snapshot = m_source();
    // Passing m_snapshot itself lets the overload recognise its address and skip the copy. Without
    // a source the last snapshot is drawn again.
    update(m_snapshot);
    if (m_on_sample)
        m_on_sample(m_snapshot);
}

void MonitorWindow::became_visible() {
    // What was left out while hidden is caught up before the first frame is drawn.
    if (m_refresh_skipped)
        update();
}

gboolean MonitorWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<MonitorWindow*>(data);
    // While frozen, passing sizes are not stored over the remembered geometry.
    if (self->m_geometry_frozen)
        return FALSE;
    GdkRectangle geometry{};
    const bool saved = self->store_geometry(geometry, event);
    if (display_info::trace_enabled()) {
        std::fprintf(stderr, "[trace] configure(%s): %dx%d at %d,%d\n",
                     display_info::trace_orientation_name(self->horizontal()), event->width,
                     event->height, saved ? geometry.x : 0, saved ? geometry.y : 0);
    }
    // FALSE lets GTK go on to handle the event itself.
    return FALSE;
}

gboolean MonitorWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<MonitorWindow*>(data);
    // Saved even during an orientation switch's freeze: this is the last chance.
    GdkRectangle geometry{};
    self->store_geometry(geometry);
    self->m_geometry->flush();
    // FALSE lets GTK destroy the window, which leads to on_destroy(). Destroying it from code
    // sends no delete-event and so skips this save.
    return FALSE;
}

bool MonitorWindow::store_geometry(GdkRectangle& geometry,
                                   const GdkEventConfigure* configured) const {
    const WindowGeometry stored = m_geometry->load(horizontal());
    if (!m_way.geometry_to_store(m_window, stored, geometry, configured))
        return false;
    // A window that does not keep its geometry still reports it: the result is true and the
    // rectangle filled, but nothing is written.
    if (m_keeps_geometry)
        m_geometry->save(geometry.x, geometry.y, geometry.width, geometry.height, columns(),
                         horizontal());
    return true;
}

// An empty rectangle means there was no window or no geometry to store.
GdkRectangle MonitorWindow::save_geometry() const {
    GdkRectangle geometry{};
    if (!m_window || !store_geometry(geometry))
        return {};
    return geometry;
}
