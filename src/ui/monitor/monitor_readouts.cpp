#include "ui/monitor/monitor_window.h"

#include "look/active_theme.h"
#include "look/i18n.h"
#include "look/text_scale.h"
#include "store/settings.h"
#include "ui/accessible.h"
#include "ui/monitor/layout_sizes.h"
#include "ui/monitor/percent_readout.h"
#include "ui/monitor/readout_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Components 0.0 to 1.0 to 0..255, truncated as the markup colours expect.
int channel(double value) {
    return static_cast<int>(value * 255.0);
}

// "#rrggbb" of components 0..255, and a percentage as "%.0f%%" prints it (to_chars rounds
// as printf does), without the cost of formatting them for every card every second.
void hex_colour(char out[8], int r, int g, int b) {
    constexpr char DIGITS[] = "0123456789abcdef";
    out[0] = '#';
    int i = 1;
    for (const int c : {r, g, b}) {
        const int v = std::clamp(c, 0, 255);
        out[i++] = DIGITS[v >> 4];
        out[i++] = DIGITS[v & 15];
    }
    out[7] = '\0';
}

void percent_text(char* out, size_t size, double percent) {
    const std::to_chars_result written =
        std::to_chars(out, out + size - 2, percent, std::chars_format::fixed, 0);
    if (written.ec != std::errc()) {
        std::snprintf(out, size, "%.0f%%", percent);
        return;
    }
    written.ptr[0] = '%';
    written.ptr[1] = '\0';
}

// Re-parsing identical markup would cost a resize of the label for nothing; most
// labels of an idle machine read the same from one second to the next.
void set_markup_if_changed(GtkWidget* label, const char* markup) {
    if (std::strcmp(gtk_label_get_label(GTK_LABEL(label)), markup) != 0)
        gtk_label_set_markup(GTK_LABEL(label), markup);
}

void set_text_if_changed(GtkWidget* label, const char* text) {
    if (std::strcmp(gtk_label_get_label(GTK_LABEL(label)), text) != 0)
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

// A clock as a listener hears it: to a tenth of a GHz, or in whole MHz below one GHz.
// Every card asks each refresh, mostly for a clock asked for before; the window's thread
// alone asks.
std::string spoken_clock(double mhz) {
    constexpr size_t KEPT = 4096;
    static std::unordered_map<double, std::string> spoken;
    if (const auto found = spoken.find(mhz); found != spoken.end())
        return found->second;
    if (spoken.size() >= KEPT)
        spoken.clear();
    const std::vector<std::string> texts = readout_format::freq_texts(mhz);
    std::string text = texts.empty() ? "" : mhz >= 1000 ? texts[1] : texts[0];
    spoken.emplace(mhz, text);
    return text;
}

double clock_of(const std::vector<double>& frequencies, int cpu) {
    return cpu >= 0 && static_cast<size_t>(cpu) < frequencies.size() ? frequencies[cpu] : 0.0;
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
    std::vector<StaleChart> stale;
    stale.reserve(1 + m_snapshot.cores.size());
    if (m_panel.total_chart)
        stale.push_back(stale_chart(m_panel.total_chart));
    if (m_panel.total) {
        accessible::set_load(m_panel.total, m_snapshot.total, false);
        const auto fastest =
            std::max_element(m_snapshot.frequencies.begin(), m_snapshot.frequencies.end());
        accessible::set_description(
            m_panel.total, spoken_clock(fastest == m_snapshot.frequencies.end() ? 0.0 : *fastest));
    }
    update_cards(stale);
    repaint_charts(stale);
    if (m_on_refresh)
        m_on_refresh();
}

void MonitorWindow::update_temperature_power() {
    if (!m_panel.temperature_power)
        return;
    char temp[96] = "";
    char power[32] = "";
    const double celsius = m_snapshot.temperature;
    if (celsius >= 0) {
        // A colour without its '#', or none at all, would make Pango reject the markup
        // and blank the whole label.
        Rgb rgb;
        const std::string colour =
            hex_to_rgb(SettingsStore::instance().get().text(m_theme.dark()), rgb)
                ? rgb_to_hex(rgb)
                : m_theme.palette().text;
        std::snprintf(temp, sizeof temp, "<span color='%s'>CPU %.0f°C</span>", colour.c_str(),
                      celsius);
    }
    const double watts = m_snapshot.power;
    if (watts >= 0)
        std::snprintf(power, sizeof power, "  %.1fW", watts);
    const std::string markup = std::string(temp) + power;
    set_markup_if_changed(m_panel.temperature_power, markup.c_str());
}

// The card is drawn again where its percentage lies, ink beyond its box included, as the
// toolkit would draw it there.
MonitorWindow::StaleChart MonitorWindow::stale_percent(const Card& card) const {
    StaleChart stale;
    stale.chart = card.percent;
    stale.backdrop = card.card;
    stale.count = 1;
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(card.percent, card.card, 0, 0, &x, &y)) {
        stale.never_painted = true;
        return stale;
    }
    GtkAllocation box;
    GtkAllocation ink;
    gtk_widget_get_allocation(card.percent, &box);
    gtk_widget_get_clip(card.percent, &ink);
    stale.areas[0] = GdkRectangle{x + ink.x - box.x, y + ink.y - box.y, ink.width, ink.height};
    stale.never_painted = !percent_readout::drawn(card.percent);
    // The title beside it shares its parent, so their ink is placed alike.
    GtkAllocation title_ink{};
    if (card.title)
        gtk_widget_get_clip(card.title, &title_ink);
    stale.owns_area = card.title &&
                      gtk_widget_get_parent(card.title) == gtk_widget_get_parent(card.percent) &&
                      !gdk_rectangle_intersect(&ink, &title_ink, nullptr);
    return stale;
}

void MonitorWindow::update_cards(std::vector<StaleChart>& stale) {
    for (Section& section : m_sections) {
        for (Card& card : section.cards) {
            const bool offline = m_snapshot.cpu_offline(card.cpu_index);
            const double u =
                !offline && static_cast<size_t>(card.cpu_index) < m_snapshot.cores.size()
                    ? m_snapshot.cores[card.cpu_index].usage
                    : 0.0;
            bool changed = false;
            if (card.percent && offline) {
                changed = percent_readout::set(card.percent, accessible::NO_VALUE, nullptr);
            } else if (card.percent) {
                double r = 0;
                double g = 0;
                double b = 0;
                readout_format::usage_color(u, m_theme.palette(), r, g, b);
                char colour[8];
                char text[16];
                hex_colour(colour, channel(r), channel(g), channel(b));
                percent_text(text, sizeof text, u * 100.0);
                changed = percent_readout::set(card.percent, text, colour);
            }
            if (changed)
                stale.push_back(stale_percent(card));
            if (card.chart)
                stale.push_back(stale_chart(card.chart));
            accessible::set_load(card.card, u, offline);
            accessible::set_description(
                card.card, spoken_clock(clock_of(m_snapshot.frequencies, card.cpu_index)));
        }
    }
}

void MonitorWindow::update_info_line() {
    if (!m_panel.info_line)
        return;
    const I18n& i18n = I18n::instance();
    // Until the sampler's first sample the cache holds no CPUs; the count is known already.
    // Afterwards the threads that run: those switched off (SMT off) are not counted.
    const int logical =
        m_snapshot.cores.empty() ? m_snapshot.logical_count : m_snapshot.online_count();
    const int physical = m_snapshot.physical_count;
    int avail = gtk_widget_get_allocated_width(m_panel.info_line);
    if (avail < 2)
        avail = m_horizontal ? text_scale::scaled(layout::TOTAL_W) - 2 * layout::OUTER_MARGIN
                             : cards_width(m_last_window_w);
    char memory[64] = "";
    const bool memory_known = m_snapshot.mem_total_gb > 0 && m_snapshot.mem_used_gb >= 0;
    if (memory_known) {
        std::snprintf(memory, sizeof memory, "%.0f", m_snapshot.mem_total_gb);
        // A board with less than half a GiB would read "0/0 GB".
        if (std::strcmp(memory, "0") == 0)
            std::snprintf(memory, sizeof memory, "%.1f/%.1f GB", m_snapshot.mem_used_gb,
                          m_snapshot.mem_total_gb);
        else
            std::snprintf(memory, sizeof memory, "%.0f/%.0f GB", m_snapshot.mem_used_gb,
                          m_snapshot.mem_total_gb);
    }
    // The same texts in the same look at the same width choose the same candidate: most
    // seconds nothing the line is made of changed, and it still shows what was chosen then,
    // so nothing is measured. A new look of the window's texts moves the style generation on.
    char inputs[160];
    std::snprintf(inputs, sizeof inputs, "%d %d %s %d %u %s", logical, physical, memory, avail,
                  m_style_generation, i18n.effective_language().c_str());
    if (m_info_line_inputs == inputs &&
        m_info_line_chosen == gtk_label_get_text(GTK_LABEL(m_panel.info_line)))
        return;
    m_info_line_inputs = inputs;

    std::string long_form;
    char short_form[32] = "";
    // A watched host's cores are not served, and its threads are not counted as cores; no
    // count at all before a first answer.
    const bool count_known = m_host.empty() && logical > 0;
    if (count_known && (physical < 1 || physical == logical)) {
        long_form = i18n.trf("%d Cores", logical);
        std::snprintf(short_form, sizeof short_form, "%dC", logical);
    } else if (count_known) {
        long_form = i18n.trf("%d Cores / %d Threads", physical, logical);
        std::snprintf(short_form, sizeof short_form, "%dC/%dT", physical, logical);
    }

    std::vector<std::string> candidates;
    if (!count_known) {
        if (memory_known)
            candidates = {std::string(i18n.tr("RAM")) + " " + memory, memory};
        else
            candidates = {""};
    } else if (memory_known) {
        const std::string ram = std::string(" / ") + i18n.tr("RAM") + " " + memory;
        candidates = {long_form + ram, short_form + ram, std::string(short_form) + " / " + memory,
                      short_form};
    } else {
        candidates = {long_form, short_form};
    }

    const std::string* chosen = &candidates.front();
    if (avail > 20) {
        chosen = &candidates.back();
        for (const std::string& candidate : candidates) {
            if (text_width(m_panel.info_line, candidate) <= avail) {
                chosen = &candidate;
                break;
            }
        }
    }
    set_text_if_changed(m_panel.info_line, chosen->c_str());
    m_info_line_chosen = *chosen;
}

void MonitorWindow::update_throttle() {
    if (!m_panel.throttle)
        return;
    const double t = throttle_fraction(m_snapshot);
    if (t < 0) {
        set_text_if_changed(m_panel.throttle, "");
        set_tooltip_if_changed(m_panel.throttle, nullptr);
        return;
    }
    const bool thermal = m_snapshot.thermal_throttling;
    const double celsius = m_snapshot.temperature;
    const double limit = m_snapshot.temp_limit;
    const double percent = t * 100.0;
    const char* throttle = I18n::instance().tr("Throttle");

    double r = 0;
    double g = 0;
    double b = 0;
    const char* prefix = "";
    if (thermal) {
        prefix = "🔥 ";
        Rgb flame{m_theme.dark() ? 1.0 : 0.85, m_theme.dark() ? 0.35 : 0.1,
                  m_theme.dark() ? 0.25 : 0.05};
        if (m_theme.palette().high_contrast)
            flame = readout_format::legible_in(flame, m_theme.palette());
        r = flame.r;
        g = flame.g;
        b = flame.b;
    } else {
        readout_format::usage_color(t, m_theme.palette(), r, g, b);
    }
    char markup[192];
    std::snprintf(markup, sizeof markup, "<span color='#%02x%02x%02x'>%s%s %.0f%%</span>",
                  channel(r), channel(g), channel(b), prefix, throttle, percent);
    set_markup_if_changed(m_panel.throttle, markup);

    char tooltip[256];
    if (thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%s: %.0f°C / %.0f°C\n%s %.0f%%", throttle, celsius,
                      limit, throttle, percent);
    else if (!thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%.0f°C / %.0f°C", celsius, limit);
    else
        std::snprintf(tooltip, sizeof tooltip, "%s %.0f%%", throttle, percent);
    set_tooltip_if_changed(m_panel.throttle, tooltip);
}
