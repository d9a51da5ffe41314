#pragma once
// The playback events a track would play, for the event cursor of a project filter: the
// audio segments of an audio track or the MIDI events of a MIDI track, in time order.

#include <functional>

namespace lumetra {

class CmObject;
class MContext;
class MTrackEvent;

// Collects over one year either side of time 0, without a length limit, in the frame of
// `context` (the project's); each event goes to `add`, which retains what it keeps.
void collectPlaybackEvents(const MContext& context, MTrackEvent* track, const std::function<void(CmObject*)>& add);

} // namespace lumetra
