/*
 * Holds the table of the user's colours and looks slots up in it, by a row's id or a cluster
 * group's index. Each entry pairs keys and defaults with a function returning a reference into
 * Settings, so one slot both reads and changes its colour. Entries must keep the order of the
 * header's Index, which subscripts the table.
 */
#include "store/colour_slots.h"

#include "store/settings.h"

#include <cstring>

namespace colour_slots {

namespace {

// A plain function pointer carries no state, so the group's number is a template argument.
template <std::size_t INDEX> std::string& group_field(Settings& s, bool) {
    return s.groups[INDEX];
}

} // namespace

static_assert(COLOUR_GROUPS == 4, "a slot for each colour group");

constinit const std::array<ColourSlot, COUNT> ALL = {{
    {"bg", "Background", "bg_light", "bg_dark", "#D9D9D9", "#1C1C1E",
     [](Settings& s, bool dark) -> std::string& { return s.background(dark); }},
    {"panel", "Panels", "panel_light", "panel_dark", "#EBEBEB", "#2C2C2E",
     [](Settings& s, bool dark) -> std::string& { return s.panel(dark); }},
    {"text", "Text", "text_light", "text_dark", "#404040", "#E5E5E7",
     [](Settings& s, bool dark) -> std::string& { return s.text(dark); }},
    {"gear", "Gear", "gear_light", "gear_dark", "#CC3326", "#FFFFFF",
     [](Settings& s, bool dark) -> std::string& { return s.gear(dark); }},
    {"total", "Total", "total", nullptr, "#00A659", nullptr,
     [](Settings& s, bool) -> std::string& { return s.total; }},
    {"group0", nullptr, "group0", nullptr, "#CC3326", nullptr, group_field<0>},
    {"group1", nullptr, "group1", nullptr, "#0080D9", nullptr, group_field<1>},
    {"group2", nullptr, "group2", nullptr, "#00A659", nullptr, group_field<2>},
    {"group3", nullptr, "group3", nullptr, "#8066D9", nullptr, group_field<3>},
}};

const ColourSlot* find(const char* id) {
    for (const ColourSlot& slot : ALL) {
        if (std::strcmp(slot.id, id) == 0)
            return &slot;
    }
    return nullptr;
}

// Group 2 gives ALL[5 + 2], the "group2" slot; -1 or 4 gives the total's.
const ColourSlot& of_group(int index) {
    return index >= 0 && index < COLOUR_GROUPS ? ALL[FIRST_GROUP + static_cast<std::size_t>(index)]
                                               : ALL[TOTAL];
}

} // namespace colour_slots
