#pragma once
// Writes the unmuted MIDI tracks of a project as a Standard MIDI File of type 0 or 1, at 480
// ticks per quarter, with the tempo map and the time signatures. Type 1 has a conductor
// track and one track chunk per MIDI track; type 0 merges all of it into one chunk in time
// order.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/data/SmfWriter.h"

namespace lumetra {

class MEvent;
class MMidiTrackEvent;
class MRoot;

class SmfExportWriter : public SmfWriter {
public:
    static constexpr int32_t kTicksPerQuarter = 480;
    // The range of a tempo meta event's three bytes.
    static constexpr uint32_t kMinMicros = 1;
    static constexpr uint32_t kMaxMicros = 0xFFFFFF;

    // One event to write, at its tick; the kinds sort conductor events first at a tick.
    struct Item {
        enum Kind : int32_t { kTempo, kSignature, kMeta, kSysex, kChannel };
        int64_t tick = 0;
        Kind kind = kChannel;
        uint32_t value = 0; // tempo: µs per quarter; signature: numerator + denominator × 65536
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        const MEvent* source = nullptr; // a sysex or meta event of the project, not owned
    };

    SmfExportWriter(FStream* stream, MRoot* root, int32_t fileType);

    // The name of the conductor (or only) track; "Midi" when not set.
    void setConductorName(std::string name) { conductorName_ = std::move(name); }
    // The whole file; false as soon as a write fails, the user aborts or there is
    // nothing to export (then nothing is written).
    bool run();

    // µs per quarter for seconds per quarter, truncated and kept within the meta event's
    // range.
    static uint32_t microsFor(double secondsPerQuarter);
    // The conductor's events of the project.
    static std::vector<Item> conductorEvents(MRoot* root);
    // The track's playback events over the whole project, with absolute ticks.
    static void collectTrack(MMidiTrackEvent* track, std::vector<Item>& items);
    static std::vector<MMidiTrackEvent*> exportedTracks(MRoot* root);

private:
    bool writeItems(std::vector<Item>& items);

    MRoot* root_;
    int32_t fileType_;
    std::string conductorName_ = "Midi";
};

} // namespace lumetra
