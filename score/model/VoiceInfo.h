#pragma once
// One application of staff settings to a staff of a score: the settings, the staff they are
// for and its score, and what the rebuild afterwards is to do.

#include "foundation/object/FShared.h"
#include "score/data/VoiceData.h"

#include <cstdint>

namespace lumetra {

class Score;
class Voice;

class VoiceInfo : public FShared {
    LUMETRA_DECLARE_CLASS(VoiceInfo, FShared)
public:
    VoiceInfo() = default;
    // Every field: the settings deeply, the score and staves as they are.
    VoiceInfo(const VoiceInfo& other);
    VoiceInfo& operator=(const VoiceInfo&) = delete;
    CmObject* clone() const override { return new VoiceInfo(*this); }

    // The staff, its score and lower staff, and whether its track is the first or the last
    // of the score's tracks.
    void setStaff(Voice* header);
    // After the settings were applied: the score's staves made again from its shown start,
    // the staff (and the score's current staff) the new header of the same track, laid out;
    // with resetNoteLengths, every note of the track loses its display length (one command
    // each, under "Staff Settings").
    void rebuild();

    VoiceData settings;
    uint8_t notLastStaff = 0;
    uint8_t notFirstStaff = 0;
    Score* score = nullptr;      // not owned
    Voice* staff = nullptr;      // not owned
    Voice* lowerStaff = nullptr; // not owned
    uint8_t resetNoteLengths = 0;
    // 0 normal, 1 the keys from the key in force on the staff, else filled by the caller.
    uint8_t keyMode = 0;
};

// The staff header's preset menu's choice: the staff keeps its keys, moved by the change
// of transposition, takes everything else from the preset, and the score is rebuilt and its
// whole range marked as changed. Answers the header that stands for the staff afterwards
// (the one given is gone with the rebuild).
Voice* applyStaffPreset(Voice& staff, const VoiceData& preset);

void registerVoiceInfoClasses();

} // namespace lumetra
