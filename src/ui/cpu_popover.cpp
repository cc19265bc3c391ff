/*
 * Shows a small popup with the details of one CPU beside the monitor's window, opened by resting
 * the pointer on a card or by a key on the focused one. Pointer events go through hover(), which
 * arms one timer to open and one to hide; keys act at once. Either way open() builds the window if
 * there is none, starts the process scan, fills the labels, places the popup and shows it last.
 * m_cpu is -1 while closed, and refresh(), which the monitor also calls, then does nothing. When
 * either window is destroyed, its handler nulls the pointers the other methods test.
 */
#include "ui/cpu_popover.h"

#include "look/cluster_name.h"
#include "look/i18n.h"
#include "look/i18n_direction.h"
#include "ui/accessible.h"
#include "ui/monitor/monitor_window.h"
#include "ui/monitor/readout_format.h"
#include "ui/outside_text.h"
#include "ui/placement/display.h"
#include "ui/placement/window_way.h"

#include <algorithm>
#include <cstdio>

namespace {

// Between the monitor's frame and the popover.
constexpr int GAP = 4;

// A CPU past the end of the list, or a negative one, which the cast turns into a huge index, gives
// the placeholder instead of a read out of range.
std::string clock_text(const std::vector<double>& clocks, int cpu) {
    const auto index = static_cast<size_t>(cpu);
    const std::vector<std::string> texts = index < clocks.size()
                                               ? readout_format::freq_texts(clocks[index])
                                               : std::vector<std::string>{};
    return texts.empty() ? accessible::NO_VALUE : texts.front();
}

// The CPU's own core's or die's; -1.0 without one.
double core_temperature(const Snapshot& snapshot, int cpu) {
    const auto index = static_cast<size_t>(cpu);
    return index < snapshot.core_temperatures.size() ? snapshot.core_temperatures[index] : -1.0;
}

// The box owns the label and the caller keeps a plain pointer. Lines are packed from the top, so
// the order of calls is the order on the screen.
GtkWidget* line_label(GtkBox* box, const char* style_class) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), style_class);
    gtk_box_pack_start(box, label, FALSE, FALSE, 0);
    return label;
}

void set_text(GtkWidget* label, const std::string& text) {
    // Unchanged lines keep their layout and say nothing new to a screen reader.
    if (text != gtk_label_get_text(GTK_LABEL(label)))
        gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

// Where `widget`'s top-left corner is on the screen; false before its window is mapped.
bool screen_origin(GtkWidget* widget, GtkWidget* toplevel, int& x, int& y) {
    GdkWindow* surface = gtk_widget_get_window(toplevel);
    if (!surface || !gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y))
        return false;
    int origin_x = 0;
    int origin_y = 0;
    // The translated point is relative to the toplevel, so its origin is added: a card at (12, 80)
    // in a window at (300, 200) gives (312, 280).
    gdk_window_get_origin(surface, &origin_x, &origin_y);
    x += origin_x;
    y += origin_y;
    return true;
}

bool is_open_key(const GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Menu:
        return true;
    // F10 counts only with Shift, the usual shortcut for a context menu; plain F10 is left to the
    // window.
    case GDK_KEY_F10:
        return (event->state & GDK_SHIFT_MASK) != 0;
    default:
        return false;
    }
}

} // namespace

CpuPopover::CpuPopover(MonitorWindow& monitor, const I18n& i18n, const WindowWay& way,
                       std::optional<std::string> process_root)
    : m_monitor(monitor), m_i18n(i18n), m_way(way), m_monitor_window(monitor.window()) {
    if (process_root)
        m_watch = std::make_unique<CpuProcessWatch>(*process_root);
    // Without a monitor window nothing is connected, and open() returns at its first check.
    if (!m_monitor_window)
        return;
    // The cards have no windows of their own; the monitor's tells where the pointer is.
    gtk_widget_add_events(m_monitor_window, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    // Each handler gets `this` as its data, which lets the destructor drop them all with one call.
    g_signal_connect(m_monitor_window, "motion-notify-event", G_CALLBACK(on_motion), this);
    g_signal_connect(m_monitor_window, "leave-notify-event", G_CALLBACK(on_leave), this);
    g_signal_connect(m_monitor_window, "key-press-event", G_CALLBACK(on_key), this);
    g_signal_connect(m_monitor_window, "set-focus", G_CALLBACK(on_set_focus), this);
    // The monitor's window may go before this object does; the handler then clears the pointer, so
    // the destructor does not touch a dead widget.
    g_signal_connect(m_monitor_window, "destroy", G_CALLBACK(on_monitor_destroy), this);
    m_monitor.set_refresh_handler([this] { refresh(); });
}

// The timers and signal handlers hold a bare `this`, so they are removed before the members go.
// The popup's own destroy handler still writes to members, which is fine here as they live until
// the body ends.
CpuPopover::~CpuPopover() {
    cancel_timers();
    if (m_watch)
        m_watch->stop();
    if (m_monitor_window)
        g_signal_handlers_disconnect_by_data(m_monitor_window, this);
    // Runs even when the monitor's window is gone, so the MonitorWindow object itself must outlive
    // this one.
    m_monitor.set_refresh_handler(nullptr);
    if (m_window)
        gtk_widget_destroy(m_window);
}

// Leaves a living object with nothing to show: with m_monitor_window null, open(), cpu_at() and
// focused_cpu() return early and the destructor has no handlers to disconnect.
void CpuPopover::forget_monitor_window() {
    cancel_timers();
    if (m_watch)
        m_watch->stop();
    if (m_window)
        gtk_widget_destroy(m_window);
    m_window = nullptr;
    m_cpu = -1;
    m_monitor_window = nullptr;
}

void CpuPopover::on_monitor_destroy(GtkWidget*, gpointer data) {
    static_cast<CpuPopover*>(data)->forget_monitor_window();
}

// Looked up afresh on each call and not kept, because a new layout can take cards away.
GtkWidget* CpuPopover::card_of(int cpu) const {
    for (const MonitorWindow::Section& section : m_monitor.sections()) {
        for (const MonitorWindow::Card& card : section.cards) {
            if (card.cpu_index == cpu)
                return card.card;
        }
    }
    return nullptr;
}

int CpuPopover::cpu_at(double x_root, double y_root) const {
    if (!m_monitor_window)
        return -1;
    for (const MonitorWindow::Section& section : m_monitor.sections()) {
        for (const MonitorWindow::Card& card : section.cards) {
            int left = 0;
            int top = 0;
            // A card that is not on show has no place under the pointer.
            if (!gtk_widget_is_drawable(card.card) ||
                !screen_origin(card.card, m_monitor_window, left, top))
                continue;
            const int width = gtk_widget_get_allocated_width(card.card);
            const int height = gtk_widget_get_allocated_height(card.card);
            // The right and bottom edges are left out, so touching cards do not both match: one at
            // 100 with a width of 50 covers 100 up to but not including 150.
            if (x_root >= left && x_root < left + width && y_root >= top && y_root < top + height)
                return card.cpu_index;
        }
    }
    return -1;
}

int CpuPopover::focused_cpu() const {
    if (!m_monitor_window)
        return -1;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(m_monitor_window));
    for (const MonitorWindow::Section& section : m_monitor.sections()) {
        for (const MonitorWindow::Card& card : section.cards) {
            // Only focus on the card itself counts, not on a widget inside it.
            if (card.card == focus)
                return card.cpu_index;
        }
    }
    return -1;
}

void CpuPopover::build_window() {
    // A popup window takes no keyboard focus from the monitor, so Escape still arrives at
    // on_key().
    m_window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_transient_for(GTK_WINDOW(m_window), GTK_WINDOW(m_monitor_window));
    // A window that cannot be resized follows the size its content asks for, so it grows and
    // shrinks as lines are shown and hidden.
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    // The labels die with the window, whoever destroys it. Clearing every pointer to them here
    // lets open() build a new one and lines() return nothing meanwhile.
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<CpuPopover*>(data);
                         self->m_window = nullptr;
                         self->m_facts.clear();
                         self->m_processes.clear();
                         self->m_title = nullptr;
                         self->m_content = nullptr;
                         self->m_process_heading = nullptr;
                     }),
                     this);

    // The toolkit leaves a window of the tool-tip role out of the application's windows that
    // assistive technologies walk; as a window inside which a tool tip shows, it is reached,
    // and the tool tip's showing is announced as screen readers expect of one.
    GtkWidget* content = accessible::box_new(GTK_ORIENTATION_VERTICAL, 2, ATK_ROLE_TOOL_TIP);
    m_content = content;
    gtk_style_context_add_class(gtk_widget_get_style_context(content), "popover-box");
    GtkBox* box = GTK_BOX(content);
    // The title must stay the first child: show_facts() counts the places of its lines from it.
    m_title = line_label(box, "group-name");
    // The facts' lines come with the facts, at the first refresh.
    if (m_watch) {
        m_process_heading = line_label(box, "group-name");
        gtk_widget_set_margin_top(m_process_heading, 4);
        // These labels are made once and reused; refresh() hides those it has no text for.
        for (size_t i = 0; i < CpuProcessWatch::TOP; ++i)
            m_processes.push_back(line_label(box, "info-line"));
    }
    gtk_container_add(GTK_CONTAINER(m_window), content);
    // Shows the content but not the window, which open() shows once it is filled and placed.
    gtk_widget_show_all(content);
    // Built before its first showing, so that the first is announced as every later one.
    gtk_widget_get_accessible(content);
}

void CpuPopover::open(int cpu) {
    // A leave timer still running for the card shown before would otherwise hide the new one.
    cancel_timers();
    if (!m_monitor_window || !card_of(cpu))
        return;
    if (!m_window)
        build_window();
    gtk_widget_set_direction(m_window, gtk_widget_get_direction(m_monitor_window));
    // Worked out before m_cpu changes, or a switch from one card to another would look like no
    // news.
    const bool news = m_cpu != cpu || !gtk_widget_get_visible(m_window);
    m_cpu = cpu;
    if (m_watch)
        m_watch->start(cpu);
    // refresh() needs m_cpu set, and place() needs the texts, since they decide the size. Showing
    // comes last, so the popup does not appear at its old place first.
    refresh();
    place();
    gtk_widget_show(m_window);
    // A tool tip is read out only where the user asked for tool tips; this one was asked for.
    if (news) {
        // The visible lines joined by line breaks. Only an opening or a change of CPU is
        // announced, not the regular refreshes, which would keep interrupting the reader.
        std::string said;
        for (const std::string& line : lines())
            said += (said.empty() ? "" : "\n") + line;
        accessible::announce(m_content, said);
    }
}

// Also forgets the hovered card, so the next pointer movement over that same card counts as
// arriving and starts the delay again. Clearing m_by_key lets the pointer open cards once more.
void CpuPopover::close() {
    cancel_timers();
    m_hovered_cpu = -1;
    m_by_key = false;
    hide_now();
}

// Leaves the hover timer and m_hovered_cpu alone, unlike close(), and keeps the window for the
// next open().
void CpuPopover::hide_now() {
    if (m_cpu < 0)
        return;
    m_cpu = -1;
    // The scan runs only while its lines can be seen.
    if (m_watch)
        m_watch->stop();
    if (m_window)
        gtk_widget_hide(m_window);
}

// Reckons in screen coordinates and turns the result back into the toolkit's at the end: with a
// shift of 200, a screen x of 500 is passed to the move as 300.
void CpuPopover::place() {
    if (!m_window || !m_monitor_window)
        return;
    GtkWidget* card = card_of(m_cpu);
    const WindowWay& way = m_way;
    const GdkRectangle frame = way.frame(m_monitor_window);
    // The toolkit's coordinates are the screen's less this where it cannot know the place.
    const GdkPoint shift = way.toolkit_shift(m_monitor_window);
    GtkRequisition size{};
    // The natural size, taken from the current texts; it can be asked before the window is shown.
    gtk_widget_get_preferred_size(m_window, nullptr, &size);
    int card_x = 0;
    int card_y = 0;
    // Only the card's height on the screen matters here, as x comes from the window's frame. If
    // the card cannot be located, the top of the frame serves.
    if (card && screen_origin(card, m_monitor_window, card_x, card_y))
        card_y += shift.y;
    else
        card_y = frame.y;
    GdkRectangle area{};
    const bool known = display_info::nearest_area(frame, area);
    // Beside the window, not over it: the window is narrow and its cards small.
    const bool rtl = gtk_widget_get_direction(m_monitor_window) == GTK_TEXT_DIR_RTL;
    int x = display_info::beside(frame, size.width, GAP, rtl, known ? &area : nullptr);
    int y = card_y;
    if (known)
        display_info::clamp_into(area, size.width, size.height, x, y);
    gtk_window_move(GTK_WINDOW(m_window), x - shift.x, y - shift.y);
}

// Read back from the labels, so it tells what is displayed and skips hidden lines. Visibility here
// is each label's own flag, so a closed popover whose window still exists returns its last texts.
std::vector<std::string> CpuPopover::lines() const {
    std::vector<std::string> out;
    if (!m_window)
        return out;
    auto add = [&](GtkWidget* label) {
        if (label && gtk_widget_get_visible(label))
            out.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
    };
    add(m_title);
    for (GtkWidget* label : m_facts)
        add(label);
    add(m_process_heading);
    for (GtkWidget* label : m_processes)
        add(label);
    return out;
}

void CpuPopover::refresh() {
    if (m_cpu < 0 || !m_window)
        return;
    // The card went with a new layout.
    if (!card_of(m_cpu)) {
        // close() and not hide_now(), so that m_by_key is cleared too and hovering works in the
        // new layout.
        close();
        return;
    }
    const I18n& i18n = m_i18n;
    const Snapshot& snapshot = m_monitor.snapshot();
    const int cpu = m_cpu;
    // Titles count from 1 and the kernel from 0: CPU 0 is "Core 1" here and "Kernel CPU 0" in the
    // first fact.
    const std::string title = i18n.trf("Core %d", cpu + 1);
    set_text(m_title, title);
    accessible::set_name(m_content, title);
    const char* shown_title = gtk_window_get_title(GTK_WINDOW(m_window));
    if (!shown_title || title != shown_title)
        gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());

    // The placeholder stays when no cluster lists this CPU; if several did, the last would win.
    std::string cluster = accessible::NO_VALUE;
    for (const CpuCluster& c : m_monitor.clusters()) {
        if (std::find(c.cpu_indices.begin(), c.cpu_indices.end(), cpu) != c.cpu_indices.end())
            cluster = cluster_name(c, i18n);
    }
    const bool offline = snapshot.cpu_offline(cpu);
    const auto index = static_cast<size_t>(cpu);
    const CoreStats stats = index < snapshot.cores.size() ? snapshot.cores[index] : CoreStats{};
    // An offline CPU shows the placeholder for its load and every part of it, whatever numbers the
    // snapshot holds.
    const auto value = [&](double fraction) {
        return offline ? std::string(accessible::NO_VALUE) : readout_format::share_text(fraction);
    };
    const LoadSplit split =
        index < snapshot.cores.size() ? snapshot.cores[index].split : LoadSplit{};
    std::vector<std::string> facts = {
        i18n.trf("Kernel CPU %d (counted from 0)", cpu),
        i18n.trf("Cluster: %s", cluster.c_str()),
        i18n.trf("Clock: %s of %s", clock_text(snapshot.frequencies, cpu).c_str(),
                 clock_text(snapshot.max_frequencies, cpu).c_str()),
    };
    const double celsius = core_temperature(snapshot, cpu);
    // A negative reading means no sensor value, and the line is left out rather than shown empty.
    // So there are ten facts or eleven, and the number may change between refreshes.
    if (celsius >= 0)
        facts.push_back(i18n.trf(snapshot.core_temperatures_by_die ? "Die temperature: %s"
                                                                   : "Core temperature: %s",
                                 readout_format::celsius_text(celsius).c_str()));
    facts.insert(facts.end(), {
                                  i18n.trf("Load: %s", value(stats.usage).c_str()),
                                  i18n.trf("User: %s", value(split.user).c_str()),
                                  i18n.trf("Nice: %s", value(split.nice).c_str()),
                                  i18n.trf("System: %s", value(split.system).c_str()),
                                  i18n.trf("I/O wait: %s", value(split.iowait).c_str()),
                                  i18n.trf("IRQ and softirq: %s", value(split.irq).c_str()),
                                  i18n.trf("Steal: %s", value(split.steal).c_str()),
                              });
    show_facts(facts);

    if (!m_watch)
        return;
    set_text(m_process_heading, i18n.tr("Processes here in the last second"));
    const std::optional<CpuProcesses> found = m_watch->latest();
    // A line made of Latin letters and digits reads left to right in every interface, whatever
    // the name in it; one whose words are right-to-left writing reads as the window does.
    const char* process_line = "%s (PID %d): %s";
    const bool rtl = gtk_widget_get_direction(m_window) == GTK_TEXT_DIR_RTL &&
                     i18n_direction::has_right_to_left(i18n.tr(process_line));
    // No result yet and a result without processes are different cases, told on the first line as
    // "Measuring…" and "None". With two processes found, the first two lines are filled and the
    // rest, left empty, are hidden so that they take no room.
    for (size_t i = 0; i < m_processes.size(); ++i) {
        GtkWidget* label = m_processes[i];
        std::string text;
        if (!found) {
            text = i == 0 ? i18n.tr("Measuring…") : "";
        } else if (i < found->top.size()) {
            const CpuProcess& process = found->top[i];
            // The name is the process's choice: data, which must not turn or break the line.
            text = std::string(outside_text::line_start(rtl)) +
                   i18n.trf(process_line, outside_text::isolated(process.comm).c_str(), process.pid,
                            readout_format::share_text(found->share(process)).c_str());
        } else if (i == 0) {
            text = i18n.tr("None");
        }
        set_text(label, text);
        gtk_widget_set_visible(label, !text.empty());
    }
    // The process lines make it taller; it stays on the screen.
    if (gtk_widget_get_visible(m_window))
        place();
}

void CpuPopover::show_facts(const std::vector<std::string>& facts) {
    GtkBox* box = GTK_BOX(m_content);
    // As many lines as facts, right below the title, whatever their number.
    while (m_facts.size() < facts.size()) {
        // Made after build_window() has shown the content, so a new label starts hidden until the
        // loop below shows it.
        GtkWidget* label = line_label(box, "info-line");
        // Packing puts the label below the process lines; this moves it up. The title is child 0,
        // so the first fact goes to 1, the second to 2, and the heading is pushed down.
        gtk_box_reorder_child(box, label, static_cast<int>(m_facts.size()) + 1);
        m_facts.push_back(label);
    }
    // Spare labels are kept for later: with eleven labels and ten facts the last is hidden, its
    // old text unused.
    for (size_t i = 0; i < m_facts.size(); ++i) {
        const bool shown = i < facts.size();
        if (shown)
            set_text(m_facts[i], facts[i]);
        gtk_widget_set_visible(m_facts[i], shown);
    }
}

// Clearing an id also sets it to zero, and a zero id is skipped, so this may be called at any
// time.
void CpuPopover::cancel_timers() {
    g_clear_handle_id(&m_hover_timer, g_source_remove);
    g_clear_handle_id(&m_leave_timer, g_source_remove);
}

// Takes the CPU under the pointer, or -1 off the cards. A popover opened by key ignores the
// pointer.
void CpuPopover::hover(int cpu) {
    if (m_by_key)
        return;
    if (cpu >= 0 && cpu == m_cpu) {
        // Back on the shown card in time: it stays, and a card merely crossed on the way does not
        // open.
        g_clear_handle_id(&m_leave_timer, g_source_remove);
        g_clear_handle_id(&m_hover_timer, g_source_remove);
        m_hovered_cpu = cpu;
        return;
    }
    // Moving within one card does not restart the delay, so it runs from arrival and not from the
    // last movement.
    if (cpu != m_hovered_cpu) {
        m_hovered_cpu = cpu;
        g_clear_handle_id(&m_hover_timer, g_source_remove);
        if (cpu >= 0)
            m_hover_timer = g_timeout_add(HOVER_DELAY_MS, on_hover_due, this);
    }
    // Once running, this timer is not restarted by further movement. Going from shown card 2 to
    // card 3 starts both: after 250 ms card 2 hides, after 400 ms card 3 opens.
    if (m_cpu >= 0 && !m_leave_timer)
        m_leave_timer = g_timeout_add(LEAVE_DELAY_MS, on_leave_due, this);
}

gboolean CpuPopover::on_hover_due(gpointer data) {
    auto* self = static_cast<CpuPopover*>(data);
    // The source ends with this call, so its id must not be kept for a later removal.
    self->m_hover_timer = 0;
    // Still the card the timer was set for, because each change of m_hovered_cpu cancels the timer
    // first.
    self->open(self->m_hovered_cpu);
    return G_SOURCE_REMOVE;
}

gboolean CpuPopover::on_leave_due(gpointer data) {
    auto* self = static_cast<CpuPopover*>(data);
    // A zero id is also what lets hover() start the next leave delay.
    self->m_leave_timer = 0;
    // Another card's hover delay runs on; only the shown one goes.
    self->hide_now();
    return G_SOURCE_REMOVE;
}

gboolean CpuPopover::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<CpuPopover*>(data);
    self->hover(self->cpu_at(event->x_root, event->y_root));
    // The event goes on to the monitor's other handlers.
    return FALSE;
}

gboolean CpuPopover::on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    // Into a child window of the monitor (a chart's) is no leaving.
    if (event->detail != GDK_NOTIFY_INFERIOR)
        static_cast<CpuPopover*>(data)->hover(-1);
    return FALSE;
}

gboolean CpuPopover::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<CpuPopover*>(data);
    // Escape is used up only while something is open; otherwise the window gets it.
    if (event->keyval == GDK_KEY_Escape && self->is_open()) {
        self->close();
        return TRUE;
    }
    if (!is_open_key(event))
        return FALSE;
    const int cpu = self->focused_cpu();
    // With the focus elsewhere, Enter must still reach the focused widget, such as a button.
    if (cpu < 0)
        return FALSE;
    self->open(cpu);
    // Taken from the outcome: set with nothing open, it would make hover() ignore the pointer.
    self->m_by_key = self->is_open();
    return TRUE;
}

void CpuPopover::on_set_focus(GtkWindow*, GtkWidget*, gpointer data) {
    auto* self = static_cast<CpuPopover*>(data);
    // Tab to another card: this card's facts no longer go with the focus.
    if (self->m_by_key)
        self->close();
}
