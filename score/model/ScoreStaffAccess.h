#pragma once
// The staff settings of a score's staff: the track is the one the score's context holds at
// the staff's track index, looked up at each use. VoiceData's exchange with a staff header
// goes through it and through the score window's command sink.

#include "score/data/StaffAttributeAccess.h"

#include <cstdint>

namespace lumetra {

class ScoreContext;
class Voice;
class VoiceData;

class ScoreStaffAccess : public StaffAttributeAccess {
public:
    ScoreStaffAccess(const ScoreContext* context, int16_t trackIndex) : staffContext(context), trackIndex(trackIndex) {}
    // The header's score's context and the header's track index.
    explicit ScoreStaffAccess(const Voice& header);

    MEvent* owner() const override;

    const ScoreContext* staffContext = nullptr;
    int16_t trackIndex = 0;
};

// Fills the settings from the staff's track; answers the staff's lower staff, or null.
Voice* loadFromStaff(VoiceData& settings, Voice& staff);
// Writes the settings to the staff's track through the score window's command sink; 0.
// Without a score window nothing is written.
int32_t applyToStaff(const VoiceData& settings, Voice& staff);

} // namespace lumetra
