#pragma once
// Stem and tie directions: for every beam group of a range the stem direction of its chords
// (forced by a note's display options or the voice, else by where its notes lie), the tie
// direction of their notes and the chord flags taken from the notes; and the hiding of a
// whole bar by a HideEl of 73.

#include "score/model/ElVisitor.h"

#include <cstdint>

namespace lumetra {

class Chord;

// Chord flags this pass writes.
enum : uint16_t {
    kChordOtherVoiceRests = 0x0004,
    kChordNoteFlag40 = 0x0020,
    kChordNoteFlag80 = 0x0040,
    kChordNoteFlag200 = 0x0100,
    kChordStemForced = 0x0200,
};

class StemDirectionPass : public ElVisitor {
public:
    StemDirectionPass(Score* score, int32_t from, int32_t to);

    bool beginStaff(Voice* staff, int16_t) override;
    int16_t filter(El* element) override;
    bool isDone(El* element) override;
    bool visitMeasure(El* element) override;
    bool visitChord(El* element) override { return chord(element); }
    bool visitGraceChord(El* element) override { return chord(element); }
    bool visitGraphicNoteChord(El* element) override { return chord(element); }
    bool visitHideEl(El* element) override;

    // The group that `head` heads: its direction, ties and chord flags.
    void groupStep(Chord* head);
    // The notes' stem forcing: 1 up, 0 down, -1 none (a test may answer its own).
    virtual int16_t noteForcing(const El& note) const;

    uint8_t firstOfPair = 0;
    uint8_t checkFirstChord = 0;
    int16_t otherVoiceRests = 0;

private:
    bool chord(El* element);
};

// Hides the bar of a HideEl of 73: its measures flagged 0x0400 and 0x0200, its notes, rests,
// chords and voice-bound elements Hidden, the staff's lines interrupted.
void hideWholeBar(El* hide);

bool runStemDirectionPass(Score& score, const uint32_t* staffMask, int32_t from, int32_t to);

} // namespace lumetra
