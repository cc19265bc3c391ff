#include "ui/monitor/monitor_window.h"

#include "look/active_theme.h"
#include "look/i18n.h"
#include "look/text_scale.h"
#include "store/settings.h"
#include "ui/accessible.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/percent_readout.h"
#include "ui/monitor/readouts.h"

#include <cstdio>
#include <cstring>

// The readouts' texts put on the window's labels, each only where it changed.

namespace {

constexpr double DIMMED_OPACITY = 0.4;

// Re-parsing identical markup would cost a resize of the label for nothing; most
// labels of an idle machine read the same from one second to the next.
void set_markup_if_changed(GtkWidget* label, const char* markup) {
    if (std::strcmp(gtk_label_get_label(GTK_LABEL(label)), markup) != 0)
        gtk_label_set_markup(GTK_LABEL(label), markup);
}

void set_text_if_changed(GtkWidget* label, const char* text) {
    if (label && std::strcmp(gtk_label_get_label(GTK_LABEL(label)), text) != 0)
        gtk_label_set_text(GTK_LABEL(label), text);
}

// Setting a tooltip makes the toolkit query the pointer from the display server,
// a round trip every second for a tooltip that reads the same.
void set_tooltip_if_changed(GtkWidget* widget, const char* text) {
    gchar* current = gtk_widget_get_tooltip_text(widget);
    const bool same = current ? text && std::strcmp(current, text) == 0 : !text;
    g_free(current);
    if (!same)
        gtk_widget_set_tooltip_text(widget, text);
}

void set_opacity(GtkWidget* widget, double opacity) {
    if (widget && gtk_widget_get_opacity(widget) != opacity)
        gtk_widget_set_opacity(widget, opacity);
}

} // namespace

void MonitorWindow::update(const Snapshot& snapshot) {
    if (&snapshot != &m_snapshot)
        m_snapshot = snapshot;
    if (!m_window)
        return;
    if (!can_be_seen()) {
        m_refresh_skipped = true;
        return;
    }
    m_refresh_skipped = false;
    // While another machine is awaited its cards and charts stand still, dimmed.
    if (!update_host())
        return;
    update_temperature_power();
    update_info_line();
    update_throttle();
    const CardGrid::Panel& panel = m_grid.panel();
    std::vector<FramePainter::StaleChart> stale;
    stale.reserve(1 + m_snapshot.cores.size());
    if (panel.total_chart)
        stale.push_back(m_painter.stale_chart(panel.total_chart));
    if (panel.total) {
        accessible::set_load(panel.total, m_snapshot.total, false);
        accessible::set_description(panel.total,
                                    readouts::spoken_clock(readouts::fastest_clock(m_snapshot)));
    }
    update_cards(stale);
    // A new text direction lays the whole window out again, the charts too; until then
    // only the toolkit's own frame may draw them.
    m_painter.repaint(m_window, stale, m_laid_out_direction == gtk_widget_get_direction(m_window));
    if (m_on_refresh)
        m_on_refresh();
}

// The name comes with the machine's first answer, after the header was built.
bool MonitorWindow::update_host() {
    if (m_host.empty())
        return true;
    const CardGrid::Panel& panel = m_grid.panel();
    set_text_if_changed(panel.host, readouts::host_label(m_snapshot, m_host, m_i18n).c_str());
    if (!m_snapshot.cpu_name.empty())
        set_text_if_changed(panel.cpu_name, m_snapshot.cpu_name.c_str());
    const double opacity = m_snapshot.waiting ? DIMMED_OPACITY : 1.0;
    set_opacity(panel.cards, opacity);
    set_opacity(panel.total_chart, opacity);
    return !m_snapshot.waiting;
}

void MonitorWindow::update_temperature_power() {
    GtkWidget* label = m_grid.panel().temperature_power;
    if (!label)
        return;
    // A colour without its '#', or none at all, would make Pango reject the markup
    // and blank the whole label.
    Rgb rgb;
    const std::string colour =
        hex_to_rgb(m_settings.text(m_theme.dark()), rgb) ? rgb_to_hex(rgb) : m_theme.palette().text;
    set_markup_if_changed(label, readouts::temperature_power_markup(m_snapshot, colour).c_str());
}

void MonitorWindow::update_cards(std::vector<FramePainter::StaleChart>& stale) {
    for (const CardGrid::Section& section : m_grid.sections()) {
        for (const CardGrid::Card& card : section.cards) {
            const readouts::CardPercent shown =
                readouts::card_percent(m_snapshot, card.cpu_index, m_theme.palette());
            if (card.percent && percent_readout::set(card.percent, shown.text,
                                                     shown.offline ? nullptr : shown.colour))
                stale.push_back(FramePainter::stale_percent(card.card, card.title, card.percent));
            if (card.chart)
                stale.push_back(m_painter.stale_chart(card.chart));
            accessible::set_load(card.card, shown.usage, shown.offline);
            accessible::set_description(
                card.card, readouts::spoken_clock(readouts::clock_of(m_snapshot, card.cpu_index)));
        }
    }
}

void MonitorWindow::update_info_line() {
    GtkWidget* label = m_grid.panel().info_line;
    if (!label)
        return;
    const I18n& i18n = m_i18n;
    const readouts::InfoFacts facts = readouts::info_facts(m_snapshot);
    int avail = gtk_widget_get_allocated_width(label);
    if (avail < 2)
        avail = horizontal() ? text_scale::scaled(layout::TOTAL_W) - 2 * layout::OUTER_MARGIN
                             : m_grid.cards_width(m_last_window_w);
    // The same texts in the same look at the same width choose the same candidate: most
    // seconds nothing the line is made of changed, and it still shows what was chosen then,
    // so nothing is measured. A new look of the window's texts moves the style generation on.
    char inputs[160];
    std::snprintf(inputs, sizeof inputs, "%d %d %s %d %u %s", facts.logical, facts.physical,
                  facts.memory, avail, m_painter.style_generation(),
                  i18n.effective_language().c_str());
    if (m_info_line_inputs == inputs && m_info_line_chosen == gtk_label_get_text(GTK_LABEL(label)))
        return;
    m_info_line_inputs = inputs;

    // A watched host's cores are not served, and its threads are not counted as cores; no
    // count at all before a first answer.
    const bool count_known = m_host.empty() && facts.logical > 0;
    const std::vector<std::string> candidates =
        readouts::info_line_candidates(facts, count_known, i18n);
    const std::string* chosen = &candidates.front();
    if (avail > 20) {
        chosen = &candidates.back();
        for (const std::string& candidate : candidates) {
            if (CardGrid::text_width(label, candidate) <= avail) {
                chosen = &candidate;
                break;
            }
        }
    }
    set_text_if_changed(label, chosen->c_str());
    m_info_line_chosen = *chosen;
}

void MonitorWindow::update_throttle() {
    GtkWidget* label = m_grid.panel().throttle;
    if (!label)
        return;
    const readouts::Throttle shown =
        readouts::throttle(m_snapshot, m_theme.palette(), m_theme.dark(), m_i18n);
    if (!shown.shown) {
        set_text_if_changed(label, "");
        set_tooltip_if_changed(label, nullptr);
        return;
    }
    set_markup_if_changed(label, shown.markup.c_str());
    set_tooltip_if_changed(label, shown.tooltip.c_str());
}
