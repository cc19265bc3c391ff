#pragma once

#include "look/theme.h"
#include "machine/snapshot.h"
#include "ui/render/stamp_cache.h"
#include "ui/render/text_cache.h"

#include <gtk/gtk.h>

#include <functional>
#include <vector>

class ActiveTheme;
namespace chart_painter {
class ChartLayer;
}

// Carried by every chart drawing area under "meta"; -1, -1 marks the total chart.
struct ChartMeta {
    int cpu_index = -1;
    int color_index = -1;
};

// Puts the window's charts and its cards' percentages on the screen: each chart from the
// snapshot the window shows, the percentages from pictures kept per text and look, and
// every second's changes in one frame of their own where the display server allows it.
class FramePainter {
public:
    // What a chart, or a card's percentage, shows differently from its last paint.
    struct StaleChart {
        GtkWidget* chart = nullptr;
        // Where `chart` paints on what lies beneath it, the widget drawn for it, in whose
        // coordinates the areas are; null where it paints opaquely.
        GtkWidget* backdrop = nullptr;
        GdkRectangle areas[2] = {};
        int count = 0;
        // Never painted yet: new content, perhaps before its first layout.
        bool never_painted = false;
        // A percentage whose area nothing else of its card draws on.
        bool owns_area = false;
    };
    // A stale chart or percentage with its place in the window.
    struct PlacedChart {
        StaleChart stale;
        int x;
        int y;
    };
    // The colour of a group of CPUs by its index.
    using GroupColour = std::function<Rgb(int)>;

    // Charts show `shown`, which the window keeps and the painter only reads.
    FramePainter(const ActiveTheme& theme, const Snapshot& shown, GroupColour colour);
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    // A drawing area that paints the chart of `cpu_index`, -1 for the total.
    GtkWidget* new_chart(int cpu_index, int color_index);
    // `bar` paints as the colour bar of group `color_index`.
    void paint_colour_bar(GtkWidget* bar, int color_index);
    // A new look of `card` draws its percentages afresh.
    void follow_card_look(GtkWidget* card);
    // Where the cards' percentages are laid out.
    TextCache& percent_texts() { return m_percent_texts; }
    // Moves on whenever a card's look may have changed.
    unsigned style_generation() const { return m_style_generation; }

    // Draws the toolkit's frames of `window` where they hold just what the painter left.
    void watch_window(GtkWidget* window);
    // What a chart or a card's percentage shows differently from its last paint.
    StaleChart stale_chart(GtkWidget* chart) const;
    static StaleChart stale_percent(GtkWidget* card, GtkWidget* title, GtkWidget* percent);
    // Puts the stale charts and percentages of `window` on the screen; `laid_out` is false
    // while a new text direction waits for its layout.
    void repaint(GtkWidget* window, const std::vector<StaleChart>& stale, bool laid_out);
    // The content it was left is gone.
    void forget_frame() { m_toolkit_frame.clear(); }

private:
    friend struct MonitorTestAccess;

    // What a chart is painted through, and what it showed at its last paint.
    static chart_painter::ChartLayer& chart_layer(GtkWidget* chart);
    // Into the frame of `cr`, which is clipped to `region`, the union of their areas.
    void draw_in_frame(GtkWidget* window, cairo_t* cr, const std::vector<PlacedChart>& placed,
                       const cairo_region_t* region);
    // The charts and percentages of `placed` drawn into `image`, whose corner is the corner
    // of `extents`, as `cr` would draw them.
    void fill_frame(cairo_t* cr, cairo_surface_t* image, const std::vector<PlacedChart>& placed,
                    const cairo_rectangle_int_t& extents);
    // Straight into the frame's `image` at device pixel x, y, as `like` would draw them;
    // false where only the toolkit's drawing will do.
    bool paint_chart_into(GtkWidget* chart, cairo_t* like, cairo_surface_t* image, int x, int y);
    // What the pictures of one frame's percentages share, found once a frame: what they are
    // drawn into (its font options, antialiasing and scale).
    struct FrameTextOptions {
        explicit FrameTextOptions(cairo_t* like);
        ~FrameTextOptions();
        FrameTextOptions(const FrameTextOptions&) = delete;
        FrameTextOptions& operator=(const FrameTextOptions&) = delete;
        cairo_font_options_t* options;
        unsigned long options_hash;
        cairo_antialias_t antialias;
        double sx = 1;
        double sy = 1;
    };
    // The percentages' text cache follows their look, which all of them share.
    void follow_percent_look(const std::vector<PlacedChart>& placed);
    bool stamp_percent_into(const StaleChart& stale, const FrameTextOptions& look,
                            cairo_surface_t* image, int x, int y);
    // The picture of a stale percentage's area, kept by the painter; null where none will do.
    cairo_surface_t* percent_stamp(const StaleChart& stale, const FrameTextOptions& look);
    static gboolean draw_window(GtkWidget* widget, cairo_t* cr, gpointer painter);
    bool draw_toolkit_frame(cairo_t* cr);
    static gboolean draw_chart(GtkWidget* widget, cairo_t* cr, gpointer painter);
    static gboolean draw_color_bar(GtkWidget* widget, cairo_t* cr, gpointer painter);

    const ActiveTheme& m_theme;
    const Snapshot& m_shown;
    GroupColour m_group_colour;
    // The cards' percentages, laid out once for every text and colour they show.
    TextCache m_percent_texts;
    // And as pictures on their cards' background, copied into each frame.
    StampCache m_percent_stamps;
    // Where the toolkit's frame is the only way to the screen (Wayland): the stale charts and
    // percentages it was asked to draw, drawn by the painter itself when that is all the
    // frame holds.
    std::vector<PlacedChart> m_toolkit_frame;
    unsigned m_style_generation = 0;
};
