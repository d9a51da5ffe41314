#pragma once
// The process dialog's window as the tests drive it: a work's dialog run through the
// window face while a step function acts on the shown window from inside its modal loop,
// and the Gain dialog over a stereo clip, expanded, captured while it runs.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/raster/PixelMap.h"

namespace lumetra {
namespace ui {
class WindowServer;
}
class PAudioClip;
class PQuoravelPitchProcess;
class PConvolution;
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

// The picture of the dialog that its views give, each drawn alone where the window put it
// (parents first) in a scratch dialog on the server; the dialog gives its views up. A tab
// view keeps its shown page listed while the page is drawn on its own; a set of radio
// switches is drawn whole.
raster::PixelMap paintedFrom(PAudioProcessDialog* dialog, ui::WindowServer& server,
                             const std::function<raster::PixelMap()>& screen);

// A Pitch Shift process over the clip's 2 seconds: root 48, multi shift with voices at 4,
// 7 and 12 semitones, and a curve rising to y 0.75 at the middle over a range of 12; the
// page in front as asked (one reference for the caller).
PQuoravelPitchProcess* scenePitchShift(PAudioClip* clip, int32_t page);

// Its dialog with that page in front, captured from `screen` once drawn; then cancelled.
raster::PixelMap showPitchShiftDialog(PAudioClip* clip, int32_t page, const std::function<raster::PixelMap()>& screen);

// An "Acoustic Stamp" over the clip's 2 seconds with a generated stereo impulse of 0.5 s (a
// decaying tone in each channel) written beside the clip, its envelope, bands and gain set,
// both impulse channels used (one reference for the caller).
PConvolution* sceneConvolution(PAudioClip* clip);

// Its dialog, captured from `screen` once drawn; then cancelled.
raster::PixelMap showConvolutionDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen);

// The shaping processes whose dialogs the Seen tests show.
enum class ShapingScene : int32_t { echo, phase, stereo, gate, merge, detection, fadeIn };
// The golden's name of a scene ("echo-dialog", ...).
const char* shapingSceneName(ShapingScene scene);
// The scene's process over the clip's first 1.5 s with every setting chosen (none read from
// the settings), the merge with the clip's own audio on its clipboard (one reference for the
// caller).
PAudioWork* sceneShaping(PAudioClip* clip, ShapingScene scene);
// Its dialog, captured from `screen` once drawn; then cancelled.
raster::PixelMap showShapingDialog(PAudioClip* clip, ShapingScene scene, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
