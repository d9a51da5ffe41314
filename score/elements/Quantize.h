#pragma once
// The display quantize in force from a staff's start (or from a quantize event): the note and
// rest values and the staff's quantize flags.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Quantize : public El {
    LUMETRA_DECLARE_CLASS(Quantize, El)
public:
    Quantize() = default;
    Quantize(const Quantize& other) = default;
    CmObject* clone() const override { return new Quantize(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElQuantize; }
    int16_t getOrder() const override { return 1; }
    int32_t getQuantum() const override { return noteValue; }
    // Takes the staff's quantize settings.
    void attach(Voice* staff) override;
    // 0 with an event, 1 with an event off its line's first tick, 2 to 4 always.
    uint16_t supports(int16_t code) override;
    // Action 2 deletes the quantize change, its staff updated from a quarter before it on: its
    // event as "Delete Event"; at its line's first tick it takes the staff's settings again and
    // its event goes too (were it kept, the next build would bring the change back). Action 9
    // does nothing; every other action answers 0.
    intptr_t handleAction(ScoreAction& action) override;

    int16_t noteValue = 0;
    int16_t restValue = 0;
    int32_t quantizeFlags = 0;
};

// Copies the staff's "Notes", "Rests" and "Flags" (the element's own staff without one);
// a note value above 0 replaces the staff's, and the rest value follows a triplet or
// straight note value.
void setQuantize(Quantize* quantize, int32_t noteValue, Voice* staff);

// The start elements of a staff, each inserted at its start after the header and attached:
// a key (after which the header takes its instrument's transposition), a clef and a display
// quantize; by their orders the list reads quantize, clef, key.
bool makeStaffStart(Voice* staff);

} // namespace lumetra
