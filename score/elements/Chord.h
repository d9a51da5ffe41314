#pragma once
// The chord element as far as the staves' set-up needs it: the placeholder chord that every
// staff list holds before its end. Notes, stems and beams come with the chord classes.

#include "score/model/El.h"

namespace lumetra {

class Chord : public El {
    LUMETRA_DECLARE_CLASS(Chord, El)
public:
    // El flag of a placeholder chord (no notes; skipped by staff and chord searches).
    enum : uint32_t { kPlaceholder = 0x8000 };
    // Chord flag: the chord heads a beam group.
    enum : uint16_t { kBeamGroupHead = 0x0080 };

    Chord() = default;
    Chord(const Chord& other) = default;
    CmObject* clone() const override { return new Chord(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElChord; }
    bool isNoteRestOrChord() const override { return true; }
    int32_t getLength() const override { return length; }
    bool isPlaceholder() const { return (flags & kPlaceholder) != 0; }

    Voice* staff = nullptr;
    int32_t length = 0;
    uint16_t chordFlags = 0;
};

} // namespace lumetra
