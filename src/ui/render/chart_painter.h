#pragma once

#include "look/theme.h"
#include "machine/snapshot.h"
#include "ui/render/chart_damage.h"

#include <cairo.h>

#include <deque>
#include <string>
#include <vector>

// Painting of the history charts and the cluster colour bars onto any cairo context: a
// chart is its background, grid, the clock text, the filled graph with its line, and for
// the total chart its percentage.
namespace chart_painter {

// The overlay lies within this many rows from the top: 4 of margin and a size-12 text.
inline constexpr int PERCENT_ROWS = 24;

// The window's text direction: the total's percentage sits where a line of text ends, as
// the cards' percentages do.
enum class Direction { LEFT_TO_RIGHT, RIGHT_TO_LEFT };

void paint_chart(cairo_t* cr, int w, int h, const std::deque<double>& history, const Rgb& accent,
                 const Palette& pal, const std::vector<std::string>& clock_texts, double pct,
                 Direction direction = Direction::LEFT_TO_RIGHT,
                 double line_width = chart_damage::LINE_WIDTH);
// Background, grid and clock text: everything under the graph.
void paint_layer(cairo_t* cr, int w, int h, const std::vector<std::string>& clock_texts,
                 const Palette& pal);
void paint_graph(cairo_t* cr, int w, int h, const std::deque<double>& history, const Rgb& accent,
                 double line_width = chart_damage::LINE_WIDTH);
// The total's percentage in its corner; nothing below 0 or on a chart too narrow for it.
void paint_percent(cairo_t* cr, int w, double pct, const Palette& pal, Direction direction);
// The longest clock text that fits, faintly, in the middle.
void paint_clock_text(cairo_t* cr, int w, int h, const std::vector<std::string>& texts,
                      const Palette& pal);
void paint_colour_bar(cairo_t* cr, double h, const Rgb& colour);
// The font options text drawn through `cr` takes: its target's, with its own over them.
void effective_font_options(cairo_t* cr, cairo_font_options_t* options);
// The overlay's text and band: two totals that print alike in the same colour look alike.
std::string percent_look(double pct);

// What a chart shows from a snapshot: a CPU's history and clock, or for CPU -1 the total's
// history, percentage and the highest clock.
struct ChartInputs {
    const std::deque<double>* history = nullptr;
    double mhz = 0.0;
    double pct = -1.0;
};
// Points into `snapshot`, which must outlive it.
ChartInputs chart_inputs(const Snapshot& snapshot, int cpu_index);

class ChartLayer;
// The chart as paint_chart() paints it, through the layer kept between paints; the layer
// remembers what it showed.
void draw_through_layer(ChartLayer& layer, cairo_t* cr, int w, int h, const ChartInputs& in,
                        const Rgb& accent, const Palette& pal,
                        Direction direction = Direction::LEFT_TO_RIGHT);

// A chart's static layer, and the chart rendered over it, with what they were painted
// from: a repaint with the same inputs only copies the chart, and new values only add the
// graph to a copy of the layer. Any change of the layer's inputs paints it anew.
class ChartLayer {
public:
    ChartLayer();
    ~ChartLayer();
    ChartLayer(const ChartLayer&) = delete;
    ChartLayer& operator=(const ChartLayer&) = delete;

    // The clock texts follow from the clock alone; a new clock formats them again.
    void set_clock(double mhz);
    const std::vector<std::string>& clock_texts() const { return m_clock_texts; }
    // Paints the chart of `in` into `cr`: the layer with the graph rasterized over it, kept
    // until an input changes; false when it cannot be had and the caller paints directly.
    bool paint(cairo_t* cr, int w, int h, const Palette& pal, const ChartInputs& in,
               const Rgb& accent, Direction direction);
    // The chart of `in` straight into `image` (RGB24, drawn as `like` would draw it) with
    // its corner at device pixel x, y: the layer's pixels copied there and the graph
    // rasterized over them, the total's percentage drawn through `like`; `shown` follows.
    // False where it cannot, and the caller paints it otherwise.
    bool paint_into(cairo_t* like, cairo_surface_t* image, int x, int y, int w, int h,
                    const Palette& pal, const ChartInputs& in, const Rgb& accent,
                    Direction direction);
    // What `shown` records after the chart of `in` was painted.
    void note_shown(int w, int h, const Palette& pal, const ChartInputs& in, const Rgb& accent,
                    Direction direction);

    // What the whole chart showed after its last paint, so a refresh repaints only what
    // changed since.
    struct Shown {
        bool painted = false;
        int w = 0;
        int h = 0;
        bool dark = false;
        Rgb accent;
        double mhz = 0.0;
        std::string percent;
        Direction direction = Direction::LEFT_TO_RIGHT;
        std::deque<double> history;
    };
    Shown shown;

private:
    // The scale and drawing state a layer was rendered for: a layer copied onto anything
    // else could differ in its sharpness, its antialiasing or its glyphs.
    // The layer is an image at the target's scale; its text takes the font options the
    // target would draw it with, its own merged with the context's.
    struct Target {
        double scale_x = 0.0;
        double scale_y = 0.0;
        cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
        unsigned long font_options = 0;
        bool operator==(const Target&) const = default;
    };
    // What the chart image was rendered from, over the layer.
    struct Rendered {
        std::deque<double> history;
        Rgb accent;
        std::string percent;
        bool high_contrast = false;
        Direction direction = Direction::LEFT_TO_RIGHT;
        bool operator==(const Rendered& o) const {
            return history == o.history && accent.r == o.accent.r && accent.g == o.accent.g &&
                   accent.b == o.accent.b && percent == o.percent &&
                   high_contrast == o.high_contrast && direction == o.direction;
        }
    };
    Target target_of(cairo_t* cr);
    void render(const ChartInputs& in, const Rgb& accent, const Palette& pal, Direction direction);
    void drop();
    bool fits(int w, int h, const Target& target, const Palette& pal) const;
    bool build(cairo_t* cr, int w, int h, const Target& target, const Palette& pal);

    // The layer with the fill over all of it, in the accent it was made for.
    cairo_surface_t* filled(const Rgb& accent);

    cairo_surface_t* m_surface = nullptr;
    cairo_surface_t* m_chart = nullptr;
    cairo_surface_t* m_filled = nullptr;
    Rgb m_filled_accent;
    Rendered m_rendered;
    bool m_rendered_valid = false;
    // The target's font options with the context's over them, for the texts in the images.
    cairo_font_options_t* m_options = nullptr;
    int m_w = 0;
    int m_h = 0;
    Target m_target;
    std::string m_chart_bg;
    double m_ink = 0.0;
    double m_grid_alpha = 0.0;
    double m_clock_text_alpha = 0.0;
    std::vector<std::string> m_clock_texts;
    bool m_have_mhz = false;
    double m_mhz = 0.0;
    cairo_font_options_t* m_scratch = nullptr;
};

} // namespace chart_painter
