// The geometry file: any content loads into sane sets, and a loaded set saves and loads
// again to the same values, keeping the other layout's set.
#include "fuzz_check.h"
#include "scratch_home.h"
#include "store/geometry_store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const ScratchHome& home() {
    static const ScratchHome home("geometry");
    return home;
}

bool is_sane(const WindowGeometry& g) {
    return g.num_columns >= 1 && g.num_columns <= 16 && g.valid == (g.width > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GeometryStore& manager = GeometryStore::instance();
    home().write_config("geometry.json",
                        std::string_view(reinterpret_cast<const char*>(data), size));
    const WindowGeometry vertical = manager.load(false);
    const WindowGeometry horizontal = manager.load(true);
    fuzz_check(is_sane(vertical) && is_sane(horizontal), "loaded sets are clamped and flagged");

    // Either layout may be the one saved; the input's length picks it.
    const bool save_horizontal = size % 2 == 1;
    const WindowGeometry& mine = save_horizontal ? horizontal : vertical;
    const WindowGeometry& other = save_horizontal ? vertical : horizontal;
    manager.save(mine.x, mine.y, mine.width, mine.height, mine.num_columns, save_horizontal);
    // Saves are coalesced: a held set loads as saved, and so does the file once written.
    fuzz_check(manager.load(save_horizontal) == mine, "a held set loads as saved");
    manager.flush();
    fuzz_check(manager.load(save_horizontal) == mine, "a saved set loads again the same");
    const WindowGeometry kept = manager.load(!save_horizontal);
    // Without a stored file the other set was the invalid default; it is written as
    // zeros, which load as an invalid set too.
    if (size > 0)
        fuzz_check(kept == other, "saving one set keeps the other");
    else
        fuzz_check(!kept.valid && !other.valid, "saving one set keeps the other invalid");
    return 0;
}
