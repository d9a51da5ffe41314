#pragma once
// The layout layer of score symbols: a MIDI part that belongs to one stored layout and is
// saved and copied with it, so that what is placed there shows only in that layout.

#include "midi/data/MMidiPart.h"

namespace lumetra {

class ScLayoutForm : public MMidiPart {
    LUMETRA_DECLARE_CLASS(ScLayoutForm, MMidiPart)
public:
    ScLayoutForm() = default;
    ScLayoutForm(const ScLayoutForm& other) = default;
    CmObject* clone() const override { return new ScLayoutForm(*this); }
};

void registerScoreLayoutFormClasses();

} // namespace lumetra
