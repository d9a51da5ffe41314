#pragma once
// The chord element as far as the score model needs it: the placeholder chord that every
// staff list holds before its end, and a chord's block of members for the selection walks.
// Stems, beams and spacing come with the chord classes.

#include "score/model/El.h"

namespace lumetra {

class Chord : public El {
    LUMETRA_DECLARE_CLASS(Chord, El)
public:
    // El flag of a placeholder chord (no notes; skipped by staff and chord searches).
    enum : uint32_t { kPlaceholder = 0x8000 };
    enum : uint16_t {
        // A note chord (clear: a rest chord).
        kNoteChord = 0x0001,
        // The chord heads a beam group.
        kBeamGroupHead = 0x0080,
    };

    Chord() = default;
    Chord(const Chord& other) = default;
    CmObject* clone() const override { return new Chord(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElChord; }
    int16_t getOrder() const override { return 15; }
    bool isNoteRestOrChord() const override { return true; }
    bool isVoiceBound() const override { return true; }
    int32_t getLength() const override { return duration; }
    bool isPlaceholder() const { return (flags & kPlaceholder) != 0; }
    // The elements of the chord's block: from the one after it up to its last member.
    template <typename Visit>
    void forEachMember(Visit visit) const
    {
        for (El* e = next; e && !e->isListEnd(); e = e->next) {
            if (!attachAnchor && (e->time != time || e->isKindOf(kElChord)))
                break;
            visit(e);
            if (e == attachAnchor)
                break;
        }
    }

    int32_t duration = 0;
    uint16_t chordFlags = 0;
    // Subtracted from the length of a selected run that ends with this chord.
    int16_t trailingOffset = 0;
    // The chord's last member: its last note or rest, or the last element after them at its time.
    El* attachAnchor = nullptr;
    Voice* staff = nullptr;
};

} // namespace lumetra
