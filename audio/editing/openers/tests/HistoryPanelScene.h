#pragma once
// The processing history window of a clip with three entries, the middle one changing the
// clip's length while not the newest (so it can neither be modified nor removed and shows
// both status pictures), its first row selected, with the Samples display: opened, drawn,
// captured and closed again.

#include <cstdint>
#include <functional>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PAudioClip;
}

namespace lumetra::testing {

// Appends a process entry of the name over frames of the clip, changing its length by change.
void addHistoryEntry(PAudioClip* clip, const char* name, int32_t start, int32_t frames, int32_t change);

// The controller must exist; `screen` answers the server's composite after a flush.
raster::PixelMap showHistoryPanel(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
