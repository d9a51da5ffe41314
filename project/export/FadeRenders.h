#pragma once
// Fade renders under way and the fades left without their file, as an export of the mix or
// a save sees them: a mixdown written while a fade still renders would play the clip's own
// audio in its place.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

class MAudioEvent;
class MRoot;
class PMediaDescriptor;

// A render job still alive, or a project whose crossfades wait for their check.
bool fadeRendersUnderWay();
// One pass of what completes renders: a finished job is taken in, a waiting crossfade
// check is made. Served here rather than by the controller's idle pass, which does nothing
// when asked from within an idle pass (a command a key or a step starts there).
void serveFadeCompletions();

// Serves completions until no render is under way. `keepWaiting` is asked each pass with
// the share of the renders done (0 to 1) and stops the wait when it answers false; a wait
// that sees no render end for a minute takes them for renders that will not end.
enum class FadeWait { done, stopped, stalled };
FadeWait waitForFadeRenders(const std::function<bool(double done)>& keepWaiting);

struct UnrenderedFade {
    const char* kind;   // "fade-in", "fade-out" or "crossfade"
    MAudioEvent* event; // the event that holds it
    int32_t track;      // the track's number, from 1
};
// The fades of the project's audio events (and of their audio parts') that should have a
// rendered file and have none; a clip that `missing` names does not play and is left out.
std::vector<UnrenderedFade> unrenderedFades(MRoot* root, const std::function<bool(const PMediaDescriptor*)>& missing);

} // namespace lumetra
