#pragma once
// The process dialog's window as the tests drive it: a work's dialog run through the
// window face while a step function acts on the shown window from inside its modal loop,
// and the Gain dialog over a stereo clip, expanded, captured while it runs.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PAudioClip;
class PAudioProcessDialog;
class PAudioWork;
} // namespace lumetra

namespace lumetra::testing {

// Called on every pass of the modal loop with the shown window and the pass number until
// it answers true (or the window has closed). A dialog still open 30 seconds after it
// showed is cancelled (forced), so no test waits for ever.
using DialogStep = std::function<bool(PAudioProcessDialog& dialog, int32_t pass)>;

// The face installed, runDialog of the work; its answer, whether the step finished and
// whether the window had to be cancelled.
bool runShownDialog(PAudioWork& work, int32_t flags, const DialogStep& step, bool* finished = nullptr,
                    bool* forced = nullptr);

// A 2-second stereo clip at 44.1 kHz in the folder (one reference for the caller).
PAudioClip* sceneClip(const std::string& folder);

// The Gain dialog at -6 dB over the clip, expanded by its "More..." button, captured from
// `screen` once it has been drawn; then cancelled.
raster::PixelMap showGainDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen);

// The Time Stretch dialog at 120 % over the clip's 2 seconds, captured from `screen` once
// it has been drawn; then cancelled.
raster::PixelMap showTimeStretchDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
