#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

// Layouts of short texts that come back again and again in a few colours, such as the
// percentages: each text and colour is laid out once, in the font that the widgets
// asking for it share, and kept until that font changes.
class TextCache {
public:
    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `text` in `colour` ("#rrggbb", or empty for the widget's own colour) as
    // `styled_like` would lay out its text; owned by the cache.
    PangoLayout* layout(GtkWidget* styled_like, const std::string& text, const std::string& colour);
    size_t size() const { return m_layouts.size(); }
    // Forgets every layout if `styled_like` no longer lays out as they were.
    void follow(GtkWidget* styled_like);
    // Counts the looks it has laid out in: a new font, direction or resolution moves it on.
    unsigned generation() const { return m_generation; }

private:
    bool same_look(PangoContext* context) const;
    void clear();

    // Like the widgets' contexts: their font, direction, resolution and font options.
    PangoContext* m_context = nullptr;
    std::map<std::string, PangoLayout*> m_layouts;
    unsigned m_generation = 0;
};
