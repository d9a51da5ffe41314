#pragma once
// The menus of the "seen" tests and of their SDL2 twin: a bar menu of four entries (a
// character key, a separator, a named key shown by its glyph, an entry with an icon), and what the
// placement rule and the current scheme say an open menu must show, painted independently
// of the server's pane layout.

#include <vector>

#include "platform/raster/PixelMap.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmObject;
class UMenu;

namespace testing {

// A menu titled "Tools" whose entries send to `target`; the last one has an icon.
UMenu* makeSceneMenu(CmObject* target);

// The rows of a menu opened with its frame's top-left at `topLeft`: the frame is the widest
// measured entry + 2 (at least 120) by the measured heights + 2, rows one pixel inside.
struct MenuLayout {
    URect frame;
    std::vector<URect> rows;
};
MenuLayout layoutMenu(const UMenu* menu, const UPoint& topLeft);
// Paints the frame in `border` and each entry drawn by the current scheme's drawMenuItem
// into its row, entry `hot` (from 0; -1 none) highlighted.
void paintMenu(raster::PixelMap& map, const UMenu* menu, const MenuLayout& layout, int hot, raster::Rgb border);

} // namespace testing
} // namespace lumetra
