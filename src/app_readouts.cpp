/*
 * Takes the current readings into m_cache and turns them into the window's texts, colours, spoken
 * values and chart repaints. update drives a refresh: it fills the cache first, and the info line,
 * the throttle label and the cards then read from it, so the order matters. Small helpers compare
 * a label or tooltip with what it already shows and leave it alone when nothing changed. While the
 * window can't be seen, update only notes that a refresh was skipped and keeps the old cache.
 */
#include "app.h"

#include "look/i18n.h"
#include "store/settings.h"
#include "ui/accessible.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Components 0.0 to 1.0 to 0..255, truncated as the markup colours expect.
int channel(double value) {
    // For example 0.85 * 255 = 216.75 becomes 216, written as d8 in a colour.
    return static_cast<int>(value * 255.0);
}

// Re-parsing identical markup would cost a resize of the label for nothing; most
// labels of an idle machine read the same from one second to the next.
void set_markup_if_changed(GtkWidget* label, const char* markup) {
    // gtk_label_get_label returns the string as it was set, tags included; gtk_label_get_text
    // would return it without them and never match coloured markup.
    if (std::strcmp(gtk_label_get_label(GTK_LABEL(label)), markup) != 0)
        gtk_label_set_markup(GTK_LABEL(label), markup);
}

void set_text_if_changed(GtkWidget* label, const char* text) {
    if (std::strcmp(gtk_label_get_label(GTK_LABEL(label)), text) != 0)
        gtk_label_set_text(GTK_LABEL(label), text);
}

// A percentage as text in one colour, or without one when `colour` is null: parsing the
// same as markup each second cost more than the rest of the label's update.
void set_percent(GtkWidget* label, const char* text, const char* colour) {
    const char* shown = static_cast<const char*>(g_object_get_data(G_OBJECT(label), "colour"));
    // The first part is true when just one of the two is null. strcmp is reached only when colour
    // is set and that part was false, so shown is not null there either.
    if (!colour != !shown || (colour && std::strcmp(colour, shown) != 0)) {
        PangoAttrList* attributes = nullptr;
        PangoColor parsed;
        // A colour that does not parse leaves the attributes null, and the label falls back to its
        // normal colour.
        if (colour && pango_color_parse(&parsed, colour)) {
            attributes = pango_attr_list_new();
            pango_attr_list_insert(
                attributes, pango_attr_foreground_new(parsed.red, parsed.green, parsed.blue));
        }
        gtk_label_set_attributes(GTK_LABEL(label), attributes);
        // The label holds its own reference to the list, so the one from pango_attr_list_new is
        // given back.
        if (attributes)
            pango_attr_list_unref(attributes);
        // Stores a copy because the caller's text is in a local buffer; g_free releases the old
        // copy when the next one replaces it.
        g_object_set_data_full(G_OBJECT(label), "colour", colour ? g_strdup(colour) : nullptr,
                               g_free);
    }
    set_text_if_changed(label, text);
}

// Setting a tooltip makes the toolkit query the pointer from the display server,
// a round trip every second for a tooltip that reads the same.
void set_tooltip_if_changed(GtkWidget* widget, const char* text) {
    gchar* current = gtk_widget_get_tooltip_text(widget);
    // No tooltip now and none wanted also counts as the same, so clearing twice does nothing.
    const bool same = current ? text && std::strcmp(current, text) == 0 : !text;
    g_free(current);
    if (!same)
        gtk_widget_set_tooltip_text(widget, text);
}

// A clock as a listener hears it: to a tenth of a GHz, or in whole MHz below one GHz.
std::string spoken_clock(double mhz) {
    // Relies on the order of freq_texts: position 1 is the short GHz text, position 0 the full MHz
    // text. 3456 is heard as "3.5 GHz" and 800 as "800 MHz"; a clock of zero gives an empty
    // string.
    const std::vector<std::string> texts = App::freq_texts(mhz);
    if (texts.empty())
        return "";
    return mhz >= 1000 ? texts[1] : texts[0];
}

// An index outside the list yields 0.0, which spoken_clock turns into an empty text.
double clock_of(const std::vector<double>& frequencies, int cpu) {
    return cpu >= 0 && static_cast<size_t>(cpu) < frequencies.size() ? frequencies[cpu] : 0.0;
}

} // namespace

// Before the first sample no CPU counts as offline. Once there are samples, an index they do not
// cover does.
bool App::Cache::cpu_offline(int cpu) const {
    if (cores.empty())
        return false;
    return cpu < 0 || static_cast<size_t>(cpu) >= cores.size() ||
           cores[static_cast<size_t>(cpu)].offline;
}

int App::Cache::online_count() const {
    return static_cast<int>(
        std::count_if(cores.begin(), cores.end(), [](const CoreStats& c) { return !c.offline; }));
}

// Can be called at any time, also right after the content was replaced: it does nothing without a
// window and fills new labels from fresh readings.
void App::update() {
    if (!m_window)
        return;
    if (!can_be_seen()) {
        m_refresh_skipped = true;
        return;
    }
    m_refresh_skipped = false;
    // All readings are taken before anything is drawn, as update_info_line, compute_throttle and
    // the loop over the cards work from the cache.
    m_cache.cores = m_cpu_reader->get_cores();
    m_cache.total = m_cpu_reader->get_total();
    m_cache.total_history = m_cpu_reader->get_total_history();
    m_cache.frequencies = m_sys_metrics->get_frequencies();
    m_cache.max_frequencies = m_sys_metrics->get_max_frequencies();
    m_cache.mem_used_gb = m_sys_metrics->get_memory_used_gb();
    m_cache.mem_total_gb = m_sys_metrics->get_memory_total_gb();

    if (m_right_info_label) {
        char temp[96] = "";
        char power[32] = "";
        const double celsius = m_sys_metrics->get_temperature();
        // A negative temperature or power leaves its part empty, so the label can show both, one
        // of them or nothing.
        if (celsius >= 0) {
            // A colour without its '#', or none at all, would make Pango reject the markup
            // and blank the whole label.
            Rgb rgb;
            const std::string colour = hex_to_rgb(SettingsStore::instance().get().text(m_dark), rgb)
                                           ? rgb_to_hex(rgb)
                                           : palette().text;
            std::snprintf(temp, sizeof temp, "<span color='%s'>CPU %.0f°C</span>", colour.c_str(),
                          celsius);
        }
        const double watts = m_sys_metrics->get_power();
        if (watts >= 0)
            std::snprintf(power, sizeof power, "  %.1fW", watts);
        const std::string markup = std::string(temp) + power;
        set_markup_if_changed(m_right_info_label, markup.c_str());
    }

    update_info_line();
    update_throttle_label();
    // Charts are gathered during the pass and handed to repaint_charts together once all cards are
    // updated.
    std::vector<StaleChart> stale;
    if (m_total_chart)
        stale.push_back(stale_chart(m_total_chart));
    if (m_total_panel) {
        accessible::set_load(m_total_panel, m_cache.total, false);
        // With no frequencies max_element returns end(), which must not be dereferenced; 0.0
        // stands in and gives an empty description.
        const auto fastest =
            std::max_element(m_cache.frequencies.begin(), m_cache.frequencies.end());
        accessible::set_description(
            m_total_panel, spoken_clock(fastest == m_cache.frequencies.end() ? 0.0 : *fastest));
    }

    for (ClusterUI& ui : m_clusters_ui) {
        for (CoreWidgets& core : ui.cores) {
            const bool offline = m_cache.cpu_offline(core.cpu_index);
            // The range check still matters when the CPU is not offline: before the first sample
            // cpu_offline says false although cores is empty.
            const double u = !offline && static_cast<size_t>(core.cpu_index) < m_cache.cores.size()
                                 ? m_cache.cores[core.cpu_index].usage
                                 : 0.0;
            if (core.pct_label && offline) {
                set_percent(core.pct_label, accessible::NO_VALUE, nullptr);
            } else if (core.pct_label) {
                double r = 0;
                double g = 0;
                double b = 0;
                usage_color(u, m_dark, r, g, b);
                // Exactly "#rrggbb" and its terminator, which is enough because channel yields at
                // most 255, two hex digits, for components up to 1.0.
                char colour[8];
                char text[16];
                std::snprintf(colour, sizeof colour, "#%02x%02x%02x", channel(r), channel(g),
                              channel(b));
                // Usage is a fraction, so 0.456 is shown as "46%".
                std::snprintf(text, sizeof text, "%.0f%%", u * 100.0);
                set_percent(core.pct_label, text, colour);
            }
            if (core.chart)
                stale.push_back(stale_chart(core.chart));
            accessible::set_load(core.card, u, offline);
            accessible::set_description(
                core.card, spoken_clock(clock_of(m_cache.frequencies, core.cpu_index)));
        }
    }
    repaint_charts(stale);
}

// Writes the most detailed text on cores and memory that fits the label's width. Besides update, a
// change of the window's width calls it, so it may run before the first sample.
void App::update_info_line() {
    if (!m_info_label)
        return;
    const I18n& i18n = I18n::instance();
    // Until the sampler's first sample the cache holds no CPUs; the count is known already.
    // Afterwards the threads that run: those switched off (SMT off) are not counted.
    const int logical =
        m_cache.cores.empty() ? m_sys_metrics->get_core_count() : m_cache.online_count();
    const int physical = m_sys_metrics->get_physical_core_count();

    std::string long_form;
    char short_form[32];
    // Cores and threads are told apart only when the physical count is known and differs. 8 cores
    // with 16 threads give "8 Cores / 16 Threads" and "8C/16T"; 8 with 8 give "8 Cores" and "8C".
    if (physical < 1 || physical == logical) {
        long_form = i18n.trf("%d Cores", logical);
        std::snprintf(short_form, sizeof short_form, "%dC", logical);
    } else {
        long_form = i18n.trf("%d Cores / %d Threads", physical, logical);
        std::snprintf(short_form, sizeof short_form, "%dC/%dT", physical, logical);
    }

    std::vector<std::string> candidates;
    if (m_cache.mem_total_gb > 0 && m_cache.mem_used_gb >= 0) {
        char memory[64];
        std::snprintf(memory, sizeof memory, "%.0f", m_cache.mem_total_gb);
        // A board with less than half a GiB would read "0/0 GB".
        if (std::strcmp(memory, "0") == 0)
            std::snprintf(memory, sizeof memory, "%.1f/%.1f GB", m_cache.mem_used_gb,
                          m_cache.mem_total_gb);
        else
            std::snprintf(memory, sizeof memory, "%.0f/%.0f GB", m_cache.mem_used_gb,
                          m_cache.mem_total_gb);
        const std::string ram = std::string(" / ") + i18n.tr("RAM") + " " + memory;
        // Ordered from the most to the least detailed, because the search below takes the first
        // one that fits.
        candidates = {long_form + ram, short_form + ram, std::string(short_form) + " / " + memory,
                      short_form};
    } else {
        candidates = {long_form, short_form};
    }

    // A label that has not been laid out yet reports a width of 1, so the width is then derived
    // from the layout instead.
    int avail = gtk_widget_get_allocated_width(m_info_label);
    if (avail < 2)
        avail = m_horizontal ? TOTAL_W - 2 * OUTER_MARGIN : cards_width(m_last_window_w);

    // The same texts in the same font at the same width choose the same candidate:
    // skip the measuring, unless the label is a new one that shows none of them yet.
    std::string key = std::to_string(avail);
    // The font is part of the key because another font or size changes the measured widths while
    // the texts stay the same.
    if (const PangoFontDescription* font =
            pango_context_get_font_description(gtk_widget_get_pango_context(m_info_label))) {
        gchar* name = pango_font_description_to_string(font);
        key += '\n';
        key += name;
        g_free(name);
    }
    for (const std::string& candidate : candidates)
        key += '\n' + candidate;
    if (key == m_info_line_key) {
        const char* shown = gtk_label_get_text(GTK_LABEL(m_info_label));
        if (std::find(candidates.begin(), candidates.end(), shown) != candidates.end())
            return;
    }
    m_info_line_key = std::move(key);

    // At 20 pixels or less nothing is measured and the fullest text stays. Otherwise the first
    // that fits wins, and the last one serves if none does: for 120 pixels and widths of 210, 150,
    // 110 and 50, the third is chosen.
    const std::string* chosen = &candidates.front();
    if (avail > 20) {
        chosen = &candidates.back();
        for (const std::string& candidate : candidates) {
            if (text_width(m_info_label, candidate) <= avail) {
                chosen = &candidate;
                break;
            }
        }
    }
    set_text_if_changed(m_info_label, chosen->c_str());
}

// Returns how far busy CPUs run below their top clock, as a mean from 0 to 1. Without clock
// readings it returns -1, which blanks the label; without samples or busy CPUs it returns 0. Two
// busy CPUs at 3000 and 3800 of 4000 MHz fall short by 0.25 and 0.05, so the result is 0.15.
double App::compute_throttle() const {
    const std::vector<double>& freqs = m_cache.frequencies;
    const std::vector<double>& maxes = m_cache.max_frequencies;
    if (freqs.empty() || maxes.empty())
        return -1.0;
    if (m_cache.cores.empty())
        return 0.0;
    // The three lists come from separate calls and may differ in length; only indices present in
    // all of them are used.
    const size_t n = std::min({freqs.size(), maxes.size(), m_cache.cores.size()});
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        // Written as negated comparisons so that a NaN is skipped as well. Idle CPUs are left out
        // because they clock down without being throttled.
        if (!(maxes[i] > 0) || !(freqs[i] > 0) || !(m_cache.cores[i].usage >= BUSY_THRESHOLD))
            continue;
        // A clock above the stated maximum would give a negative shortfall and hide that of other
        // CPUs, so it counts as 0.
        sum += std::clamp(1.0 - freqs[i] / maxes[i], 0.0, 1.0);
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

void App::update_throttle_label() {
    if (!m_throttle_label)
        return;
    const double t = compute_throttle();
    if (t < 0) {
        set_text_if_changed(m_throttle_label, "");
        set_tooltip_if_changed(m_throttle_label, nullptr);
        return;
    }
    const bool thermal = m_sys_metrics->is_thermal_throttling();
    const double celsius = m_sys_metrics->get_temperature();
    const double limit = m_sys_metrics->get_temp_limit();
    const double percent = t * 100.0;
    const char* throttle = I18n::instance().tr("Throttle");

    double r = 0;
    double g = 0;
    double b = 0;
    const char* prefix = "";
    // Thermal throttling has its own warning colour whatever the percentage. Otherwise the colour
    // follows the load steps, so a shortfall of 0.15 gets the lowest one.
    if (thermal) {
        prefix = "🔥 ";
        r = m_dark ? 1.0 : 0.85;
        g = m_dark ? 0.35 : 0.1;
        b = m_dark ? 0.25 : 0.05;
    } else {
        usage_color(t, m_dark, r, g, b);
    }
    char markup[192];
    std::snprintf(markup, sizeof markup, "<span color='#%02x%02x%02x'>%s%s %.0f%%</span>",
                  channel(r), channel(g), channel(b), prefix, throttle, percent);
    set_markup_if_changed(m_throttle_label, markup);

    char tooltip[256];
    // Temperature and limit appear only when both are known. The percentage is added to them while
    // throttling is thermal, and stands alone when either is missing.
    if (thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%s: %.0f°C / %.0f°C\n%s %.0f%%", throttle, celsius,
                      limit, throttle, percent);
    else if (!thermal && celsius >= 0 && limit > 0)
        std::snprintf(tooltip, sizeof tooltip, "%.0f°C / %.0f°C", celsius, limit);
    else
        std::snprintf(tooltip, sizeof tooltip, "%s %.0f%%", throttle, percent);
    set_tooltip_if_changed(m_throttle_label, tooltip);
}

// Lists the same clock from the longest text to the shortest: 3456 gives "3.456 GHz", "3.5 GHz",
// "3.5G" and "3.5". Below 1000 there are three texts, in whole MHz. Zero, negative and NaN values
// give an empty list, which callers must expect.
std::vector<std::string> App::freq_texts(double mhz) {
    std::vector<std::string> texts;
    if (!(mhz > 0))
        return texts;
    char buf[32];
    auto add = [&](const char* pattern, double value) {
        std::snprintf(buf, sizeof buf, pattern, value);
        texts.emplace_back(buf);
    };
    if (mhz >= 1000) {
        const double ghz = mhz / 1000.0;
        add("%.3f GHz", ghz);
        add("%.1f GHz", ghz);
        add("%.1fG", ghz);
        add("%.1f", ghz);
    } else {
        add("%.0f MHz", mhz);
        add("%.0fM", mhz);
        add("%.0f", mhz);
    }
    return texts;
}

void App::usage_color(double u, bool dark, double& r, double& g, double& b) {
    // Both limits belong to the higher step: 0.7 gets the top colour and 0.3 the middle one. The
    // light theme uses darker shades of each.
    if (u >= 0.7) {
        r = dark ? 1.0 : 0.9;
        g = dark ? 0.35 : 0.2;
        b = dark ? 0.25 : 0.1;
    } else if (u >= 0.3) {
        r = dark ? 1.0 : 0.8;
        g = dark ? 0.75 : 0.6;
        b = dark ? 0.15 : 0.0;
    } else {
        r = dark ? 0.3 : 0.1;
        g = dark ? 0.85 : 0.6;
        b = dark ? 0.4 : 0.2;
    }
}
