#pragma once
// Two MIDI tracks in the project window's event area, 0 .. 50 s over 400 pixels: "Keys"
// with a part of notes across the pitch range and a volume sweep, drawn as lines, and
// "Kit" on a drum map with a part of drum notes and a pan sweep, drawn as diamonds. The
// headless seen test and the SDL2 twin open it on whatever window server is current.

#include "editors/tracklist/tests/TrackListScene.h"

namespace lumetra {
class MMidiPartEvent;
class MMidiTrackEvent;
} // namespace lumetra

namespace lumetra::testing {

class MidiRowScene : public TrackListScene {
public:
    // Rows of this many track-list units, so that the pitch ranges get room.
    static constexpr int32_t kRowUnits = 2;

    MidiRowScene();

    MMidiTrackEvent* keys = nullptr;
    MMidiTrackEvent* kit = nullptr;
    MMidiPartEvent* keysPart = nullptr;
    MMidiPartEvent* kitPart = nullptr;
};

} // namespace lumetra::testing
