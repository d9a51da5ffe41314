#pragma once
// The staff settings of a score's staff: the track is the one the score's context holds at
// the staff's track index, looked up at each use. VoiceData's exchange with a staff header
// goes through it and through the score window's command sink.

#include "score/data/StaffAttributeAccess.h"

#include <cstdint>

namespace lumetra {

class PDrumMap;
class ScEventRef;
class ScoreContext;
class Voice;
class VoiceData;

class ScoreStaffAccess : public StaffAttributeAccess {
public:
    ScoreStaffAccess(const ScoreContext* context, int16_t trackIndex) : staffContext(context), trackIndex(trackIndex) {}
    // The header's score's context and the header's track index.
    explicit ScoreStaffAccess(const Voice& header);

    MEvent* owner() const override;
    // The drum map of the staff's MIDI track, or the program's default map when the track
    // has none (or is no MIDI track). Not owned by the caller.
    PDrumMap* drumMap() const;

    // The key and clef of the header and of every following header of its track: an upper
    // staff's (voice below 4) from the upper references' events when they name one, else
    // from the key-clef record's upper key and clef; a lower staff's the same from the lower.
    void applyKeyAndClef(Voice* header, const ScEventRef* upperKey = nullptr, const ScEventRef* lowerKey = nullptr,
                         const ScEventRef* upperClef = nullptr, const ScEventRef* lowerClef = nullptr) const;

    const ScoreContext* staffContext = nullptr;
    int16_t trackIndex = 0;
};

// Fills the settings from the staff's track; answers the staff's lower staff, or null.
Voice* loadFromStaff(VoiceData& settings, Voice& staff);
// Writes the settings to the staff's track through the score window's command sink; 0.
// Without a score window nothing is written.
int32_t applyToStaff(const VoiceData& settings, Voice& staff);

} // namespace lumetra
