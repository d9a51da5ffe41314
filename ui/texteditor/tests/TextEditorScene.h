#pragma once
// The text editor as the window server shows it: a notepad window with two lines of text
// and a selection across the first, and a picture painted from the editor's geometry (the
// margins, the line height, the text widths and the selection's span) beside the scroll
// bar drawn alone at the right edge.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {

inline constexpr const char* kEditorLines[2] = {"The notepad keeps", "what you type."};
inline constexpr int32_t kSelectionStart = 4, kSelectionEnd = 11; // "notepad"

// The editor window's content, focused, with the selection.
raster::PixelMap runEditorScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);
// The picture of the same window painted from the geometry.
raster::PixelMap paintEditorScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
