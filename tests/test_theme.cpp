/*
 * Checks the colour helpers, the two built-in palettes, the contrast helpers, the stylesheet text
 * from build_css and the text scale taken from GTK. The stylesheet tests share one path: build_css
 * gives a string, parse_css reads it back into CssRule records under a strict layout, and the
 * tests then pick rules by their index in SELECTORS. A rule that is added, removed or moved
 * therefore shifts the index lists of several tests at once. The I18n singleton is shared by all
 * of them, so a language set in one test carries on until it is set again. The two tests that load
 * CSS into GTK or change its settings need a display.
 */
#include "look/active_theme.h"
#include "look/i18n.h"
#include "look/text_scale.h"
#include "look/theme.h"
#include "store/settings.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- colour texts ----

TEST(HexToRgb, AcceptsOptionalHashAndEitherCase) {
    for (const char* text : {"#0080D9", "0080D9", "#0080d9"}) {
        // Starts from 9, outside the range 0 to 1, so that a channel the parser left alone shows;
        // the expected red of 0 could otherwise pass unnoticed on a zeroed colour.
        Rgb c{9, 9, 9};
        ASSERT_TRUE(hex_to_rgb(text, c)) << text;
        EXPECT_DOUBLE_EQ(c.r, 0.0) << text;
        // The bytes 80 and D9 are 128 and 217, each divided by 255 so that FF comes out as exactly
        // 1.0.
        EXPECT_DOUBLE_EQ(c.g, 128 / 255.0) << text;
        EXPECT_DOUBLE_EQ(c.b, 217 / 255.0) << text;
    }
}

TEST(HexToRgb, RejectsMalformedTextAndKeepsTheOldValue) {
    // "0x80D9" has the right length of six characters, so a check of the length alone would accept
    // it; it has to fall on the x, which is no hex digit.
    for (const char* text :
         {"#08D", "#0080D9FF", " #0080D9", "#0080D9 ", "##0080D9", "", "#", "#0080G9", "0x80D9"}) {
        // Three different values, so that a partial write shows in the channel it touched:
        // "#0080G9" has a valid red and green before its bad digit, and neither may be stored.
        Rgb c{0.25, 0.5, 0.75};
        EXPECT_FALSE(hex_to_rgb(text, c)) << '"' << text << '"';
        EXPECT_DOUBLE_EQ(c.r, 0.25) << text;
        EXPECT_DOUBLE_EQ(c.g, 0.5) << text;
        EXPECT_DOUBLE_EQ(c.b, 0.75) << text;
    }
}

TEST(RgbToHex, RoundsAndClampsEachChannel) {
    struct Case {
        Rgb colour;
        const char* hex;
    };
    // Halves round up: 0.5 * 255 is 127.5 and gives 80, and 0.5 / 255 gives 01. Values outside 0
    // to 1 stop at 00 or FF, and NAN counts as 00. The clamp has to come before any conversion to
    // an integer, since converting 1e300 or NAN to an int is undefined in C++.
    const Case cases[] = {
        {{1.0, 0.5, 0.0}, "#FF8000"},
        {{1.2, -0.1, 0.999}, "#FF00FF"},
        {{NAN, INFINITY, -INFINITY}, "#00FF00"},
        {{1e300, -1e300, 0.5 / 255.0}, "#FF0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb_to_hex(c.colour), c.hex) << c.hex;
}

TEST(RgbToHex, EveryLevelSurvivesARoundTripInUpperCase) {
    for (int level = 0; level < 256; ++level) {
        // Eight bytes hold the hash, six digits and the terminating null.
        char lower[8];
        char upper[8];
        // The three channels take different courses so that a swap shows: level 200 writes c8, 37
        // and 64, from 200, 55 and 100.
        std::snprintf(lower, sizeof lower, "#%02x%02x%02x", level, 255 - level, level / 2);
        std::snprintf(upper, sizeof upper, "#%02X%02X%02X", level, 255 - level, level / 2);
        Rgb c;
        ASSERT_TRUE(hex_to_rgb(lower, c));
        EXPECT_EQ(rgb_to_hex(c), upper);
    }
}

TEST(MixHex, BlendsOrHandsBackTheFirstTextAsWritten) {
    // The third argument is the share of the first colour: 1.0 gives the first, 0.0 the second,
    // and half of 255 is 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(mix_hex("#FFFFFF", "#000000", 0.5), "#808080");
    EXPECT_EQ(mix_hex("#ffffff", "#000000", 1.0), "#FFFFFF");
    EXPECT_EQ(mix_hex("#FFFFFF", "#000000", 0.0), "#000000");
    // One unreadable text, in either place, is enough to stop the blend. The first text then comes
    // back untouched, so a missing hash stays missing and lower case stays lower.
    EXPECT_EQ(mix_hex("ffffff", "#12345", 0.5), "ffffff");
    EXPECT_EQ(mix_hex("bogus", "#000000", 0.5), "bogus");
}

TEST(NormalizedHex, GivesTheHashFormOrTheTextAsWritten) {
    EXPECT_EQ(normalized_hex("0000FF"), "#0000FF");
    EXPECT_EQ(normalized_hex("#0080d9"), "#0080D9");
    EXPECT_EQ(normalized_hex("abcdef"), "#ABCDEF");
    // Five digits do not parse, so nothing is padded or cut; the caller gets its own text back and
    // no sign of the failure.
    EXPECT_EQ(normalized_hex("#12345"), "#12345");
    EXPECT_EQ(normalized_hex(""), "");
}

TEST(Palette, ForThemePicksTheVariant) {
    EXPECT_TRUE(Palette::for_theme(true).dark);
    EXPECT_EQ(Palette::for_theme(true).background, Palette::dark_look().background);
    EXPECT_FALSE(Palette::for_theme(false).dark);
    EXPECT_EQ(Palette::for_theme(false).background, Palette::light_look().background);
    // The checks above would also hold for two looks that differ in their flag alone; this one
    // asks for a real difference in colour.
    EXPECT_NE(Palette::light_look().border, Palette::dark_look().border);
}

TEST(Palette, HoldsTheFixedColoursOfEachLook) {
    struct Case {
        Palette p;
        bool dark;
        const char* background;
        const char* panel;
        const char* text;
        const char* border;
        const char* chart_bg;
        const char* gear;
        double ink;
        double grid_alpha;
        double clock_text_alpha;
    };
    // The background, panel, text, border and gear values are spelled out again in the stylesheet
    // tests further down, so a changed default has to be changed there as well.
    const Case cases[] = {
        {Palette::light_look(), false, "#D9D9D9", "#EBEBEB", "#404040", "#B3B3B3", "#F5F5F5",
         "#CC3326", 0.0, 0.1, 0.12},
        {Palette::dark_look(), true, "#1C1C1E", "#2C2C2E", "#E5E5E7", "#48484A", "#1E1E20",
         "#FFFFFF", 1.0, 0.1, 0.22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        EXPECT_EQ(c.p.dark, c.dark);
        EXPECT_EQ(c.p.background, c.background);
        EXPECT_EQ(c.p.panel, c.panel);
        EXPECT_EQ(c.p.text, c.text);
        EXPECT_EQ(c.p.border, c.border);
        EXPECT_EQ(c.p.chart_bg, c.chart_bg);
        EXPECT_EQ(c.p.gear, c.gear);
        EXPECT_DOUBLE_EQ(c.p.ink, c.ink);
        EXPECT_DOUBLE_EQ(c.p.grid_alpha, c.grid_alpha);
        EXPECT_DOUBLE_EQ(c.p.clock_text_alpha, c.clock_text_alpha);
    }
}

// ---- contrast ----

Rgb rgb(const char* hex) {
    Rgb colour;
    // EXPECT and not ASSERT, because the fatal googletest macros return without a value and do not
    // compile in a function that returns one. A bad text fails the test, but the caller still gets
    // a colour and goes on.
    EXPECT_TRUE(hex_to_rgb(hex, colour)) << hex;
    return colour;
}

// The hue in degrees, or -1 for a grey, which has none.
double hue_of(const Rgb& c) {
    const double high = std::max({c.r, c.g, c.b});
    const double spread = high - std::min({c.r, c.g, c.b});
    // With equal channels the spread is zero and the divisions below would have nothing to divide
    // by; the small limit also takes in greys that differ by rounding alone.
    if (spread < 1e-9)
        return -1;
    // The strongest channel picks the sector, 0 for red, 2 for green and 4 for blue, and each unit
    // is 60 degrees. For #CC9900 red is highest, (153 - 0) / 204 is 0.75, and the hue is 45
    // degrees.
    double hue = high == c.r   ? std::fmod((c.g - c.b) / spread, 6.0)
                 : high == c.g ? (c.b - c.r) / spread + 2
                               : (c.r - c.g) / spread + 4;
    hue *= 60;
    // std::fmod keeps the sign, so a red with more blue than green comes out negative: -0.5
    // becomes -30 degrees and is given as 330.
    return hue < 0 ? hue + 360 : hue;
}

// The ratio does not depend on which colour is the text: black and white give 1.05 / 0.05 = 21 in
// either order, and a colour against itself gives 1.
TEST(ContrastRatio, MeasuresAsWcagDoes) {
    struct Case {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#FFFFFF", 21.0},
        {"#FFFFFF", "#000000", 21.0},
        {"#EBEBEB", "#EBEBEB", 1.0},
        // The light look's middle load band and its card titles on the panel, as they were.
        {"#CC9900", "#EBEBEB", 2.17},
        {"#707070", "#EBEBEB", 4.15},
        {"#767676", "#FFFFFF", 4.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " on " + c.b);
        // The table holds ratios rounded to two decimals, hence the tolerance of 0.01.
        EXPECT_NEAR(contrast_ratio(rgb(c.a), rgb(c.b)), c.ratio, 0.01);
    }
}

TEST(LegibleOn, KeepsWhatReadsAndDarkensOrLightensTheRestInItsHue) {
    struct Case {
        const char* fg;
        const char* bg;
        // True where the colour already has contrast enough, and then it must come back unchanged;
        // false where it must come back as a different one.
        bool kept;
    } cases[] = {
        {"#404040", "#EBEBEB", true},
        {"#E5E5E7", "#2C2C2E", true},
        {"#CC9900", "#EBEBEB", false},
        {"#199933", "#EBEBEB", false},
        {"#E53319", "#EBEBEB", false},
        {"#707070", "#D9D9D9", false},
        {"#FF5940", "#2C2C2E", false},
        {"#303030", "#2C2C2E", false},
        {"#C0C0C0", "#FFFFFF", false},
        // Lighter than a mid grey, where only black has room enough.
        {"#A0A0FF", "#808080", false},
        {"#000000", "#000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fg) + " on " + c.bg);
        const Rgb fg = rgb(c.fg);
        const Rgb legible = legible_on(fg, rgb(c.bg));
        EXPECT_GE(contrast_ratio(legible, rgb(c.bg)), LEGIBLE_CONTRAST);
        // Compared as text, so the colours in the table have to be in upper case, the form
        // rgb_to_hex writes.
        EXPECT_EQ(rgb_to_hex(legible) == c.fg, c.kept) << rgb_to_hex(legible);
        // A grey input has no hue to keep, and a result driven as far as black or white has none
        // left, so both are left out here.
        if (hue_of(fg) >= 0 && hue_of(legible) >= 0) {
            // Rounding the channels to whole bytes turns the hue a little, most in dark colours
            // where one step is a large part of the spread, so two degrees are allowed.
            EXPECT_NEAR(hue_of(legible), hue_of(fg), 2.0) << rgb_to_hex(legible);
        }
        // Whole bytes, as markup and stylesheets write them.
        for (const double channel : {legible.r, legible.g, legible.b})
            EXPECT_DOUBLE_EQ(channel * 255.0, std::round(channel * 255.0));
    }
}

TEST(Palette, ForThemeCarriesTheContrastWishAndNothingElse) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Palette& usual = Palette::for_theme(dark);
        const Palette& high = Palette::for_theme(dark, true);
        EXPECT_FALSE(usual.high_contrast);
        // The wish travels as a flag and leaves these colours alone; its effect shows in the
        // stylesheet, in the dimmed texts that the high contrast test below measures.
        EXPECT_TRUE(high.high_contrast);
        EXPECT_EQ(high.dark, dark);
        EXPECT_EQ(high.background, usual.background);
        EXPECT_EQ(high.panel, usual.panel);
        EXPECT_EQ(high.text, usual.text);
        EXPECT_EQ(high.chart_bg, usual.chart_bg);
    }
}

// ---- stylesheet ----

struct CssRule {
    // The text before the opening brace. Selectors on several lines stay joined by line breaks,
    // which is the form the entries of SELECTORS have.
    std::string selectors;
    // Without the indent and the closing semicolon, for example "padding: 0", in the order of the
    // sheet.
    std::vector<std::string> declarations;
    std::string comment;

    // The value of the first declaration with this property, or "" when there is none.
    std::string value(const std::string& property) const {
        // The colon and space belong to the match, so that "border" does not find "border-radius:
        // 5px"; the same two characters are skipped to reach the value.
        for (const std::string& d : declarations) {
            if (d.starts_with(property + ": "))
                return d.substr(property.size() + 2);
        }
        return {};
    }
};

// Reads the stylesheet back in the exact layout it must have: a line break at the start, each
// rule after a blank line, an optional comment line before it, "selectors {", one declaration per
// line indented by four spaces and ended by ';', then "}". Any other layout is a failure.
std::vector<CssRule> parse_css(const std::string& css) {
    std::vector<CssRule> rules;
    std::size_t at = 0;
    // Takes the next line without its line break and moves past it. At the end of the text, or at
    // a last piece with no line break, it returns false and leaves both the position and the
    // caller's string as they were.
    auto line = [&](std::string& out) {
        std::size_t end = css.find('\n', at);
        if (end == std::string::npos)
            return false;
        out = css.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string text;
    while (at < css.size()) {
        if (!line(text) || !text.empty()) {
            ADD_FAILURE() << "expected a blank line before \"" << text << '"';
            // Gives back the rules read so far. A count short of SELECTORS then stops the callers
            // at their size check, before they index past the end.
            return rules;
        }
        CssRule rule;
        if (!line(text))
            break;
        if (text.starts_with("/* ")) {
            if (!text.ends_with(" */")) {
                ADD_FAILURE() << "comment not closed on its line: " << text;
                return rules;
            }
            rule.comment = text;
            line(text);
        }
        while (!text.ends_with(" {")) {
            if (!text.ends_with(",") || text.find('{') != std::string::npos) {
                ADD_FAILURE() << "bad selector line: " << text;
                return rules;
            }
            rule.selectors += text + "\n";
            line(text);
        }
        rule.selectors += text.substr(0, text.size() - 2);
        while (line(text) && text != "}") {
            // For a line of just four spaces text[4] is the terminating null, which std::string
            // allows to be read; such a line then fails on its missing semicolon.
            if (!text.starts_with("    ") || text[4] == ' ' || !text.ends_with(";")) {
                ADD_FAILURE() << "bad declaration line: \"" << text << '"';
                return rules;
            }
            // Five characters go: four of indent and the semicolon. "    padding: 0;" has 15
            // characters and leaves the 10 of "padding: 0".
            rule.declarations.push_back(text.substr(4, text.size() - 5));
        }
        // When the sheet ends inside a rule, line() has left the last declaration or the opening
        // line in text, so anything but the lone brace means that the rule was not closed.
        if (text != "}") {
            ADD_FAILURE() << "rule not closed: " << rule.selectors;
            return rules;
        }
        rules.push_back(rule);
    }
    return rules;
}

// The position in this list is the rule number used in the tests below: .header is 1, .core-card
// is 8 and .gear-btn alone is 21. A new rule in the middle moves the numbers after it in
// COMMENTED, in the expected tables and in the index lists.
const std::vector<std::string> SELECTORS = {
    "window",
    ".header",
    ".cpu-name",
    ".info-line",
    ".total-card",
    ".section-header",
    ".group-name",
    ".group-freq",
    ".core-card",
    ".core-label",
    ".pct-label",
    ".popover-box",
    ".about-name",
    ".about-version",
    ".about-dev",
    ".about-dim",
    ".disclaimer-box",
    ".disclaimer-text",
    ".settings-label",
    ".settings-expander,\n.settings-expander > label,\n.settings-expander label",
    ".gear-btn,\n.gear-btn label",
    ".gear-btn",
    ".throttle-label",
    ".color-swatch,\n.color-swatch colorswatch,\n.color-swatch button",
    ".settings-combo,\n.settings-combo button",
};

// Indices (from 0) of the rules that carry an explanatory comment.
const std::vector<std::size_t> COMMENTED = {19, 20, 21, 23, 24};

TEST(BuildCss, WritesTheRulesInOrderWithCommentsBeforeTheFiveTrickyOnes) {
    const std::string css = build_css(I18n::instance(), Settings{}, Palette::light_look());
    ASSERT_TRUE(css.starts_with("\n"));
    const std::vector<CssRule> rules = parse_css(css);
    ASSERT_EQ(rules.size(), SELECTORS.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The messages count rules from 1 while the lists count from 0, so a failure on "rule 22"
        // is index 21.
        EXPECT_EQ(rules[i].selectors, SELECTORS[i]) << "rule " << i + 1;
        bool commented = std::find(COMMENTED.begin(), COMMENTED.end(), i) != COMMENTED.end();
        EXPECT_EQ(!rules[i].comment.empty(), commented) << "rule " << i + 1;
    }
    // The whole list is compared, so neither an extra declaration nor another order passes.
    EXPECT_EQ(rules[21].declarations,
              (std::vector<std::string>{"padding: 0", "margin: 0", "min-width: 0", "min-height: 0",
                                        "border: none", "box-shadow: none"}));
    EXPECT_EQ(rules[1].declarations, std::vector<std::string>{"padding: 6px 8px 4px 8px"});
}

TEST(BuildCss, EveryRuleCarriesItsDeclarationsInOrder) {
    // The light defaults with their blends, and the label font of the built-in English.
    const std::vector<std::vector<std::string>> expected = {
        {"background-color: #D9D9D9"},
        {"padding: 6px 8px 4px 8px"},
        {"color: #404040", "font-family: monospace", "font-size: 10px", "font-weight: bold"},
        {"color: #404040", "font-family: monospace", "font-size: 9px"},
        {"background-color: #EBEBEB", "border-radius: 5px", "border: 1px solid #B3B3B3",
         "margin: 2px 6px", "padding: 4px"},
        {"margin: 5px 6px 1px 6px"},
        {"color: #404040", "font-family: monospace", "font-size: 10px", "font-weight: bold"},
        {"color: #707070", "font-family: monospace", "font-size: 9px"},
        {"background-color: #EBEBEB", "border-radius: 5px", "border: 1px solid #B3B3B3",
         "padding: 3px 3px 2px 3px"},
        {"color: #707070", "font-family: monospace", "font-size: 9px", "font-weight: bold"},
        {"font-family: monospace", "font-size: 9px", "font-weight: bold"},
        {"padding: 12px"},
        {"color: #404040", "font-size: 14px", "font-weight: bold"},
        {"color: #707070", "font-size: 10px"},
        {"color: #404040", "font-size: 10px"},
        {"color: #707070", "font-size: 9px"},
        {"background-color: #E2E2E2", "border-radius: 5px", "padding: 8px"},
        {"color: #606060", "font-size: 9px"},
        {"color: #404040", "font-size: 11px"},
        {"color: #404040", "font-size: 11px", "font-weight: bold"},
        {"color: #CC3326", "font-size: 13px", "font-weight: bold"},
        {"padding: 0", "margin: 0", "min-width: 0", "min-height: 0", "border: none",
         "box-shadow: none"},
        {"font-family: monospace", "font-size: 9px", "font-weight: bold"},
        {"border: 1px solid #909090", "border-radius: 3px", "min-width: 34px", "min-height: 18px"},
        {"min-height: 22px", "padding-top: 1px", "padding-bottom: 1px", "font-size: 11px"},
    };
    // The label font depends on the language, so the expected "monospace" holds only with a known
    // one set.
    I18n::instance().set_language("en");
    const std::vector<CssRule> rules =
        parse_css(build_css(I18n::instance(), Settings{}, Palette::light_look()));
    // Set back before the first ASSERT, which would leave the test at once and let English carry
    // on into later tests.
    I18n::instance().set_language("auto");
    ASSERT_EQ(rules.size(), expected.size());
    for (std::size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(rules[i].declarations, expected[i]) << SELECTORS[i];
}

struct DefaultColours {
    bool dark;
    const char* background;
    const char* panel;
    const char* text;
    const char* gear;
    const char* border;
    const char* dim;
    const char* soft;
    // Lies halfway between background and panel: in the light look (217 + 235) / 2 is 226, or E2,
    // and in the dark look 28 and 44 give 36, or 24.
    const char* well;
    const char* outline;
};

TEST(BuildCss, FillsTheLightAndDarkDefaultsAndTheirBlends) {
    const DefaultColours cases[] = {
        {false, "#D9D9D9", "#EBEBEB", "#404040", "#CC3326", "#B3B3B3", "#707070", "#606060",
         "#E2E2E2", "#909090"},
        {true, "#1C1C1E", "#2C2C2E", "#E5E5E7", "#FFFFFF", "#48484A", "#B1B1B3", "#C2C2C4",
         "#242426", "#8A8A8E"},
    };
    for (const DefaultColours& f : cases) {
        SCOPED_TRACE(f.dark ? "dark" : "light");
        const std::vector<CssRule> r =
            parse_css(build_css(I18n::instance(), Settings{}, Palette::for_theme(f.dark)));
        ASSERT_EQ(r.size(), SELECTORS.size());
        EXPECT_EQ(r[0].value("background-color"), f.background);
        // Index lists refer to SELECTORS: these rules take the plain text colour, 4 and 8 are the
        // two kinds of card, and 7, 9, 13 and 15 take the dimmed blend.
        for (std::size_t i : {2, 3, 6, 12, 14, 18, 19})
            EXPECT_EQ(r[i].value("color"), f.text) << SELECTORS[i];
        for (std::size_t i : {4, 8}) {
            EXPECT_EQ(r[i].value("background-color"), f.panel) << SELECTORS[i];
            EXPECT_EQ(r[i].value("border"), std::string("1px solid ") + f.border) << SELECTORS[i];
        }
        for (std::size_t i : {7, 9, 13, 15})
            EXPECT_EQ(r[i].value("color"), f.dim) << SELECTORS[i];
        EXPECT_EQ(r[16].value("background-color"), f.well);
        EXPECT_EQ(r[17].value("color"), f.soft);
        EXPECT_EQ(r[20].value("color"), f.gear);
        EXPECT_EQ(r[23].value("border"), std::string("1px solid ") + f.outline);
    }
}

TEST(BuildCss, TakesTheUserColoursOfTheVariantInTheirHashForm) {
    Settings s;
    // The settings hold separate colours for each look. The two backgrounds differ, so a sheet
    // that read the other look's field would show it.
    s.bg_light = "#010203";
    s.bg_dark = "#0a0b0c";
    s.text_dark = "not-a-colour";
    s.gear_dark = "123456";
    s.panel_light = "FF0000";
    const std::vector<CssRule> light =
        parse_css(build_css(I18n::instance(), s, Palette::light_look()));
    const std::vector<CssRule> dark =
        parse_css(build_css(I18n::instance(), s, Palette::dark_look()));
    ASSERT_EQ(light.size(), SELECTORS.size());
    ASSERT_EQ(dark.size(), SELECTORS.size());
    EXPECT_EQ(light[0].value("background-color"), "#010203");
    EXPECT_EQ(dark[0].value("background-color"), "#0A0B0C");
    // Without its '#' the stylesheet parser would drop the rule.
    EXPECT_EQ(dark[20].value("color"), "#123456");
    EXPECT_EQ(light[4].value("background-color"), "#FF0000");
    EXPECT_EQ(light[8].value("background-color"), "#FF0000");
    // A text that does not parse goes in unchanged and so do its blends.
    EXPECT_EQ(dark[2].value("color"), "not-a-colour");
    EXPECT_EQ(dark[7].value("color"), "not-a-colour");
    EXPECT_EQ(dark[17].value("color"), "not-a-colour");
    // The record itself keeps what was written.
    EXPECT_EQ(s.gear_dark, "123456");
}

TEST(BuildCss, LongColourTextsAreNeverCut) {
    Settings s;
    // This text does not parse, so the seven rules in the plain text colour and the five in its
    // blends all carry it whole: 12 times 400 is 4800 characters, enough to pass the size asked
    // for below.
    s.text_light = std::string(400, 'x');
    const std::string css = build_css(I18n::instance(), s, Palette::light_look());
    EXPECT_GT(css.size(), 4096u);
    // A sheet cut short would lose a closing brace or whole rules, and parse_css would report that
    // or return fewer rules.
    EXPECT_EQ(parse_css(css).size(), SELECTORS.size());
}

TEST(BuildCss, LabelFontFollowsTheLanguageWhileFixedFontsStayMonospace) {
    struct Case {
        const char* language;
        const char* label_font;
    };
    // Japanese is the telling case: in German both groups of rules read monospace, so a rule in
    // the wrong group would show only in the first round.
    for (const Case& c : {Case{"ja", "sans-serif"}, Case{"de", "monospace"}}) {
        SCOPED_TRACE(c.language);
        I18n::instance().set_language(c.language);
        const std::vector<CssRule> r =
            parse_css(build_css(I18n::instance(), Settings{}, Palette::light_look()));
        ASSERT_EQ(r.size(), SELECTORS.size());
        for (std::size_t i : {3, 6, 9, 22})
            EXPECT_EQ(r[i].value("font-family"), c.label_font) << SELECTORS[i];
        for (std::size_t i : {2, 7, 10})
            EXPECT_EQ(r[i].value("font-family"), "monospace") << SELECTORS[i];
    }
    I18n::instance().set_language("auto");
}

// Handler for the provider's "parsing-error" signal. The last argument is the address of the
// test's own counter, which has to live as long as the provider can emit.
void count_error(GtkCssProvider*, GtkCssSection* section, GError* error, gpointer errors) {
    // GTK counts lines from 0, so one is added to match what an editor shows.
    ADD_FAILURE() << "line " << gtk_css_section_get_start_line(section) + 1 << ": "
                  << error->message;
    ++*static_cast<int*>(errors);
}

TEST(BuildCss, GtkParsesBothVariantsWithoutError) {
    // gtk_init_check returns false without a display, where gtk_init would end the whole test
    // program; the ASSERT then stops only this test.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (run under xvfb-run)";
    for (bool dark : {false, true}) {
        const std::string css = build_css(I18n::instance(), Settings{}, Palette::for_theme(dark));
        GtkCssProvider* provider = gtk_css_provider_new();
        int errors = 0;
        // Connected before the load, because the signal is emitted while the text is being parsed.
        g_signal_connect(provider, "parsing-error", G_CALLBACK(count_error), &errors);
        GError* error = nullptr;
        // A length of -1 tells GTK that the text ends at its null character.
        EXPECT_TRUE(gtk_css_provider_load_from_data(provider, css.c_str(), -1, &error));
        // A GError that was set belongs to the caller and has to be freed here.
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        EXPECT_EQ(errors, 0) << (dark ? "dark" : "light");
        g_object_unref(provider);
    }
}

// Card titles and clocks in the dimmed text are legible on the cards and around them when the
// desktop asks for contrast; nothing else in the sheet changes, and without the wish nothing.
TEST(BuildCss, HighContrastMakesTheDimmedTextsLegibleAndChangesNothingElse) {
    // The same four rules that carry the dimmed colour in the test of the defaults; a new rule in
    // that colour has to be added to both lists.
    const std::size_t DIMMED[] = {7, 9, 13, 15};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const std::vector<CssRule> usual =
            parse_css(build_css(I18n::instance(), Settings{}, Palette::for_theme(dark)));
        const std::vector<CssRule> high =
            parse_css(build_css(I18n::instance(), Settings{}, Palette::for_theme(dark, true)));
        ASSERT_EQ(usual.size(), SELECTORS.size());
        ASSERT_EQ(high.size(), SELECTORS.size());
        // Rule 4 is a card and rule 0 the window, so their backgrounds are the two grounds the
        // dimmed texts are measured against. Both come from the usual sheet, as the contrast wish
        // leaves them alone.
        const Rgb panel = rgb(usual[4].value("background-color").c_str());
        const Rgb window = rgb(usual[0].value("background-color").c_str());
        for (std::size_t i = 0; i < SELECTORS.size(); ++i) {
            SCOPED_TRACE(SELECTORS[i]);
            const bool dimmed =
                std::find(std::begin(DIMMED), std::end(DIMMED), i) != std::end(DIMMED);
            if (!dimmed) {
                EXPECT_EQ(high[i].declarations, usual[i].declarations);
                continue;
            }
            const Rgb was = rgb(usual[i].value("color").c_str());
            const Rgb is = rgb(high[i].value("color").c_str());
            EXPECT_GE(contrast_ratio(is, panel), LEGIBLE_CONTRAST) << high[i].value("color");
            EXPECT_GE(contrast_ratio(is, window), LEGIBLE_CONTRAST) << high[i].value("color");
            // Reaching the limit is not enough: the wish must not lower a contrast that was
            // already higher.
            EXPECT_GE(contrast_ratio(is, panel), contrast_ratio(was, panel));
        }
        const Settings plain;
        // The usual dimmed colour is 0.72 of the text on the panel. In the light look 0.72 * 64 +
        // 0.28 * 235 is 111.88, which rounds to 112 and gives #707070.
        EXPECT_EQ(usual[9].value("color"), mix_hex(plain.text(dark), plain.panel(dark), 0.72))
            << "the usual look keeps its blend";
    }
}

} // namespace

// ---- text size ----

TEST(TextScale, ComesFromTheToolkitResolutionAndIsOneWhereItIsUnset) {
    struct Case {
        double dpi;
        double scale;
    };
    // The scale is the resolution over 96, so 144 gives 1.5. Zero and negative values stand for an
    // unset resolution and give 1, as a plain division would yield no size or a negative one.
    for (const Case& c :
         {Case{-1, 1.0}, Case{0, 1.0}, Case{96, 1.0}, Case{144, 1.5}, Case{192, 2.0}}) {
        EXPECT_DOUBLE_EQ(text_scale::for_resolution(c.dpi), c.scale) << c.dpi;
    }
}

// Every text of the sheet grows with the desktop's text size, in whole pixels, and nothing
// else does; at 96 dpi the sizes are the ones the window has always had.
TEST(BuildCss, FontSizesFollowTheDesktopsTextSizeAndNothingElseDoes) {
    struct Size {
        std::size_t rule;
        int at_96_dpi;
    };
    // Lists the rules that set a font size, by their index in SELECTORS. A rule left out here is
    // expected to have no font size and to stay the same at any scale.
    const std::vector<Size> SIZES = {{2, 10},  {3, 9},   {6, 10},  {7, 9},  {9, 9},  {10, 9},
                                     {12, 14}, {13, 10}, {14, 10}, {15, 9}, {17, 9}, {18, 11},
                                     {19, 11}, {20, 13}, {22, 9},  {24, 11}};
    const std::vector<CssRule> usual =
        parse_css(build_css(I18n::instance(), Settings{}, Palette::light_look()));
    const std::vector<CssRule> large =
        parse_css(build_css(I18n::instance(), Settings{}, Palette::light_look(), 1.5));
    ASSERT_EQ(usual.size(), SELECTORS.size());
    ASSERT_EQ(large.size(), SELECTORS.size());
    // Leaving the scale out has to mean the same as passing 1.0, down to the last character.
    EXPECT_EQ(build_css(I18n::instance(), Settings{}, Palette::light_look(), 1.0),
              build_css(I18n::instance(), Settings{}, Palette::light_look()));
    std::size_t sized = 0;
    for (std::size_t i = 0; i < SELECTORS.size(); ++i) {
        SCOPED_TRACE(SELECTORS[i]);
        const auto size =
            std::find_if(SIZES.begin(), SIZES.end(), [i](const Size& s) { return s.rule == i; });
        if (size == SIZES.end()) {
            EXPECT_EQ(usual[i].value("font-size"), "");
            EXPECT_EQ(large[i].declarations, usual[i].declarations);
            continue;
        }
        ++sized;
        EXPECT_EQ(usual[i].value("font-size"), std::to_string(size->at_96_dpi) + "px");
        // Halves go up, away from zero: 9px at 1.5 is 13.5 and becomes 14px, and 11px is 16.5 and
        // becomes 17px.
        EXPECT_EQ(large[i].value("font-size"),
                  std::to_string(std::lround(size->at_96_dpi * 1.5)) + "px");
        for (std::size_t d = 0; d < usual[i].declarations.size(); ++d) {
            if (!usual[i].declarations[d].starts_with("font-size: ")) {
                EXPECT_EQ(large[i].declarations[d], usual[i].declarations[d]);
            }
        }
    }
    // Catches a mistake in the table itself: an index past the end of the sheet is not met at all,
    // and of two entries for one rule only the first is found.
    EXPECT_EQ(sized, SIZES.size());
}

// The look takes the toolkit's resolution at each apply, as GNOME's text scaling sets it.
TEST(ActiveThemeTextScale, ApplyTakesTheToolkitResolution) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (run under xvfb-run)";
    GtkSettings* settings = gtk_settings_get_default();
    int was = -1;
    // Kept for the end of the test, since the default GtkSettings object is shared by the whole
    // process.
    g_object_get(settings, "gtk-xft-dpi", &was, nullptr);
    ActiveTheme theme(SettingsStore::instance().get(), I18n::instance());
    struct Case {
        int xft_dpi;
        double scale;
    };
    // GTK holds this setting in 1024ths of a dot per inch: 96 * 1024 * 3 / 2 is 147456, or 144
    // dpi, and so a scale of 1.5. The value -1 means that none is set. The large size comes first,
    // so the later rounds also show that the scale goes back down.
    for (const Case& c : {Case{96 * 1024 * 3 / 2, 1.5}, Case{-1, 1.0}, Case{96 * 1024, 1.0}}) {
        g_object_set(settings, "gtk-xft-dpi", c.xft_dpi, nullptr);
        // The changed setting counts from the next apply, so each round applies before it reads
        // the scale.
        theme.apply();
        EXPECT_DOUBLE_EQ(theme.text_scale(), c.scale) << c.xft_dpi;
    }
    g_object_set(settings, "gtk-xft-dpi", was, nullptr);
}
