#pragma once

#include "support/colour_groups.h"

#include <array>
#include <cstddef>
#include <string>

struct Settings;

// A colour the user chooses, as the settings file, the settings rows and Reset know it.
// A slot with a dark key keeps a colour for each look; the others one for both.
struct ColourSlot {
    // Names the slot's row in the settings window.
    const char* id;
    // The row's label before translation; null for a cluster group's, which its cluster names.
    const char* label;
    const char* light_key;
    const char* dark_key;
    const char* light_default;
    const char* dark_default;
    std::string& (*field)(Settings& settings, bool dark);

    bool per_look() const { return dark_key != nullptr; }
    const char* key(bool dark) const { return dark && per_look() ? dark_key : light_key; }
    const char* default_colour(bool dark) const {
        return dark && per_look() ? dark_default : light_default;
    }
    const std::string& value(const Settings& settings, bool dark) const {
        return field(const_cast<Settings&>(settings), dark);
    }
};

namespace colour_slots {

// The fixed slots first, in the settings window's order, then one per cluster group.
enum Index : std::size_t { BACKGROUND, PANEL, TEXT, GEAR, TOTAL, FIRST_GROUP };
inline constexpr std::size_t COUNT = FIRST_GROUP + COLOUR_GROUPS;

extern const std::array<ColourSlot, COUNT> ALL;

// The slot a settings row's id names; null for none.
const ColourSlot* find(const char* id);
// The slot of a cluster group's colour, or for any other index the total chart's.
const ColourSlot& of_group(int index);

} // namespace colour_slots
