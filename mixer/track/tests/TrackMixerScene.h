#pragma once
// The scene of the track mixer's Seen tests and their SDL2 twin: a studio with a mixer of
// two audio channels, the "Midi Mixer" with two MIDI channels, the track mixer over both
// and its window in the narrow or the wide style, built from the program's skin.

#include <cstdint>

#include "devices/core/PStudio.h"
#include "midi/tracks/PMidiChannel.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {

// The idle loop's share of the main thread: posted messages, then deferred change notices,
// a few rounds (posting from a handler waits for the next round).
void drainMessages(int rounds = 4);

struct TrackMixerScene {
    // Style 0 narrow, 1 wide.
    explicit TrackMixerScene(int32_t style);
    ~TrackMixerScene();
    UWindow* window() const { return shown; }
    // The settings window of one of the channels (0, 1 audio; 2, 3 MIDI), shown.
    UWindow* openSettings(int32_t channel);
    // A MIDI channel's inserts 1 and 2 and its first send hold a pass-through effect (made
    // here under kThru), so its slot lists show filled rows.
    static constexpr const char* kThru = "Thru";
    void fillSlots(int32_t channel);

    LogEngine engine;
    PStudio* studio = nullptr;
    PMixerDevice* audio = nullptr;
    PMixerChannel* channels[4] = {};
    PTrackMixerDevice* device = nullptr;
    ::lumetra::PTrackMixerWindow* shown = nullptr;
    UWindow* settings = nullptr;
    bool madeThru = false;
};

} // namespace lumetra::testing
