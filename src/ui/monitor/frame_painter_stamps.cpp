#include "ui/monitor/frame_painter.h"

#include "ui/monitor/percent_readout.h"
#include "ui/render/chart_painter.h"
#include "ui/render/image_pixels.h"

#include <cmath>
#include <cstring>

FramePainter::FrameTextOptions::FrameTextOptions(cairo_t* like)
    : options(cairo_font_options_create()), antialias(cairo_get_antialias(like)) {
    chart_painter::effective_font_options(like, options);
    options_hash = cairo_font_options_hash(options);
    cairo_surface_get_device_scale(cairo_get_target(like), &sx, &sy);
}

FramePainter::FrameTextOptions::~FrameTextOptions() {
    cairo_font_options_destroy(options);
}

// The card is drawn again where its percentage lies, ink beyond its box included, as the
// toolkit would draw it there.
FramePainter::StaleChart FramePainter::stale_percent(GtkWidget* card, GtkWidget* title,
                                                     GtkWidget* percent) {
    StaleChart stale;
    stale.chart = percent;
    stale.backdrop = card;
    stale.count = 1;
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(percent, card, 0, 0, &x, &y)) {
        stale.never_painted = true;
        return stale;
    }
    GtkAllocation box;
    GtkAllocation ink;
    gtk_widget_get_allocation(percent, &box);
    gtk_widget_get_clip(percent, &ink);
    stale.areas[0] = GdkRectangle{x + ink.x - box.x, y + ink.y - box.y, ink.width, ink.height};
    stale.never_painted = !percent_readout::drawn(percent);
    // The title beside it shares its parent, so their ink is placed alike.
    GtkAllocation title_ink{};
    if (title)
        gtk_widget_get_clip(title, &title_ink);
    stale.owns_area = title && gtk_widget_get_parent(title) == gtk_widget_get_parent(percent) &&
                      !gdk_rectangle_intersect(&ink, &title_ink, nullptr);
    return stale;
}

void FramePainter::follow_percent_look(const std::vector<PlacedChart>& placed) {
    for (const PlacedChart& p : placed)
        if (p.stale.backdrop) {
            m_percent_texts.follow(p.stale.chart);
            return;
        }
}

// A card drawn where its percentage lies is kept as a picture of that area for each text,
// colour and look of the card; a frame copies it. Nothing else of the card draws there,
// so cards of one size and state look alike there.
bool FramePainter::stamp_percent_into(const StaleChart& stale, const FrameTextOptions& look,
                                      cairo_surface_t* image, int x, int y) {
    cairo_surface_t* picture = percent_stamp(stale, look);
    return picture && copy_pixels(picture, image, x, y);
}

cairo_surface_t* FramePainter::percent_stamp(const StaleChart& stale,
                                             const FrameTextOptions& frame) {
    if (!stale.owns_area || stale.count != 1 || !stale.backdrop)
        return nullptr;
    GtkWidget* card = stale.backdrop;
    GtkWidget* readout = stale.chart;
    const GdkRectangle& area = stale.areas[0];
    int rx = 0;
    int ry = 0;
    if (area.width <= 0 || area.height <= 0 ||
        !gtk_widget_translate_coordinates(readout, card, 0, 0, &rx, &ry))
        return nullptr;
    const double sx = frame.sx;
    const double sy = frame.sy;
    // Everything the picture shows besides its text, as raw numbers: formatting them cost
    // more than the copy of the picture.
    struct Look {
        int area[4];
        int card[2];
        int readout[4];
        int direction;
        int states[2];
        int scale[2];
        int antialias;
        unsigned generations[2];
        unsigned long font_options;
    } look;
    // Its padding is part of the key too.
    std::memset(&look, 0, sizeof look);
    look.area[0] = area.x;
    look.area[1] = area.y;
    look.area[2] = area.width;
    look.area[3] = area.height;
    look.card[0] = gtk_widget_get_allocated_width(card);
    look.card[1] = gtk_widget_get_allocated_height(card);
    look.readout[0] = rx;
    look.readout[1] = ry;
    look.readout[2] = gtk_widget_get_allocated_width(readout);
    look.readout[3] = gtk_widget_get_allocated_height(readout);
    look.direction = gtk_widget_get_direction(readout);
    look.states[0] = static_cast<int>(gtk_widget_get_state_flags(card));
    look.states[1] = static_cast<int>(gtk_widget_get_state_flags(readout));
    look.scale[0] = static_cast<int>(std::lround(sx * 1000));
    look.scale[1] = static_cast<int>(std::lround(sy * 1000));
    look.antialias = static_cast<int>(frame.antialias);
    look.generations[0] = m_percent_texts.generation();
    look.generations[1] = m_style_generation;
    look.font_options = frame.options_hash;
    std::string key = percent_readout::text(readout);
    key += '\n';
    key += percent_readout::colour(readout);
    key += '\n';
    key.append(reinterpret_cast<const char*>(&look), sizeof look);
    cairo_surface_t* picture = m_percent_stamps.find(key);
    if (!picture) {
        picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::ceil(area.width * sx)),
                                             static_cast<int>(std::ceil(area.height * sy)));
        cairo_surface_set_device_scale(picture, sx, sy);
        cairo_t* pcr = cairo_create(picture);
        cairo_set_font_options(pcr, frame.options);
        cairo_set_antialias(pcr, frame.antialias);
        cairo_translate(pcr, -area.x, -area.y);
        cairo_rectangle(pcr, area.x, area.y, area.width, area.height);
        cairo_clip(pcr);
        gtk_widget_draw(card, pcr);
        const bool ok = cairo_status(pcr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(pcr);
        cairo_surface_flush(picture);
        if (!ok) {
            cairo_surface_destroy(picture);
            return nullptr;
        }
        m_percent_stamps.keep(key, picture);
    }
    return picture;
}
