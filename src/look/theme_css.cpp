/*
 * Builds the window's stylesheet as one string. The user's colours are read slot by slot, brought
 * to "#RRGGBB" and blended into dimmer tones; these, the scaled text sizes and the interface font
 * then go into rules that are appended one after another. Nothing is kept between calls, so a
 * change of settings, palette, language or text scale shows only in a sheet that is built anew.
 */
#include "look/i18n.h"
#include "look/theme.h"
#include "store/colour_slots.h"
#include "store/settings.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

// A blank line, the optional comment, then the rule: one selector per line, declarations
// indented by four spaces, the closing brace on its own line.
void add_rule(std::string& css, std::initializer_list<const char*> selectors,
              std::initializer_list<std::string> declarations, const char* comment = nullptr) {
    css += "\n";
    // The text goes in verbatim, so it must not contain the sequence that closes a CSS comment.
    if (comment) {
        css += "/* ";
        css += comment;
        css += " */\n";
    }
    // Empty before the first selector only: "a" and "b" become "a,", a line break, "b". A comma
    // left after the last one would make the whole rule invalid.
    const char* separator = "";
    for (const char* selector : selectors) {
        css += separator;
        css += selector;
        separator = ",\n";
    }
    css += " {\n";
    // The semicolon is added here, so callers pass each declaration without one.
    for (const std::string& declaration : declarations) {
        css += "    ";
        css += declaration;
        css += ";\n";
    }
    css += "}\n";
}

// The dimmed text of titles and clocks, darkened or lightened until it reads on both the
// cards and the window around them; the plain blend where a colour does not parse.
std::string legible_dim(const std::string& text, const std::string& panel,
                        const std::string& background) {
    // At 0.72 the text keeps most of its colour and takes the rest from the panel: white on black
    // comes out as a light grey at about 72 percent. Where the text or the panel does not parse,
    // mix_hex() has already handed back the text itself.
    const std::string dim = mix_hex(text, panel, 0.72);
    Rgb colour;
    Rgb on_panel;
    Rgb on_window;
    if (!hex_to_rgb(dim, colour) || !hex_to_rgb(panel, on_panel) ||
        !hex_to_rgb(background, on_window))
        return dim;
    // The card comes first, then the window. A colour that already reads on both passes through
    // unchanged. Where panel and window are both dark or both light, the two steps push the same
    // way, so the second keeps what the first gained.
    return rgb_to_hex(legible_on(legible_on(colour, on_panel), on_window));
}

} // namespace

// Colours and sizes are settled first, as add_rule() takes finished declarations. The class names
// are shared with the widgets: a rule only reaches widgets that carry its class, so a renamed
// class has to change in both places.
std::string build_css(const I18n& i18n, const Settings& s, const Palette& p, double text_scale) {
    // The desktop's text size reaches texts sized in pixels only through this.
    auto font_size = [text_scale](int px) {
        // Rounded to whole pixels, halves upward: at a scale of 1.25, 9 px gives 11.25 and so 11,
        // while 10 px gives 12.5 and so 13.
        return "font-size: " + std::to_string(std::lround(px * text_scale)) + "px";
    };
    // A stored colour may lack its '#', which the stylesheet parser rejects.
    auto chosen = [&](colour_slots::Index slot) {
        // The palette's `dark` is handed to the slot along with the settings, so colours and
        // palette must speak of the same look. A text that is no colour passes through as it is.
        return normalized_hex(colour_slots::ALL[slot].value(s, p.dark));
    };
    const std::string background = chosen(colour_slots::BACKGROUND);
    const std::string panel = chosen(colour_slots::PANEL);
    const std::string text = chosen(colour_slots::TEXT);
    const std::string gear = chosen(colour_slots::GEAR);
    // The border has no slot here and comes from the fixed palette. The reference holds because
    // `p` outlives the call.
    const std::string& border = p.border;
    const std::string dim =
        p.high_contrast ? legible_dim(text, panel, background) : mix_hex(text, panel, 0.72);
    // Closer to the full text colour than `dim`: 0.81 of it against 0.72.
    const std::string soft = mix_hex(text, panel, 0.81);
    // Halfway between card and window: a panel of #202020 on a background of #101010 gives
    // #181818.
    const std::string well = mix_hex(panel, background, 0.5);
    // Goes into the declarations as it stands, so it has to be a valid font-family value.
    const std::string font = i18n.ui_font_family();
    // Depends on the look alone, so it does not move with the colours that the swatches show.
    const std::string outline = p.dark ? "#8A8A8E" : "#909090";

    // Grown in a string rather than a fixed buffer, so long colour texts never cut the sheet.
    std::string css;
    // Only a first guess that spares reallocations; the string grows past it when needed.
    css.reserve(4096);
    add_rule(css, {"window"}, {"background-color: " + background});
    add_rule(css, {".header"}, {"padding: 6px 8px 4px 8px"});
    add_rule(css, {".cpu-name"},
             {"color: " + text, "font-family: monospace", font_size(10), "font-weight: bold"});
    add_rule(css, {".info-line"}, {"color: " + text, "font-family: " + font, font_size(9)});
    add_rule(css, {".total-card"},
             {"background-color: " + panel, "border-radius: 5px", "border: 1px solid " + border,
              "margin: 2px 6px", "padding: 4px"});
    add_rule(css, {".section-header"}, {"margin: 5px 6px 1px 6px"});
    add_rule(css, {".group-name"},
             {"color: " + text, "font-family: " + font, font_size(10), "font-weight: bold"});
    // With a monospace font the digits are equally wide, so the text does not shift as its figures
    // change.
    add_rule(css, {".group-freq"}, {"color: " + dim, "font-family: monospace", font_size(9)});
    add_rule(css, {".core-card"},
             {"background-color: " + panel, "border-radius: 5px", "border: 1px solid " + border,
              "padding: 3px 3px 2px 3px"});
    add_rule(css, {".core-label"},
             {"color: " + dim, "font-family: " + font, font_size(9), "font-weight: bold"});
    // Sets no colour, so this rule leaves the label's colour to be decided elsewhere.
    add_rule(css, {".pct-label"}, {"font-family: monospace", font_size(9), "font-weight: bold"});
    add_rule(css, {".popover-box"}, {"padding: 12px"});
    add_rule(css, {".about-name"}, {"color: " + text, font_size(14), "font-weight: bold"});
    add_rule(css, {".about-version"}, {"color: " + dim, font_size(10)});
    add_rule(css, {".about-dev"}, {"color: " + text, font_size(10)});
    add_rule(css, {".about-dim"}, {"color: " + dim, font_size(9)});
    add_rule(css, {".disclaimer-box"},
             {"background-color: " + well, "border-radius: 5px", "padding: 8px"});
    add_rule(css, {".disclaimer-text"}, {"color: " + soft, font_size(9)});
    add_rule(css, {".settings-label"}, {"color: " + text, font_size(11)});
    add_rule(css, {".settings-expander", ".settings-expander > label", ".settings-expander label"},
             {"color: " + text, font_size(11), "font-weight: bold"},
             "An expander inherits the toolkit's own label colour, which comes out mid-grey "
             "on the near-black dark panel and is barely readable, so the expander and its "
             "label are forced onto the text colour; the three selectors make the colour "
             "reach the label child.");
    add_rule(css, {".gear-btn", ".gear-btn label"},
             {"color: " + gear, font_size(13), "font-weight: bold"},
             "On a button the colour has to reach the child label, hence both selectors.");
    // Kept apart from the rule above because these box sizes are for the button alone, not for its
    // label.
    add_rule(css, {".gear-btn"},
             {"padding: 0", "margin: 0", "min-width: 0", "min-height: 0", "border: none",
              "box-shadow: none"},
             "A button brings generous inner padding and a minimum size from the desktop "
             "theme, which pushed the gear visibly out of the card's corner although it is "
             "packed there first; the gear button has no relief and no border and needs "
             "neither.");
    add_rule(css, {".throttle-label"}, {"font-family: " + font, font_size(9), "font-weight: bold"});
    add_rule(css, {".color-swatch", ".color-swatch colorswatch", ".color-swatch button"},
             {"border: 1px solid " + outline, "border-radius: 3px", "min-width: 34px",
              "min-height: 18px"},
             "Colour swatches need a contrasting outline of their own: in dark mode the "
             "background and panel colours are nearly black, and a swatch of such a colour "
             "would vanish against the dialog.");
    add_rule(css, {".settings-combo", ".settings-combo button"},
             {"min-height: 22px", "padding-top: 1px", "padding-bottom: 1px", font_size(11)},
             "The toolkit gives combo boxes far more padding than buttons, so the two "
             "drop-downs towered over the rest of the settings panel; they are trimmed to "
             "the surrounding scale.");
    return css;
}
