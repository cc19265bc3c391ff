/*
 * Hands out Pango layouts keyed by colour and text, all made in one context that the cache creates
 * from a widget. Each request first compares the asking widget's context with that one; a
 * difference drops the context and every layout and starts afresh. Returned layouts are borrowed,
 * so a later request from a widget with another look frees them.
 */
#include "ui/render/text_cache.h"

TextCache::~TextCache() {
    clear();
}

void TextCache::clear() {
    for (auto& [key, layout] : m_layouts)
        g_object_unref(layout);
    m_layouts.clear();
    if (m_context)
        g_object_unref(m_context);
    m_context = nullptr;
}

bool TextCache::same_look(PangoContext* context) const {
    // With no context yet nothing matches, so the first follow() makes one.
    if (!m_context)
        return false;
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    const cairo_font_options_t* kept = pango_cairo_context_get_font_options(m_context);
    // Two contexts without options count as equal; one with and one without do not.
    const bool same_options =
        options && kept ? cairo_font_options_equal(options, kept) != 0 : !options && !kept;
    return same_options &&
           pango_font_description_equal(pango_context_get_font_description(context),
                                        pango_context_get_font_description(m_context)) &&
           pango_context_get_base_dir(context) == pango_context_get_base_dir(m_context) &&
           pango_cairo_context_get_resolution(context) ==
               pango_cairo_context_get_resolution(m_context) &&
           pango_context_get_font_map(context) == pango_context_get_font_map(m_context);
}

void TextCache::follow(GtkWidget* styled_like) {
    // Every widget has a context of its own; theirs share a look, which a new font, text
    // scale or text direction changes.
    if (same_look(gtk_widget_get_pango_context(styled_like)))
        return;
    clear();
    m_context = gtk_widget_create_pango_context(styled_like);
    ++m_generation;
}

PangoLayout* TextCache::layout(GtkWidget* styled_like, const std::string& text,
                               const std::string& colour) {
    follow(styled_like);
    // The newline keeps the parts distinct: "#ff0000" and "42%" give "#ff0000\n42%".
    std::string key = colour;
    key += '\n';
    key += text;
    auto found = m_layouts.find(key);
    if (found != m_layouts.end())
        return found->second;
    PangoLayout* made = pango_layout_new(m_context);
    pango_layout_set_text(made, text.c_str(), -1);
    PangoColor parsed;
    // An empty or unreadable colour adds no attribute, so the text takes the colour it is drawn
    // with.
    if (!colour.empty() && pango_color_parse(&parsed, colour.c_str())) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes,
                               pango_attr_foreground_new(parsed.red, parsed.green, parsed.blue));
        pango_layout_set_attributes(made, attributes);
        pango_attr_list_unref(attributes);
    }
    m_layouts.emplace(std::move(key), made);
    return made;
}
