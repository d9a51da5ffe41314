#pragma once
// The display quantize in force from a staff's start (or from a quantize event): the note and
// rest values and the staff's quantize flags.

#include "score/model/El.h"
#include "score/symbols/LayoutValues.h"

#include <cstdint>
#include <string>

namespace lumetra {

// With a stored event its label ("Q" and the notes grid) shows while the filter mask holds
// bit 0; a staff start's never shows.
class Quantize : public El, public LayoutFlagLabel {
    LUMETRA_DECLARE_CLASS(Quantize, El)
public:
    Quantize() = default;
    Quantize(const Quantize& other) = default;
    CmObject* clone() const override { return new Quantize(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElQuantize; }
    int16_t getOrder() const override { return 1; }
    int32_t getQuantum() const override { return noteValue; }
    std::string getName() const override;
    int16_t getFilterBit() const override;
    uint16_t getBounds(ScRect& out, int16_t mode) override { return layoutFlagBounds(*this, *this, out, mode); }
    void draw(const ScRect&) override { drawLayoutFlag(*this, *this); }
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
void applyStaffQuantize(Quantize* quantize, int32_t noteValue, Voice* staff);

// Whether a grid of `ticks` is a triplet one: a multiple of a third of two 128ths (10 ticks
// at 480 a quarter) that no straight or dotted value is (not a multiple of 3).
bool isTripletGrid(int32_t ticks);

// The label text of a grid: "16", "8T", "4." for the straight, triplet and dotted values of
// a whole note's powers of two; any other grid by its ticks.
std::string quantizeGridName(int32_t ticks);

// The start elements of a staff, each inserted at its start after the header and attached:
// a key (after which the header takes its instrument's transposition), a clef and a display
// quantize; by their orders the list reads quantize, clef, key.
bool makeStaffStart(Voice* staff);

} // namespace lumetra
