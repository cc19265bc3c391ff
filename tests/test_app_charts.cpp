#include "app_fixture.h"
#include "chart_tolerance.h"
#include "pinned_fonts.h"
#include "shown_window.h"
#include "store/colour_slots.h"
#include "store/settings.h"
#include "ui/monitor/chart_holder.h"
#include "ui/monitor/readout_format.h"
#include "ui/render/chart_painter.h"

#include <gtest/gtest.h>

#include <cairo.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// An offscreen ARGB surface to paint a chart into and read back.
class Canvas {
public:
    // The surface member is declared before the context, so it is already initialised when
    // cairo_create() uses it; the two members must keep that order. A new image surface starts
    // fully transparent.
    Canvas(int w, int h)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
          m_cr(cairo_create(m_surface)) {}
    // The context holds its own reference to the surface, so each of the two calls gives up one
    // reference and the second one frees the pixels.
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // Both members are owning pointers, so a copy would release the same cairo objects twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return m_cr; }
    int width() const { return cairo_image_surface_get_width(m_surface); }
    int height() const { return cairo_image_surface_get_height(m_surface); }

    // Reads one pixel with its colour channels as cairo stores them, already multiplied by alpha,
    // so they equal the plain colour only where alpha is 255. The coordinates are not checked and
    // must lie inside the canvas.
    Pixel at(int x, int y) {
        // Cairo may still hold drawing back; the flush makes the raw bytes current before they are
        // read.
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        uint32_t v = 0;
        // A row starts at y * stride, which may be more than width * 4 bytes. Copying four bytes
        // into a uint32_t gives alpha in the top byte on either byte order, because cairo defines
        // the format as a native 32-bit value.
        std::memcpy(&v, data + y * stride + x * 4, 4);
        return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>(v & 0xFF), static_cast<int>(v >> 24)};
    }

    // Returns the canvas row by row, so pixel (x, y) is at index y * width() + x.
    std::vector<uint32_t> pixels() {
        std::vector<uint32_t> out;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const Pixel p = at(x, y);
                // Alpha is dropped here: red 1, green 2, blue 3 becomes 0x010203 whatever the
                // alpha was.
                out.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
            }
        return out;
    }
    // The same chart by the measure of chart pictures; both opaque.
    ::testing::AssertionResult alike(Canvas& other) {
        // One rectangle covers the whole canvas, so no pixel falls under the exact comparison
        // meant for what lies outside charts. The width of this canvas is used for both pictures,
        // which therefore must be of one size.
        return alike_with_charts(pixels(), other.pixels(), width(),
                                 {GdkRectangle{0, 0, width(), height()}});
    }

    // Exact comparison, alpha included. The loops run over this canvas's size, so the other must
    // be at least as large.
    bool same_as(Canvas& other) {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const Pixel a = at(x, y);
                const Pixel b = other.at(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
                    return false;
            }
        return true;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

Pixel rgb(const std::string& hex) {
    Rgb c;
    hex_to_rgb(hex, c);
    // Rounding rather than truncating brings a channel back to its whole value: 128 / 255.0 times
    // 255 stays 128 even if the product lands just below it.
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255)), 255};
}

// Compares channel by channel and ignores alpha, so a difference of 3 in one channel is enough to
// fail at the default tolerance. Callers pass 0 to detect faint grid lines and 12 to look past
// them.
bool near(const Pixel& p, const Pixel& q, int tolerance = 2) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

::testing::AssertionResult is(const Pixel& p, const Pixel& q) {
    if (near(p, q))
        return ::testing::AssertionSuccess();
    // The message carries both colours, as the caller's EXPECT_TRUE would otherwise show just the
    // expression.
    return ::testing::AssertionFailure() << "pixel " << p.r << "," << p.g << "," << p.b
                                         << " is not " << q.r << "," << q.g << "," << q.b;
}

// Equal to #0080D9. Its red channel is zero, so a tint towards it shows as a clear drop in red on
// a light background.
const Rgb BLUE{0.0, 128 / 255.0, 217 / 255.0};

constexpr chart_painter::Direction LTR = chart_painter::Direction::LEFT_TO_RIGHT;
constexpr chart_painter::Direction RTL = chart_painter::Direction::RIGHT_TO_LEFT;

// Paints straight into the canvas with no layer kept in between. With the defaults neither a text
// nor a percentage is drawn, because a negative pct stands for no value.
void paint(Canvas& canvas, const std::deque<double>& history, const Palette& pal,
           const std::vector<std::string>& ghost = {}, double pct = -1.0,
           chart_painter::Direction direction = LTR) {
    chart_painter::paint_chart(canvas.cr(), canvas.width(), canvas.height(), history, BLUE, pal,
                               ghost, pct, direction);
}

// An empty history leaves just the background and the grid to look at.
TEST(PaintChart, BackgroundOfEachPalette) {
    for (const Palette& pal : {Palette::light_look(), Palette::dark_look()}) {
        SCOPED_TRACE(pal.chart_bg);
        Canvas canvas(60, 40);
        paint(canvas, {}, pal);
        // Away from the grid lines at 10, 20 and 30.
        EXPECT_TRUE(is(canvas.at(5, 5), rgb(pal.chart_bg)));
        // The last pixel of the canvas shows that the fill reaches the far edges.
        EXPECT_TRUE(is(canvas.at(59, 39), rgb(pal.chart_bg)));
        // The grid is faint, so tolerance 0 is needed to tell it from the background.
        EXPECT_FALSE(near(canvas.at(30, 20), rgb(pal.chart_bg), 0)) << "grid line at 50 %";
    }
    // A background that cannot be read as a colour comes out black instead of leaving the canvas
    // unpainted or failing.
    Palette broken = Palette::light_look();
    broken.chart_bg = "not a colour";
    Canvas canvas(60, 40);
    paint(canvas, {}, broken);
    EXPECT_TRUE(is(canvas.at(5, 5), Pixel{0, 0, 0, 255}));
}

// The topmost row in column x whose pixel is far from the background.
int top_of_graph(Canvas& canvas, int x, const Pixel& bg) {
    // The tolerance of 12 lets the scan pass over the faint grid lines and stop at the graph's own
    // line.
    for (int y = 0; y < canvas.height(); ++y)
        if (!near(canvas.at(x, y), bg, 12))
            return y;
    // No row was found. Callers check a lower bound as well, since -1 would satisfy an upper bound
    // alone.
    return -1;
}

// Sixty equal samples span the full width in 59 steps, 2 pixels each at a width of 118, so the
// line must be level in the three columns looked at.
TEST(PaintChart, LineHeightFollowsTheHistory) {
    const Palette pal = Palette::light_look();
    const Pixel bg = rgb(pal.chart_bg);
    struct Case {
        double value;
        int line_y; // (1 - value) * 100
    } cases[] = {{0.6, 40}, {0.9, 10}, {0.35, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Canvas canvas(118, 100);
        paint(canvas, std::deque<double>(60, c.value), pal);
        for (int x : {10, 59, 110}) {
            // The line has some thickness around its exact height, so its first row may be the one
            // above: 39 or 40 for a value of 0.6.
            const int top = top_of_graph(canvas, x, bg);
            EXPECT_GE(top, c.line_y - 1) << x;
            EXPECT_LE(top, c.line_y) << x;
        }
        // Under the line the area is tinted towards the accent; above it is background.
        const Pixel below = canvas.at(59, c.line_y + 5);
        EXPECT_LT(below.r, bg.r - 20);
        // Rows 35, 5 and 60 for the three cases lie clear of the grid at a quarter, half and three
        // quarters of the height, so plain background is expected there.
        EXPECT_TRUE(is(canvas.at(59, c.line_y - 5), bg));
    }
}

// A history shorter than 60 samples is aligned to the right, and the space to its left stays
// empty.
TEST(PaintChart, NewestSampleSitsAtTheRightEdge) {
    const Palette pal = Palette::light_look();
    const Pixel bg = rgb(pal.chart_bg);
    Canvas canvas(118, 100);
    // Ten samples fill the last nine steps: x from 50/59 * 118 = 100 to 118.
    paint(canvas, std::deque<double>(10, 0.8), pal);
    // Columns 97 and 103 lie 3 pixels on either side of the first sample at x = 100, which leaves
    // room for the line's thickness. Row 60 is well below the line at (1 - 0.8) * 100 = 20, so it
    // falls in the tinted area.
    EXPECT_TRUE(is(canvas.at(97, 60), bg));
    EXPECT_FALSE(near(canvas.at(103, 60), bg, 12));
    EXPECT_FALSE(near(canvas.at(117, 60), bg, 12));

    // A rising last sample: the peak is drawn in the last column only.
    std::deque<double> rising(59, 0.0);
    // With 60 samples the last step runs from x = 116 to 118, so the climb from 0 to 1 takes place
    // in the last two columns and reaches the top at the right edge.
    rising.push_back(1.0);
    Canvas spike(118, 100);
    paint(spike, rising, pal);
    // This rules out -1, which the next check would accept as being near the top.
    EXPECT_GE(top_of_graph(spike, 117, bg), 0);
    EXPECT_LE(top_of_graph(spike, 117, bg), 3);
    // Column 100 still belongs to the zeros, so its line stays near the bottom.
    EXPECT_GT(top_of_graph(spike, 100, bg), 80);
}

// The cases come in pairs, one pixel below a limit and exactly at it: heights 19 and 20, then
// widths 17 and 18.
TEST(PaintChart, GhostTextNeedsTwentyPixelsOfHeightAndEighteenOfWidth) {
    const Palette pal = Palette::light_look();
    struct Case {
        int w, h;
        // Candidate texts in order of preference, longest first; the painter picks one that fits.
        std::vector<std::string> ghost;
        bool ghost_drawn;
    } cases[] = {
        {80, 19, readout_format::freq_texts(4700), false},
        {80, 20, readout_format::freq_texts(4700), true},
        {17, 40, {"8"}, false},
        {18, 40, {"8"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The two canvases differ in nothing but the ghost text passed to the painter, so a single
        // differing pixel proves that the text was drawn.
        Canvas with(c.w, c.h);
        Canvas without(c.w, c.h);
        paint(with, {}, pal, c.ghost);
        paint(without, {}, pal);
        EXPECT_EQ(!with.same_as(without), c.ghost_drawn);
    }
}

// Forty characters in the 34 pixels left by a margin of 6 get 0.85 pixels each, so the text is
// dropped instead of being shrunk until it cannot be read.
TEST(PaintChart, GhostTextTooSmallEvenShortIsLeftOut) {
    const Palette pal = Palette::light_look();
    Canvas with(40, 40);
    Canvas without(40, 40);
    // 34 pixels for a text of 40 characters would need a size far below 7.
    paint(with, {}, pal, {std::string(40, '8')});
    paint(without, {}, pal);
    EXPECT_TRUE(with.same_as(without));
    // The same long text followed by a short one: a candidate that does not fit must not keep the
    // next from being tried.
    Canvas shortened(40, 40);
    paint(shortened, {}, pal, {std::string(40, '8'), "4.7"});
    EXPECT_FALSE(shortened.same_as(without));
}

// Bounding box of the pixels that differ from `bg` in a region.
struct Box {
    // Starts inverted, so the first pixel found replaces all four bounds through min and max. An
    // x1 of -1 afterwards means that nothing was found. Both ends are inclusive, so the width is
    // x1 - x0 + 1.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    // Filled by ink_box() but left at its default by ghost_box().
    Pixel strongest{};
};

// Searches just the columns from x_from rightwards and the rows above y_to, so a test can confine
// it to one corner. The distance is the sum over the three channels, unlike in near().
Box ink_box(Canvas& canvas, const Pixel& bg, int x_from, int y_to) {
    Box box;
    int best = 0;
    for (int y = 0; y < y_to; ++y)
        for (int x = x_from; x < canvas.width(); ++x) {
            const Pixel p = canvas.at(x, y);
            const int d = std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b);
            // Faint grid lines and the palest edges of the letters stay below 40 and do not widen
            // the box.
            if (d < 40)
                continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
            // Keeps the pixel furthest from the background, which is one the text covers fully;
            // the smoothed edges of letters are mixed with the background and would give a wrong
            // colour.
            if (d > best) {
                best = d;
                box.strongest = p;
            }
        }
    return box;
}

// Checks the fill against the blend worked out by hand, one row at a time.
TEST(PaintChart, AreaFadesFromTopToBottom) {
    const Palette pal = Palette::light_look();
    const Pixel bg = rgb(pal.chart_bg);
    Canvas canvas(118, 100);
    // A full history: the area covers the whole chart under a line along the top edge.
    paint(canvas, std::deque<double>(60, 1.0), pal);
    // The rows stay away from the line along the top edge and from the grid at 25, 50 and 75,
    // since either would alter the blended colour.
    struct Case {
        int y;
    } cases[] = {{5}, {40}, {60}, {90}, {98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // Opacity 0.55 at the top edge to 0.04 at the bottom, taken at the pixel's centre.
        const double alpha = 0.55 + (0.04 - 0.55) * (c.y + 0.5) / 100.0;
        // The background channel runs from 0 to 255 and the accent from 0 to 1, hence the factor
        // of 255 on one side. At row 40 alpha is 0.55 - 0.51 * 0.405 = 0.343, so a channel of 200
        // under an accent of 0 becomes 200 * 0.657 = 131.
        auto mix = [&](int from, double to) {
            return static_cast<int>(std::lround(from * (1 - alpha) + to * 255 * alpha));
        };
        EXPECT_TRUE(is(canvas.at(59, c.y),
                       Pixel{mix(bg.r, BLUE.r), mix(bg.g, BLUE.g), mix(bg.b, BLUE.b), 255}));
    }
}

// Box of the pixels at least `threshold` away from `bg`.
Box ghost_box(Canvas& canvas, const Pixel& bg, int threshold) {
    // Unlike ink_box() it searches the whole canvas and leaves the threshold to the caller.
    Box box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Pixel p = canvas.at(x, y);
            if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) < threshold)
                continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    return box;
}

// Ink size of `text` in bold monospace at `size`.
cairo_text_extents_t ink_of(const std::string& text, double size) {
    // Measuring needs a context with a font selected but draws nothing, so a single pixel is
    // enough. The face and weight must be those of the painter's ghost text, or the sizes compared
    // later would not belong together.
    Canvas scratch(1, 1);
    cairo_select_font_face(scratch.cr(), "monospace", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(scratch.cr(), size);
    cairo_text_extents_t ext;
    cairo_text_extents(scratch.cr(), text.c_str(), &ext);
    // The width and height are those of the ink itself, not of the advance to the next character,
    // so they can be set against a box of coloured pixels.
    return ext;
}

// Infers which candidate was drawn, and at what size, from the extent and the centre of its ink.
TEST(PaintChart, GhostTextIsCentredAtItsSize) {
    const Palette pal = Palette::light_look();
    const Pixel bg = rgb(pal.chart_bg);
    // The same clock at falling lengths, so that the painter can give up precision when space is
    // short.
    const std::vector<std::string> clock = {"4.700 GHz", "4.7 GHz", "4.7G", "4.7"};
    struct Case {
        int w, h;
        std::vector<std::string> ghost;
        std::string shown;
        double size; // 0: scaled down to the width less 6
    } cases[] = {
        {80, 40, {"8"}, "8", 16.8},
        {80, 60, {"8"}, "8", 18.0},
        {200, 40, clock, "4.700 GHz", 16.8},
        // The first text fits only below size 9; the second fits at the full size.
        {50, 40, {"4.700 GHz", "4.7"}, "4.7", 16.8},
        // The first text still reaches size 9 when scaled, and wins.
        {60, 40, clock, "4.700 GHz", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.shown);
        Canvas canvas(c.w, c.h);
        paint(canvas, {}, pal, c.ghost);
        // Ghost ink stands out more than the faint grid lines.
        const Box box = ghost_box(canvas, bg, 45);
        ASSERT_GE(box.x1, 0) << "no ghost text";
        // Text width grows in proportion to the font size, so the size that just fits follows from
        // one measurement. If the text were 90 wide at 16.8, a chart of width 60 would leave 54
        // pixels and give 16.8 * 54 / 90 = 10.08.
        const double size = c.size > 0 ? c.size : 16.8 * (c.w - 6) / ink_of(c.shown, 16.8).width;
        // Depends on the font in use. Below 9 the painter would go on to a shorter text, and the
        // comparison with c.shown would no longer mean anything.
        ASSERT_GE(size, 9.0);
        const cairo_text_extents_t ext = ink_of(c.shown, size);
        EXPECT_NEAR(box.x1 - box.x0 + 1, ext.width, 2.0);
        EXPECT_NEAR(box.y1 - box.y0 + 1, ext.height, 2.0);
        // Adding 1 turns the inclusive last column into its right edge: ink in columns 30 to 49 is
        // centred at (30 + 49 + 1) / 2 = 40, the middle of a chart 80 wide.
        EXPECT_NEAR((box.x0 + box.x1 + 1) / 2.0, c.w / 2.0, 1.0);
        EXPECT_NEAR((box.y0 + box.y1 + 1) / 2.0, c.h / 2.0, 1.0);
    }
}

// With no history and no ghost text, the percentage is the one strong mark on the canvas.
TEST(PaintChart, TotalPercentOverlay) {
    const Palette pal = Palette::light_look();
    const Pixel bg = rgb(pal.chart_bg);
    Canvas canvas(120, 60);
    paint(canvas, {}, pal, {}, 0.37);
    // Limits the search to the right half and the top 20 rows, where the left-to-right overlay
    // belongs.
    const Box box = ink_box(canvas, bg, 60, 20);
    ASSERT_GE(box.x1, 0) << "no overlay drawn";
    // 4 pixels from the top and right edges.
    EXPECT_NEAR(box.x1, 120 - 4 - 1, 1);
    EXPECT_NEAR(box.y0, 4, 1);
    // The medium colour (0.8, 0.6, 0.0) at 90 % over the background.
    EXPECT_TRUE(is(box.strongest, Pixel{208, 162, 24, 255}));

    // Right to left it sits as far from the left edge, where the cards' percentages go.
    Canvas mirrored(120, 60);
    paint(mirrored, {}, pal, {}, 0.37, RTL);
    // Searches from column 0 across the full width, so the check on x1 below also shows that
    // nothing is left on the right.
    const Box left = ink_box(mirrored, bg, 0, 20);
    EXPECT_NEAR(left.x0, 4, 1);
    EXPECT_LT(left.x1, 60);
    EXPECT_NEAR(left.y0, 4, 1);
    // The same text at the same size must cover the same number of columns; mirroring moves it and
    // does not reshape it.
    EXPECT_EQ(left.x1 - left.x0, box.x1 - box.x0);

    // Two separate reasons for leaving the overlay out: a chart too narrow for it although there
    // is a value, and a negative percentage on a chart that is wide enough.
    struct Case {
        int w;
        double pct;
    } none[] = {{40, 0.37}, {120, -1.0}};
    for (const Case& c : none) {
        SCOPED_TRACE(c.w);
        Canvas with(c.w, 60);
        Canvas without(c.w, 60);
        paint(with, {}, pal, {}, c.pct);
        paint(without, {}, pal);
        EXPECT_TRUE(with.same_as(without));
    }
}

// Takes in values that are not finite or lie outside 0 to 1, more samples than the 60 a chart
// spans, and a single sample, which has no second point to draw a line to.
TEST(PaintChart, OddHistoriesDoNotBreakThePainter) {
    const Palette pal = Palette::dark_look();
    std::deque<double> odd = {NAN, 0.5, INFINITY, -3.0, 7.0};
    std::deque<double> overlong(90, 0.5);
    for (const std::deque<double>& history : {odd, overlong, std::deque<double>{0.4}}) {
        Canvas canvas(54, 40);
        paint(canvas, history, pal, readout_format::freq_texts(3200), 0.5);
        // A cairo context keeps its first error and ignores later drawing, so one look at the end
        // covers the whole paint.
        EXPECT_EQ(cairo_status(canvas.cr()), CAIRO_STATUS_SUCCESS);
    }
    // At one pixel there is no room left once any margin is taken off, so sizes worked out from
    // the width come close to zero or below.
    Canvas tiny(1, 1);
    paint(tiny, overlong, pal, readout_format::freq_texts(3200), 0.5);
    EXPECT_EQ(cairo_status(tiny.cr()), CAIRO_STATUS_SUCCESS);
}

class ChartWidgetTest : public ::testing::Test {
protected:
    // gtk_init_check() returns when there is no display, where gtk_init() would end the process,
    // so SetUp() can skip the test.
    static void SetUpTestSuite() { gtk_init_check(nullptr, nullptr); }
    void SetUp() override {
        if (!gdk_display_get_default())
            GTEST_SKIP() << "no display";
        // A full copy of the settings, because tests change the shared instance in place.
        m_saved = SettingsStore::instance().get();
    }
    void TearDown() override { SettingsStore::instance().mutable_get() = m_saved; }

    // Draws CPU `cpu`'s chart (-1: the total's) as the window draws it, through a layer
    // kept between paints.
    void draw(cairo_t* cr, int cpu, int colour, int w, int h) {
        chart_painter::draw_through_layer(m_layer, cr, w, h,
                                          chart_painter::chart_inputs(m_cache, cpu), accent(colour),
                                          palette(), LTR);
    }
    // Looks the colour up on each call, so a setting changed in the middle of a test counts from
    // the next draw.
    Rgb accent(int colour) const { return group_color(SettingsStore::instance().get(), colour); }
    const Palette& palette() const { return Palette::for_theme(m_dark); }

    Settings m_saved;
    // The data the charts are drawn from; a test fills in the parts it needs and draw() turns them
    // into the painter's inputs.
    Snapshot m_cache;
    bool m_dark = false;
    // Lives as long as the fixture object, which is made anew for each test, so it carries over
    // between draws in one test but not between tests.
    chart_painter::ChartLayer m_layer;
};

// Asks for CPU 5 while the snapshot holds one core, so the lookup must come back empty rather than
// read past the end.
TEST_F(ChartWidgetTest, CoreChartBeyondTheCacheShowsOnlyBackgroundAndGrid) {
    m_cache.cores = {CoreStats{0.5, std::deque<double>(60, 0.5)}};
    m_cache.frequencies = {3000};
    Canvas drawn(60, 40);
    draw(drawn.cr(), 5, 0, 60, 40);
    Canvas expected(60, 40);
    // This helper paints with another accent than draw(), which does not matter here because an
    // empty history draws no graph.
    paint(expected, {}, palette());
    EXPECT_TRUE(drawn.same_as(expected));

    // The CPU that is in the cache gets its graph and its clock.
    Canvas known(60, 40);
    // Uses the layer left by CPU 5, so the kept picture must also take on the clock text.
    draw(known.cr(), 0, 0, 60, 40);
    EXPECT_FALSE(known.same_as(expected));
}

// The kernel may still report a clock for an offline CPU that shares its clock domain.
TEST_F(ChartWidgetTest, OfflineCoreChartShowsNeitherGraphNorClock) {
    CoreStats offline;
    offline.offline = true;
    m_cache.cores = {CoreStats{0.5, std::deque<double>(60, 0.5)}, offline};
    // Both CPUs have a clock here, so it has to be the offline flag that suppresses the second
    // one's text.
    m_cache.frequencies = {3000, 3000};
    Canvas drawn(60, 40);
    draw(drawn.cr(), 1, 0, 60, 40);
    Canvas expected(60, 40);
    paint(expected, {}, palette());
    EXPECT_TRUE(drawn.same_as(expected));

    // Back online, before its first value: the clock, still no graph.
    m_cache.cores[1].offline = false;
    Canvas online(60, 40);
    draw(online.cr(), 1, 0, 60, 40);
    Canvas with_clock(60, 40);
    chart_painter::paint_chart(with_clock.cr(), 60, 40, {}, accent(0), palette(),
                               readout_format::freq_texts(3000), -1.0, LTR);
    EXPECT_TRUE(online.same_as(with_clock));
    // Proves that the clock really shows at this size; without it the comparison above would hold
    // even if neither picture had any text.
    EXPECT_FALSE(online.same_as(expected));
}

TEST_F(ChartWidgetTest, TotalChartShowsTheTotalAndTheHighestClock) {
    m_cache.total = 0.37;
    m_cache.total_history = std::deque<double>(60, 0.37);
    // The highest clock stands in the middle, so taking the first or the last entry would give the
    // wrong text.
    m_cache.frequencies = {1200, 4700, 800};
    Canvas drawn(120, 60);
    draw(drawn.cr(), -1, -1, 120, 60);
    Canvas expected(120, 60);
    chart_painter::paint_chart(expected.cr(), 120, 60, m_cache.total_history, accent(-1), palette(),
                               readout_format::freq_texts(4700), 0.37, LTR);
    // A graph is present and the two pictures draw it by different paths, so the tolerant measure
    // is used instead of same_as().
    EXPECT_TRUE(drawn.alike(expected));
}

// The background, grid and clock text are kept between paints; each test below changes one
// of their inputs and expects exactly what a fresh paint gives.
class ChartLayerTest : public ChartWidgetTest {
protected:
    void SetUp() override {
        ChartWidgetTest::SetUp();
        // GTEST_SKIP() in the base SetUp() returns from that function alone, so the skip has to be
        // looked for again here.
        if (IsSkipped())
            return;
        m_cache.cores = {CoreStats{0.4, std::deque<double>(60, 0.4)}};
        m_cache.frequencies = {3000};
    }

    // Draws nothing; the new size takes effect in the next draws_as_fresh().
    void resize(int w, int h) {
        m_w = w;
        m_h = h;
    }
    // Must be given the same inputs as draw() for CPU 0 and colour 0, or the comparison would
    // report a difference the layer did not cause. The percentage is -1 because a core's chart has
    // no overlay.
    void paint_fresh(cairo_t* cr, int w, int h) {
        chart_painter::paint_chart(cr, w, h, m_cache.cores[0].history, accent(0), palette(),
                                   readout_format::freq_texts(m_cache.frequencies[0]), -1.0, LTR);
    }

    // Draws the widget twice (the second paint from the kept layer) and compares both with
    // a layer made for the current inputs, and with a direct paint of them.
    ::testing::AssertionResult draws_as_fresh() {
        const int w = m_w;
        const int h = m_h;
        Canvas expected(w, h);
        paint_fresh(expected.cr(), w, h);
        Canvas made_anew(w, h);
        // Empty at each call, so its picture cannot contain anything from earlier inputs. It takes
        // the same path as the kept layer, which allows an exact comparison.
        chart_painter::ChartLayer fresh_layer;
        chart_painter::draw_through_layer(fresh_layer, made_anew.cr(), w, h,
                                          chart_painter::chart_inputs(m_cache, 0), accent(0),
                                          palette(), LTR);
        // m_layer still holds the inputs of the previous call. The first round therefore shows
        // whether a change is noticed, and the second whether the rebuilt layer gives the same
        // picture when used again.
        for (int round = 0; round < 2; ++round) {
            Canvas drawn(w, h);
            draw(drawn.cr(), 0, 0, w, h);
            const ::testing::AssertionResult painted = drawn.alike(expected);
            // The message describes the tolerant comparison even when it was the exact one that
            // failed.
            if (!drawn.same_as(made_anew) || !painted)
                return ::testing::AssertionFailure()
                       << "paint " << round << " at " << w << "x" << h << ": " << painted.message();
        }
        return ::testing::AssertionSuccess();
    }

    int m_w = 60;
    int m_h = 40;
};

// Grows and then shrinks in both directions, so a kept picture that is merely large enough does
// not pass for one of the right size.
TEST_F(ChartLayerTest, FollowsTheSize) {
    ASSERT_TRUE(draws_as_fresh());
    resize(80, 50);
    EXPECT_TRUE(draws_as_fresh());
    resize(40, 25);
    EXPECT_TRUE(draws_as_fresh());
}

TEST_F(ChartLayerTest, FollowsTheTheme) {
    ASSERT_TRUE(draws_as_fresh());
    m_dark = true;
    EXPECT_TRUE(draws_as_fresh());
    // Going back to the light look shows that the dark picture is replaced too, not just the first
    // one made.
    m_dark = false;
    EXPECT_TRUE(draws_as_fresh());
}

TEST_F(ChartLayerTest, FollowsTheClockText) {
    ASSERT_TRUE(draws_as_fresh());
    m_cache.frequencies = {800};
    EXPECT_TRUE(draws_as_fresh());
    // Another clock with the same texts, then one without any text.
    m_cache.frequencies = {800.2};
    EXPECT_TRUE(draws_as_fresh());
    // A clock of 0 has no text, so the old one must disappear from the kept picture.
    m_cache.frequencies = {0};
    EXPECT_TRUE(draws_as_fresh());
}

// On screen the chart paints into the window's own kind of surface, at the widget's offset.
TEST_F(ChartLayerTest, SameOnTheWindowsSurfaceAtAnOffset) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Realizing creates the GdkWindow without showing it, and that is enough to ask for a surface
    // of the same kind.
    gtk_widget_realize(window);
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    const int w = 60;
    const int h = 40;
    auto paint_on_window_surface = [&](bool direct, Canvas& out) {
        // The chart is placed at (7, 3) and the surface is 9 wider and 5 higher, which leaves 2
        // pixels free on the right and below, so drawing past the chart's edges would be seen.
        cairo_surface_t* surface =
            gdk_window_create_similar_surface(gdk_window, CAIRO_CONTENT_COLOR, w + 9, h + 5);
        // The second round paints over the first on the same surface. A new context each time
        // keeps the translation from adding up to (14, 6).
        for (int round = 0; round < 2; ++round) {
            cairo_t* cr = cairo_create(surface);
            cairo_translate(cr, 7, 3);
            if (direct)
                paint_fresh(cr, w, h);
            else
                draw(cr, 0, 0, w, h);
            cairo_destroy(cr);
        }
        // The window's surface may live in the display server, so it is copied into an image whose
        // bytes can be read.
        cairo_set_source_surface(out.cr(), surface, 0, 0);
        cairo_paint(out.cr());
        cairo_surface_destroy(surface);
    };
    Canvas drawn(w + 9, h + 5);
    Canvas expected(w + 9, h + 5);
    paint_on_window_surface(false, drawn);
    paint_on_window_surface(true, expected);
    EXPECT_TRUE(drawn.alike(expected));
    gtk_widget_destroy(window);
}

// The program's rasterizer against the display server's, on the window's kind of surface:
// smooth and flat graphs within the measure; at sharp peaks, where the server draws mitres
// and the rasterizer round joins, they differ more and are not compared. A graph moved by
// a pixel either way, or a sample off by 2 %, fails the measure.
class ChartToleranceTest : public ChartWidgetTest {
protected:
    void SetUp() override {
        ChartWidgetTest::SetUp();
        if (IsSkipped())
            return;
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_realize(m_window);
    }
    void TearDown() override {
        // TearDown() also runs after a skipped SetUp(), when no window was made.
        if (m_window)
            gtk_widget_destroy(m_window);
        ChartWidgetTest::TearDown();
    }

    // Painted on the window's kind of surface and read back: through the program's own
    // path, or by cairo's vector path moved by dx, dy.
    void on_window(Canvas& out, const std::deque<double>& history, bool rasterized, double dx = 0,
                   double dy = 0) {
        const int w = out.width();
        const int h = out.height();
        cairo_surface_t* surface = gdk_window_create_similar_surface(
            gtk_widget_get_window(m_window), CAIRO_CONTENT_COLOR, w, h);
        cairo_t* cr = cairo_create(surface);
        // The current usage is taken from the newest sample, so the history must not be empty. The
        // fixture's snapshot is overwritten on each call.
        m_cache.cores = {CoreStats{history.back(), history}};
        m_cache.frequencies = {3000};
        if (rasterized) {
            // A layer of its own for each call, so nothing is carried over between sizes or
            // themes.
            chart_painter::ChartLayer layer;
            chart_painter::draw_through_layer(layer, cr, w, h,
                                              chart_painter::chart_inputs(m_cache, 0), accent(0),
                                              palette(), LTR);
        } else {
            // Background, grid and text are painted before the translation, so a shift moves the
            // graph alone and a failed comparison can be put down to it.
            chart_painter::paint_layer(cr, w, h, readout_format::freq_texts(3000), palette());
            cairo_translate(cr, dx, dy);
            chart_painter::paint_graph(cr, w, h, history, accent(0));
        }
        cairo_destroy(cr);
        cairo_set_source_surface(out.cr(), surface, 0, 0);
        cairo_paint(out.cr());
        cairo_surface_destroy(surface);
    }

    GtkWidget* m_window = nullptr;
};

TEST_F(ChartToleranceTest, SmoothAndFlatGraphsWithinTheMeasureMovedOrWrongOnesNot) {
    // Flat stays at 0.3, wave swings between 0.25 and 0.75 over one and a half periods, and ramp
    // climbs from 0.1 to 0.9. Young has 25 samples, so its graph begins partway across the chart.
    std::deque<double> flat(60, 0.3);
    std::deque<double> wave;
    std::deque<double> ramp;
    std::deque<double> young;
    for (int i = 0; i < 60; ++i) {
        wave.push_back(0.5 + 0.25 * std::sin(i * 2 * M_PI / 40));
        ramp.push_back(0.1 + 0.8 * i / 59);
    }
    for (int i = 0; i < 25; ++i)
        young.push_back(0.4 + 0.15 * std::cos(i * 2 * M_PI / 40));
    struct Size {
        int w;
        int h;
    };
    for (const bool dark : {false, true}) {
        m_dark = dark;
        for (const Size size : {Size{54, 60}, Size{46, 92}, Size{220, 80}}) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << (dark ? " dark" : ""));
            for (const std::deque<double>* history : {&flat, &wave, &ramp, &young}) {
                Canvas drawn(size.w, size.h);
                Canvas reference(size.w, size.h);
                on_window(drawn, *history, true);
                on_window(reference, *history, false);
                EXPECT_TRUE(drawn.alike(reference)) << "history " << (history - &flat);
            }
            // The shifts are tried on the wave, since a level line moved sideways would look the
            // same along most of its length.
            Canvas drawn(size.w, size.h);
            on_window(drawn, wave, true);
            struct Shift {
                double dx;
                double dy;
            };
            for (const Shift shift : {Shift{1, 0}, Shift{-1, 0}, Shift{0, 1}, Shift{0, -1}}) {
                Canvas moved(size.w, size.h);
                on_window(moved, wave, false, shift.dx, shift.dy);
                const ::testing::AssertionResult alike = drawn.alike(moved);
                EXPECT_FALSE(alike) << "moved by " << shift.dx << "," << shift.dy;
                // Printed on success too, so the output shows by how much each shift misses the
                // measure.
                std::printf("moved by %+g,%+g at %dx%d%s: %s\n", shift.dx, shift.dy, size.w, size.h,
                            dark ? " dark" : "", alike.message());
            }
            for (const std::deque<double>* history : {&flat, &wave}) {
                std::deque<double> off = *history;
                // Raises one sample in the middle by 0.02, which is 1.2 pixels at a height of 60
                // and 1.84 at 92.
                off[40] += 0.02;
                Canvas right(size.w, size.h);
                Canvas wrong(size.w, size.h);
                on_window(right, *history, true);
                on_window(wrong, off, false);
                const ::testing::AssertionResult alike = right.alike(wrong);
                EXPECT_FALSE(alike) << "sample 40 off by 2 % in history " << (history - &flat);
                std::printf("sample off by 2%% in %s at %dx%d%s: %s\n",
                            history == &flat ? "flat" : "wave", size.w, size.h, dark ? " dark" : "",
                            alike.message());
            }
        }
    }
}

TEST_F(ChartWidgetTest, GroupColours) {
    Settings& settings = SettingsStore::instance().mutable_get();
    settings.total = "#112233";
    settings.groups[1] = "#445566";
    settings.groups[2] = "not a colour";
    struct Case {
        int index;
        const char* hex;
    } cases[] = {{-1, "#112233"}, {7, "#112233"}, {4, "#112233"}, {1, "#445566"}, {2, "#00A659"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Rgb colour = accent(c.index);
        EXPECT_EQ(rgb_to_hex(colour), c.hex);
    }
    settings.total = "";
    EXPECT_EQ(rgb_to_hex(accent(-1)), colour_slots::ALL[colour_slots::TOTAL].light_default);
}

TEST_F(ChartWidgetTest, ColourBarIsARoundedStripInTheGroupColour) {
    SettingsStore::instance().mutable_get().groups[3] = "#8066D9";
    // The canvas starts transparent, so alpha alone tells how much of a pixel the strip covers:
    // all of column 0, half of column 1 and nothing of column 2.
    Canvas canvas(3, 14);
    chart_painter::paint_colour_bar(canvas.cr(), 14, accent(3));
    const Pixel colour = canvas.at(0, 7);
    EXPECT_TRUE(is(colour, rgb("#8066D9")));
    // Checked separately because is() ignores alpha.
    EXPECT_EQ(colour.a, 255);
    EXPECT_EQ(canvas.at(2, 7).a, 0) << "the strip is 1.5 pixels wide";
    EXPECT_LT(canvas.at(0, 0).a, 255) << "rounded corner";
    EXPECT_LT(canvas.at(0, 13).a, 255) << "rounded corner";
}

// The whole window as the display shows it, in both looks and both layouts.
struct Look {
    bool horizontal;
    bool dark;
    // Names the stored picture as well as the trace: "vertical-light" leads to
    // tests/data/window-vertical-light.png.
    const char* name;
};
constexpr Look LOOKS[] = {{false, false, "vertical-light"},
                          {false, true, "vertical-dark"},
                          {true, false, "horizontal-light"},
                          {true, true, "horizontal-dark"}};

class WindowPixelsTest : public ShownWindowTest {};

// The pictures were taken from the window when its charts came to be rasterized by the
// program; set VANTOREL_RECORD_PIXELS to take them again after a change that is meant to
// be seen. Everything but the charts is as before to the pixel; the charts are compared by
// their measure, as another rasterizer draws them a little differently.
TEST_F(WindowPixelsTest, LooksAsBeforeAtTheSameData) {
    // The pictures contain text, so with another font nearly every label would differ and the
    // comparison would say nothing about the drawing.
    ASSERT_TRUE(pinned_fonts::dejavu_in_use());
    for (const Look& look : LOOKS) {
        SCOPED_TRACE(look.name);
        show(look.horizontal, look.dark, 4);
        const Screenshot now = shot();
        const std::string path =
            std::string(VANTOREL_SOURCE_DIR) + "/tests/data/window-" + look.name + ".png";
        // It is enough that the variable exists, whatever its value. The picture is saved before
        // it is loaded below, so a recording run compares the window with itself.
        if (std::getenv("VANTOREL_RECORD_PIXELS"))
            now.save_png(path);
        const Screenshot before = Screenshot::load_png(path);
        std::vector<GdkRectangle> charts;
        auto add = [&](GtkWidget* chart) {
            GdkRectangle area{0, 0, gtk_widget_get_allocated_width(chart),
                              gtk_widget_get_allocated_height(chart)};
            // Moves the rectangle from the chart's own origin to window coordinates, which are
            // those of the screenshot. A failure here leaves the lambda, not the whole test.
            ASSERT_TRUE(gtk_widget_translate_coordinates(chart, window(), 0, 0, &area.x, &area.y));
            charts.push_back(area);
        };
        add(panel().total_chart);
        for (const MonitorWindow::Section& section : monitor().sections())
            for (const MonitorWindow::Card& card : section.cards)
                add(card.chart);
        // The comparison gets a single width for both pictures, so rows would no longer line up if
        // the widths differed.
        ASSERT_EQ(now.width, before.width);
        EXPECT_TRUE(alike_with_charts(now.pixels, before.pixels, now.width, charts));
    }
}

TEST_F(WindowPixelsTest, EachRefreshShowsWhatAFullPaintShows) {
    for (const Look& look : LOOKS) {
        SCOPED_TRACE(look.name);
        show(look.horizontal, look.dark, 4);
        for (int round = 0; round < 4; ++round) {
            refresh();
            // Taken before fresh_shot(), so it holds what the refresh itself left on the window.
            const Screenshot after = shot();
            EXPECT_TRUE(same_pixels(after, fresh_shot())) << "refresh " << round;
        }
    }
}

// New percentages are drawn where they stand: the cards' title rows are not laid out again
// for them, and the window shows what a full paint shows.
TEST_F(WindowPixelsTest, NewPercentagesLayNothingOutAgain) {
    show(false, false, 4);
    int allocations = 0;
    auto count = [&](GtkWidget* widget) {
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer
        // that G_CALLBACK can cast. The counter reaches it through the signal's user data.
        g_signal_connect(widget, "size-allocate",
                         G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer counter) {
                             ++*static_cast<int*>(counter);
                         }),
                         &allocations);
    };
    // Connected after the window is shown, so its first layout is not counted.
    for (const MonitorWindow::Section& section : monitor().sections())
        for (const MonitorWindow::Card& card : section.cards) {
            count(card.title);
            count(card.percent);
        }
    for (int round = 0; round < 3; ++round) {
        // A copy, so the old values remain for comparison after the refresh.
        const Snapshot before = monitor().snapshot();
        refresh();
        int changed = 0;
        // Counts the cores whose percentage changes as a whole number: 0.374 to 0.376 goes from 37
        // to 38 and counts, 0.371 to 0.374 stays at 37 and does not.
        for (size_t i = 0; i < before.cores.size(); ++i)
            changed += std::lround(before.cores[i].usage * 100) !=
                       std::lround(monitor().snapshot().cores[i].usage * 100);
        // Without enough changed texts, zero allocations would prove nothing.
        ASSERT_GT(changed, 4) << "round " << round;
        EXPECT_EQ(allocations, 0) << "round " << round;
        EXPECT_TRUE(same_pixels(shot(), fresh_shot())) << "round " << round;
        // Anything the screenshots set off must not count towards the next round.
        allocations = 0;
    }
}

// The percentages' pictures are kept by what they show: a new panel colour shows at once
// under the texts that come back after it.
TEST_F(WindowPixelsTest, APanelColourChangedInPlaceReachesThePercentages) {
    show(false, false, 4);
    // Lets percentages be drawn and kept in the old colour first, so there is something stale to
    // find after the change.
    for (int round = 0; round < 3; ++round)
        refresh();
    SettingsStore::instance().mutable_get().panel_light = "#c8e0f8";
    // The setting is changed in place, so the theme has to be applied before the window can take
    // the new colour.
    test_monitor().theme().apply();
    settle();
    // Several refreshes give texts kept from before the change a chance to come back.
    for (int round = 0; round < 4; ++round) {
        refresh();
        const Screenshot after = shot();
        EXPECT_TRUE(same_pixels(after, fresh_shot())) << "refresh " << round;
    }
}

// The focus ring is drawn over the card: a refresh that redraws a percentage keeps it.
TEST_F(WindowPixelsTest, AFocusedCardKeepsItsRingThroughRefreshes) {
    show(false, false, 4);
    GtkWidget* card = monitor().sections()[0].cards[0].card;
    gdk_window_focus(gtk_widget_get_window(window()), GDK_CURRENT_TIME);
    // GTK may hide the focus ring until the keyboard is used, so it is switched on explicitly.
    gtk_window_set_focus_visible(GTK_WINDOW(window()), TRUE);
    gtk_widget_grab_focus(card);
    // Focus arrives through the display server some time after the request, so this settles and
    // waits 2 ms at a time, for at most 50 tries.
    for (int i = 0; i < 50 && !gtk_widget_has_visible_focus(card); ++i) {
        settle();
        g_usleep(2000);
    }
    // Without a visible ring the comparisons below would hold and prove nothing.
    ASSERT_TRUE(gtk_widget_has_visible_focus(card));
    for (int round = 0; round < 4; ++round) {
        refresh();
        const Screenshot after = shot();
        EXPECT_TRUE(same_pixels(after, fresh_shot())) << "refresh " << round;
    }
}

// A card drawn for any part of itself (a percentage, a corner, its border, a strip of
// its chart) shows there what drawing it whole shows, and so does the total panel.
TEST_F(WindowPixelsTest, AHolderDrawnForAPartLooksAsDrawnWhole) {
    for (const bool dark : {false, true}) {
        show(true, dark, 4);
        refresh();
        GtkWidget* card = monitor().sections()[0].cards[0].card;
        GtkWidget* total = gtk_widget_get_parent(panel().total_chart);
        for (GtkWidget* holder : {card, total}) {
            const int w = gtk_widget_get_allocated_width(holder);
            const int h = gtk_widget_get_allocated_height(holder);
            // Most parts are placed from the holder's actual size, as a card and the panel differ
            // in size. The last one is the whole holder.
            const GdkRectangle parts[] = {{w - 16, 3, 13, 12},  {w - 4, 0, 4, 4},  {0, 0, 3, 3},
                                          {w - 6, h - 6, 6, 6}, {0, 8, 2, 10},     {4, 4, 8, 8},
                                          {w / 2, h / 2, 4, 4}, {2, h - 9, 20, 7}, {0, 0, w, h}};
            // Draws the holder clipped to one part and returns that part's pixels. With `whole`
            // set, the draw_only_chart handlers are blocked for the call, so the holder is drawn
            // in the ordinary way under the same clip.
            auto drawn = [&](const GdkRectangle& part, bool whole) {
                cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
                cairo_t* cr = cairo_create(image);
                cairo_rectangle(cr, part.x, part.y, part.width, part.height);
                cairo_clip(cr);
                if (whole)
                    g_signal_handlers_block_matched(holder, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                    reinterpret_cast<gpointer>(draw_only_chart),
                                                    nullptr);
                // The clip is what tells the holder which part is wanted. The handlers must be
                // unblocked straight afterwards, or later draws would skip them too.
                gtk_widget_draw(holder, cr);
                if (whole)
                    g_signal_handlers_unblock_matched(holder, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                      reinterpret_cast<gpointer>(draw_only_chart),
                                                      nullptr);
                cairo_destroy(cr);
                cairo_surface_flush(image);
                std::vector<uint32_t> pixels;
                const unsigned char* data = cairo_image_surface_get_data(image);
                const int stride = cairo_image_surface_get_stride(image);
                // The upper bounds are cut to the holder's size, because a part such as the one 20
                // wide may reach past a narrow card.
                for (int y = part.y; y < std::min(h, part.y + part.height); ++y)
                    for (int x = part.x; x < std::min(w, part.x + part.width); ++x) {
                        uint32_t v = 0;
                        std::memcpy(&v, data + y * stride + x * 4, 4);
                        // The top byte of an RGB24 pixel is unused and may hold anything, so it is
                        // masked out before comparing.
                        pixels.push_back(v & 0xFFFFFF);
                    }
                cairo_surface_destroy(image);
                return pixels;
            };
            for (const GdkRectangle& part : parts) {
                SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y) + " " +
                             std::to_string(part.width) + "x" + std::to_string(part.height) +
                             (holder == card ? " of a card" : " of the panel") +
                             (dark ? ", dark" : ", light"));
                EXPECT_EQ(drawn(part, false), drawn(part, true));
            }
        }
    }
}

// Right to left the window is mirrored: the cards' percentages stand before their numbers,
// and the total's percentage moves to the left of its chart with them.
TEST_F(WindowPixelsTest, RightToLeftPutsTheTotalsPercentageWhereTheCardsPutTheirs) {
    struct DefaultDirection {
        explicit DefaultDirection(GtkTextDirection direction) {
            gtk_widget_set_default_direction(direction);
        }
        ~DefaultDirection() { gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR); }
    };
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        for (const auto& [direction, painted] :
             {std::pair{GTK_TEXT_DIR_LTR, LTR}, std::pair{GTK_TEXT_DIR_RTL, RTL}}) {
            const DefaultDirection in_effect(direction);
            show(horizontal, false, 4);
            const MonitorWindow::Card& card = monitor().sections()[0].cards[0];
            GtkAllocation title;
            GtkAllocation percent;
            gtk_widget_get_allocation(card.title, &title);
            gtk_widget_get_allocation(card.percent, &percent);
            EXPECT_EQ(percent.x < title.x, direction == GTK_TEXT_DIR_RTL);

            GtkWidget* chart = panel().total_chart;
            const int w = gtk_widget_get_allocated_width(chart);
            const int h = gtk_widget_get_allocated_height(chart);
            Canvas drawn(w, h);
            gtk_widget_draw(chart, drawn.cr());
            const chart_painter::ChartInputs in =
                chart_painter::chart_inputs(monitor().snapshot(), -1);
            ASSERT_GE(in.pct, 0.0);
            auto painted_as = [&](chart_painter::Direction side, Canvas& canvas) {
                chart_painter::ChartLayer layer;
                chart_painter::draw_through_layer(layer, canvas.cr(), w, h, in,
                                                  group_color(SettingsStore::instance().get(), -1),
                                                  test_monitor().theme().palette(), side);
            };
            Canvas expected(w, h);
            painted_as(painted, expected);
            EXPECT_TRUE(drawn.same_as(expected));
            Canvas other(w, h);
            painted_as(painted == LTR ? RTL : LTR, other);
            EXPECT_FALSE(drawn.same_as(other));
        }
    }
}

#ifdef GDK_WINDOWING_X11
// A window that a user or a window manager resizes is refreshed before its new layout, and
// its charts may still reach past it: no frame may then ask the display server for what it
// refuses. An X error would end the program, and this test with it.
TEST_F(WindowPixelsTest, ARefreshBetweenAResizeAndItsLayoutRaisesNoXError) {
    show(false, false, 4);
    GdkWindow* surface = gtk_widget_get_window(window());
    ASSERT_TRUE(GDK_IS_X11_WINDOW(surface));
    Display* display = GDK_WINDOW_XDISPLAY(surface);
    const int width = gdk_window_get_width(surface);
    const int height = gdk_window_get_height(surface);
    // Each a grown size that is laid out, then a smaller one the window is given from outside.
    const std::pair<GdkRectangle, GdkRectangle> storm[] = {
        {{0, 0, width * 2, height + 300}, {0, 0, width + 40, height / 2}},
        {{0, 0, width * 3, height + 350}, {0, 0, width * 2 + 10, height / 3}},
        {{0, 0, width, height * 2}, {0, 0, width / 2, height + 20}},
    };
    // The window's new size arrives; its layout has not been made yet.
    auto resized_from_outside = [&](int w, int h) {
        XResizeWindow(display, GDK_WINDOW_XID(surface), w, h);
        XSync(display, False);
        for (int i = 0; i < 200 && gdk_window_get_width(surface) != w; ++i) {
            while (GdkEvent* event = gdk_event_get()) {
                gtk_main_do_event(event);
                gdk_event_free(event);
            }
            XSync(display, False);
        }
        return gdk_window_get_width(surface) == w;
    };
    for (const auto& [grown, shrunk] : storm) {
        gtk_window_resize(GTK_WINDOW(window()), grown.width, grown.height);
        settle();
        ASSERT_TRUE(resized_from_outside(shrunk.width, shrunk.height));
        refresh();
        gdk_display_sync(gdk_display_get_default());
    }
    // Orientations and column counts changed, each refreshed before and after its layout
    // while the window is resized and moved.
    int step = 0;
    for (const bool horizontal : {true, false}) {
        for (const int columns : {1, 8, 3}) {
            ++step;
            monitor().set_layout(horizontal, columns);
            monitor().rebuild_content();
            refresh();
            monitor().apply_columns(columns % 5 + 1);
            ASSERT_TRUE(resized_from_outside(width / 2 + step * 37 % width,
                                             height / 3 + step * 53 % height));
            XMoveWindow(display, GDK_WINDOW_XID(surface), step * 29 % 300, step * 17 % 200);
            m_machine->advance();
            monitor().update();
            gdk_display_sync(gdk_display_get_default());
        }
    }
    settle();
}
#endif

} // namespace
