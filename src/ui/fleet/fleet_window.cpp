/*
 * Shows a list of hosts as rows drawn by hand in one GTK window. open() builds the widgets, starts
 * the sources and a refresh timer; from then on update() turns the snapshot of every source into a
 * fleet_row::Row, show_row() compares it with the one kept in the RowView, and on_draw_row()
 * paints from that kept Row alone. A click or Enter goes back out through the open handler with
 * the host string. All ways of closing end in on_destroy(), which stops the timer and forgets the
 * widgets, so m_window doubles as the sign that the window exists.
 */
#include "ui/fleet/fleet_window.h"

#include "look/active_theme.h"
#include "look/i18n.h"
#include "machine/sampling.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "ui/accessible.h"
#include "ui/keyboard.h"
#include "ui/monitor/readout_format.h"
#include "ui/placement/display.h"
#include "ui/placement/window_way.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int PAD = 6;
constexpr int TEXT_WIDTH = 150;
constexpr int CHART_WIDTH = 120;
constexpr int DEFAULT_WIDTH = 560;
// Of the monitor's height, the most a fleet window takes before its rows scroll.
constexpr double MOST_OF_HEIGHT = 0.8;
// The opacity of an unanswered host's row.
constexpr double DIMMED = 0.45;

Rgb colour_of(const std::string& hex) {
    Rgb colour;
    hex_to_rgb(hex, colour);
    return colour;
}

void set_source(cairo_t* cr, const Rgb& colour) {
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}

// A text of the row at x, y, at most `width` wide; `bold` for the host's name.
void draw_text(cairo_t* cr, GtkWidget* area, const std::string& text, int x, int y, int width,
               bool bold, bool rtl) {
    if (text.empty())
        return;
    PangoLayout* layout = gtk_widget_create_pango_layout(area, text.c_str());
    // Pango counts in units of 1/PANGO_SCALE pixel. Without a width there would be nothing to cut
    // the text to or align it in.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    if (bold) {
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes over the attribute and the layout takes its own reference to the list, so
        // only the list is released here.
        pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    // The layout hangs down from this point, its top left corner, and is painted in the source
    // colour the caller has set.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The chart of the total's last minute, newest at the end the text runs toward.
void draw_chart(cairo_t* cr, const std::deque<double>& history, const GdkRectangle& box,
                const Rgb& background, const Rgb& line, bool rtl) {
    set_source(cr, background);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
    // One sample makes no line, so the box stays an empty background.
    if (history.size() < 2)
        return;
    // Sixty samples have 59 steps between them: in a box 120 wide a step is about 2.03 pixels. A
    // shorter history keeps this step and leaves the older side empty.
    const double step = static_cast<double>(box.width) / 59.0;
    const size_t first = history.size() > 60 ? history.size() - 60 : 0;
    const size_t count = history.size() - first;
    // Places a sample by its distance from the newest one. The newest, i = count - 1, has distance
    // 0 and lies on the right edge, or on the left edge in a right-to-left layout.
    auto x_of = [&](size_t i) {
        const double from_end = static_cast<double>(count - 1 - i) * step;
        return rtl ? box.x + from_end : box.x + box.width - from_end;
    };
    // Cairo's y grows downward, hence the 1.0 - v: a load of 0.25 in a box 48 high lies 36 below
    // its top. The clamp keeps a value outside 0 to 1 within the box.
    auto y_of = [&](double v) { return box.y + box.height * (1.0 - std::clamp(v, 0.0, 1.0)); };
    // The path starts and ends on the base line, so that closing it gives an area to fill under
    // the curve.
    cairo_move_to(cr, x_of(0), box.y + box.height);
    for (size_t i = 0; i < count; ++i)
        cairo_line_to(cr, x_of(i), y_of(history[first + i]));
    cairo_line_to(cr, x_of(count - 1), box.y + box.height);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, line.r, line.g, line.b, 0.35);
    // The path is kept for the stroke that follows; a plain fill would clear it.
    cairo_fill_preserve(cr);
    set_source(cr, line);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// Turns a left-to-right position into its mirror image for right-to-left layouts: in a row 560
// wide, a text at 6 that is 150 wide moves to 560 - 6 - 150 = 404.
int mirrored(int x, int width, int area_width, bool rtl) {
    return rtl ? area_width - x - width : x;
}

} // namespace

// Lists of unequal length are cut to the shorter one. m_rows gets its size here and keeps it,
// which matters because build_row() hands the addresses of its elements to signal handlers.
FleetWindow::FleetWindow(const FleetServices& services, std::vector<std::string> host_strings,
                         std::vector<std::shared_ptr<MachineSource>> sources)
    : m_theme(services.theme), m_settings(services.settings), m_i18n(services.i18n),
      m_way(services.way), m_store(services.geometry), m_visibility([this] { update(); }) {
    const size_t count = std::min(host_strings.size(), sources.size());
    m_rows.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_rows[i].host_string = std::move(host_strings[i]);
        m_rows[i].source = std::move(sources[i]);
    }
}

FleetWindow::~FleetWindow() {
    // Dropped before closing, since on_destroy() would otherwise call the handler on an object
    // that is being destroyed.
    m_on_close = {};
    close();
}

// The same for a row of any width: 6 + 150 + 6 + 120 + 6 = 288. It is the left-to-right position;
// on_draw_row() mirrors the cells afterwards.
int FleetWindow::strip_x(int) {
    return PAD + TEXT_WIDTH + PAD + CHART_WIDTH + PAD;
}

// At the default width this is 560 - 288 - 6 = 266. A row narrower than 294 gives 0, not a
// negative width.
int FleetWindow::strip_width(int width) {
    return std::max(0, width - strip_x(width) - PAD);
}

// Numbers the cells row by row and centres the block in the row's height. With 8 columns and 4
// rows in a strip 266 wide and a row 56 high, the pitch is min(12, 48 / 4, 266 / 8) = 12 and the
// top (56 - 48) / 2 = 4; CPU 10 is then in column 2 of row 1, at x + 24 and 16, 11 pixels square.
GdkRectangle FleetWindow::cell_rect(const fleet_row::Shape& shape, int cpu, int x, int width,
                                    int row_height) {
    // The divisions below need both counts above zero; a shape without cells gives an empty
    // rectangle.
    if (shape.columns <= 0 || shape.rows <= 0)
        return {};
    // The pitch includes a gap of one pixel, so the floor of 2 leaves a cell at least one pixel.
    const int pitch =
        std::max(2, std::min({MAX_CELL_PITCH, STRIP_HEIGHT / shape.rows, width / shape.columns}));
    const int top = (row_height - shape.rows * pitch) / 2;
    return {x + (cpu % shape.columns) * pitch, top + (cpu / shape.columns) * pitch, pitch - 1,
            pitch - 1};
}

// Before open() the choice is only remembered; open() calls this again with it once there is a
// window.
void FleetWindow::set_on_all_workspaces(bool all) {
    m_on_all_workspaces = all;
    if (m_window)
        WindowWay::set_on_all_workspaces(m_window, all);
}

void FleetWindow::open(GtkApplication* application) {
    if (m_window)
        return;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    if (application)
        gtk_window_set_application(window, application);
    // Sets just the title at this point: the rows have no widgets yet, so the call returns before
    // it refreshes them.
    retranslate();
    m_way.prepare(m_window, [this] { save_geometry(); });
    set_on_all_workspaces(m_on_all_workspaces);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    // Saves while the window still exists and can be asked for its place, then has the store
    // flushed. FALSE lets GTK go on to destroy the window.
    g_signal_connect(m_window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                         auto* fleet = static_cast<FleetWindow*>(self);
                         fleet->save_geometry();
                         fleet->m_store.flush();
                         return FALSE;
                     }),
                     this);
    keyboard::install_close_shortcut(m_window, m_window);
    m_visibility.watch(m_window);
    // Three lines of text, at the desktop's text size.
    PangoLayout* probe = gtk_widget_create_pango_layout(m_window, "Hg");
    // Measured before the rows are built, because build_row() requests m_row_height for each of
    // them.
    pango_layout_get_pixel_size(probe, nullptr, &m_line_height);
    g_object_unref(probe);
    m_row_height = std::max(ROW_HEIGHT, 3 * m_line_height + 2 * 2);

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    // No scrolling sideways: a row is drawn to whatever width it gets, so only the height can be
    // too much.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
    for (RowView& view : m_rows)
        gtk_box_pack_start(GTK_BOX(list), build_row(view), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_container_add(GTK_CONTAINER(m_window), scrolled);
    update();

    GdkRectangle area{};
    const bool monitor = display_info::usable_area(m_window, area);
    const WindowGeometry stored = m_store.load(false);
    int width = DEFAULT_WIDTH;
    // The added 1 is the spacing of the list box. Ten rows 58 high ask for 590; on a monitor with
    // 700 usable they are held to 560 and scroll.
    int height = static_cast<int>(m_rows.size()) * (m_row_height + 1);
    if (monitor)
        height = std::min(height, static_cast<int>(area.height * MOST_OF_HEIGHT));
    if (stored.valid) {
        width = stored.width;
        height = m_other_hosts ? height : stored.height;
    }
    gtk_window_set_default_size(window, width, height);
    const WindowWay& way = m_way;
    if (way.kind() == WindowWay::Kind::LAYER_SHELL)
        way.resize(m_window, width, height);
    if (way.can_place()) {
        // Without a stored place the window is centred on its monitor. A stored one is moved into
        // the nearest area found, so that a place on a monitor that is gone does not leave the
        // window out of sight. With neither a stored place nor a monitor nothing is moved.
        int x = stored.x;
        int y = stored.y;
        GdkRectangle home{};
        if (!stored.valid && monitor)
            display_info::centre_in(area, width, height, x, y);
        else if (stored.valid && display_info::nearest_area({x, y, width, height}, home))
            display_info::clamp_into(home, width, height, x, y);
        if (stored.valid || monitor)
            way.move(m_window, x, y);
    }
    gtk_widget_show_all(m_window);
    for (RowView& view : m_rows)
        view.source->start();
    // The timer holds a bare pointer to this object. on_destroy() removes it, and the destructor
    // closes an open window, so it does not run on after the object.
    m_refresh_timer =
        g_timeout_add(static_cast<guint>(sampling::INTERVAL.count()), on_refresh, this);
}

// Splits the row in two: the box takes the focus and the keys and speaks to assistive
// technologies, the area inside it is drawn on and clicked. Handlers get the RowView as their data
// and find the window under the "fleet" key.
GtkWidget* FleetWindow::build_row(RowView& view) {
    view.box = accessible::box_new(GTK_ORIENTATION_HORIZONTAL, 0, ATK_ROLE_LIST_ITEM);
    gtk_widget_set_can_focus(view.box, TRUE);
    view.area = gtk_drawing_area_new();
    gtk_widget_set_size_request(view.area, -1, m_row_height);
    gtk_widget_set_hexpand(view.area, TRUE);
    // A drawing area is sent no button events unless it asks for them.
    gtk_widget_add_events(view.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    accessible::hide(view.area);
    gtk_box_pack_start(GTK_BOX(view.box), view.area, TRUE, TRUE, 0);
    g_object_set_data(G_OBJECT(view.area), "fleet", this);
    g_object_set_data(G_OBJECT(view.box), "fleet", this);
    g_signal_connect(view.area, "draw", G_CALLBACK(on_draw_row), &view);
    g_signal_connect(view.area, "button-release-event", G_CALLBACK(on_row_button), &view);
    g_signal_connect(view.box, "key-press-event", G_CALLBACK(on_row_key), &view);
    // The focus is drawn on the row.
    for (const char* signal : {"focus-in-event", "focus-out-event"})
        g_signal_connect(view.box, signal, G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer area) {
                             // The focus belongs to the box but its outline is painted by the
                             // area, so the area has to be redrawn.
                             gtk_widget_queue_draw(GTK_WIDGET(area));
                             return FALSE;
                         }),
                         view.area);
    return view.box;
}

// Destroys the window directly, without a delete-event, so the saving and flushing tied to that
// event do not run here. on_destroy() does the clearing up.
void FleetWindow::close() {
    if (m_window)
        gtk_widget_destroy(m_window);
}

// Reached from the timer, from m_visibility, from open() and from retranslate().
void FleetWindow::update() {
    if (m_window && !m_visibility.can_be_seen())
        return;
    for (RowView& view : m_rows)
        show_row(view, fleet_row::make(view.source->host_name(), view.source->snapshot(),
                                       view.source->failure(), m_i18n));
}

// Compares whole rows first, history included, so a host with nothing new costs no redraw; then it
// sets just those properties whose text changed.
void FleetWindow::show_row(RowView& view, fleet_row::Row row) {
    if (row == view.row)
        return;
    if (row.tooltip != view.row.tooltip)
        gtk_widget_set_tooltip_text(view.area, row.tooltip.empty() ? nullptr : row.tooltip.c_str());
    if (row.accessible_name != view.row.accessible_name)
        accessible::set_name(view.box, row.accessible_name);
    if (row.accessible_description != view.row.accessible_description)
        accessible::set_description(view.box, row.accessible_description);
    // Kept only after the comparisons, which need the old row, and before the redraw, which reads
    // the new one.
    view.row = std::move(row);
    gtk_widget_queue_draw(view.area);
}

void FleetWindow::retranslate() {
    if (m_window)
        gtk_window_set_title(GTK_WINDOW(m_window),
                             (std::string(m_i18n.tr("Fleet")) + " — Vantorel").c_str());
    if (!m_window || m_rows.empty() || !m_rows.front().area)
        return;
    // Against an emptied row, show_row() takes every text that is not empty as changed and sets it
    // again.
    for (RowView& view : m_rows)
        view.row = {};
    update();
}

// Passes on the string the window was constructed with, not the host name the row displays.
void FleetWindow::open_host(const RowView& view) const {
    if (m_on_open)
        m_on_open(view.host_string);
}

// Paints from the kept Row and asks the source nothing, so a redraw caused by an exposed window or
// a focus change shows the same figures as before.
gboolean FleetWindow::on_draw_row(GtkWidget* area, cairo_t* cr, gpointer data) {
    const auto* view = static_cast<const RowView*>(data);
    const auto* self = static_cast<const FleetWindow*>(g_object_get_data(G_OBJECT(area), "fleet"));
    const Palette& palette = self->m_theme.palette();
    const fleet_row::Row& row = view->row;
    const int width = gtk_widget_get_allocated_width(area);
    const bool rtl = gtk_widget_get_direction(area) == GTK_TEXT_DIR_RTL;
    const Rgb text = colour_of(palette.text);

    set_source(cr, colour_of(palette.panel));
    cairo_paint(cr);
    const bool dimmed = row.state != fleet_row::State::ANSWERING;
    // What follows is collected in a group and faded as one picture. The panel colour is already
    // down and the focus outline comes after the group, so both keep their full strength.
    if (dimmed)
        cairo_push_group(cr);

    set_source(cr, text);
    const int text_x = mirrored(PAD, TEXT_WIDTH, width, rtl);
    const int line = self->m_line_height;
    // Centres the three lines: in a row 56 high with lines of 16 the first starts at 4.
    const int top = (self->m_row_height - 3 * line) / 2;
    draw_text(cr, area, row.host, text_x, top, TEXT_WIDTH, true, rtl);
    // Texts the host does not serve are skipped together with their two spaces, so no hole is left
    // between the figures.
    std::string figures = row.total_text;
    for (const std::string* extra : {&row.temperature_text, &row.memory_text})
        if (!extra->empty())
            figures += "  " + *extra;
    draw_text(cr, area, figures, text_x, top + line, TEXT_WIDTH, false, rtl);
    draw_text(cr, area, row.status_text, text_x, top + 2 * line, TEXT_WIDTH, false, rtl);

    const Rgb accent = group_color(self->m_settings, -1);
    const GdkRectangle chart{mirrored(PAD + TEXT_WIDTH + PAD, CHART_WIDTH, width, rtl),
                             (self->m_row_height - STRIP_HEIGHT) / 2, CHART_WIDTH, STRIP_HEIGHT};
    draw_chart(cr, row.history, chart, colour_of(palette.chart_bg), accent, rtl);

    // Cells are placed from left to right and then mirrored one by one, so that CPU 0 is next to
    // the chart in both directions.
    const int x = strip_x(width);
    const int w = strip_width(width);
    for (size_t cpu = 0; cpu < row.cells.size(); ++cpu) {
        GdkRectangle cell = cell_rect(row.shape, static_cast<int>(cpu), x, w, self->m_row_height);
        cell.x = mirrored(cell.x, cell.width, width, rtl);
        const double load = row.cells[cpu];
        if (load < 0) {
            // Offline: an empty square, as its card shows no value.
            set_source(cr, colour_of(palette.border));
            // Cairo centres a line on its path. The half pixel puts a line one pixel wide on whole
            // pixels, where it is sharp.
            cairo_rectangle(cr, cell.x + 0.5, cell.y + 0.5, cell.width - 1, cell.height - 1);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            continue;
        }
        Rgb colour;
        readout_format::usage_color(load, palette, colour.r, colour.g, colour.b);
        set_source(cr, colour);
        cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
        cairo_fill(cr);
    }
    if (dimmed) {
        // Closes the group opened above under the same condition; the two must stay paired.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, DIMMED);
    }
    if (gtk_widget_has_focus(view->box)) {
        cairo_set_source_rgba(cr, text.r, text.g, text.b, 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, 0.5, 0.5, width - 1, gtk_widget_get_allocated_height(area) - 1);
        cairo_stroke(cr);
    }
    return TRUE;
}

gboolean FleetWindow::on_row_button(GtkWidget* area, GdkEventButton* event, gpointer data) {
    // Other buttons are left to whoever else handles them.
    if (event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    const auto* view = static_cast<const RowView*>(data);
    gtk_widget_grab_focus(view->box);
    static_cast<const FleetWindow*>(g_object_get_data(G_OBJECT(area), "fleet"))->open_host(*view);
    return TRUE;
}

gboolean FleetWindow::on_row_key(GtkWidget* box, GdkEventKey* event, gpointer data) {
    // Enter and Space open the row as they would press a button. Other keys go on to GTK, which
    // moves the focus and runs the shortcuts.
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
        static_cast<const FleetWindow*>(g_object_get_data(G_OBJECT(box), "fleet"))
            ->open_host(*static_cast<const RowView*>(data));
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean FleetWindow::on_refresh(gpointer self) {
    static_cast<FleetWindow*>(self)->update();
    return G_SOURCE_CONTINUE;
}

// Saves only when m_way finds a geometry worth storing, which it judges with the stored one at
// hand. `configured` is null when no configure event led here.
bool FleetWindow::store_geometry(const GdkEventConfigure* configured) const {
    GdkRectangle geometry{};
    if (!m_window || !m_way.geometry_to_store(m_window, m_store.load(false), geometry, configured))
        return false;
    m_store.save(geometry.x, geometry.y, geometry.width, geometry.height, 1, false);
    return true;
}

void FleetWindow::save_geometry() const {
    store_geometry(nullptr);
}

gboolean FleetWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    static_cast<const FleetWindow*>(self)->store_geometry(event);
    // FALSE lets GTK's own handling of the new size go on.
    return FALSE;
}

void FleetWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<FleetWindow*>(data);
    // First of all, so that no refresh can reach widgets that are gone. It does nothing when no
    // timer is set.
    g_clear_handle_id(&self->m_refresh_timer, g_source_remove);
    self->m_window = nullptr;
    for (RowView& view : self->m_rows)
        view.box = view.area = nullptr;
    // Called last, when window() is already null and the timer stopped.
    if (self->m_on_close)
        self->m_on_close();
}
