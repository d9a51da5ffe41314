#pragma once
// The note element as far as the score model's walks need it: its kind, its staff and whether
// it continues an event split by bars. Heads, accidentals and ties come with the note classes.

#include "score/model/El.h"

namespace lumetra {

class Note : public El {
    LUMETRA_DECLARE_CLASS(Note, El)
public:
    enum : uint16_t {
        // A later part of an event split by bars: it has no event of its own for editing.
        kContinuation = 0x0010,
    };

    explicit Note(const ScEventRef* ref = nullptr) : El(ref) {}
    Note(const Note& other) = default;
    CmObject* clone() const override { return new Note(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElNote; }
    ScEventRef* getEventRef() const override { return isContinuation() ? nullptr : eventRef; }
    bool isNoteOrRest() const override { return true; }
    bool isNoteRestOrChord() const override { return true; }
    bool isVoiceBound() const override { return true; }
    bool isContinuation() const { return (noteFlags & kContinuation) != 0; }
    // The pitch of the note's event; -1 without one.
    int32_t pitch() const;

    uint16_t noteFlags = 0;
    // Move to another staff, in staves (page mode).
    int8_t staffMove = 0;
    // The staff the note is drawn on.
    Voice* staff = nullptr;
};

// Whether the element is a note that continues an event (it does not count for selections).
inline bool isContinuationNote(const El* e)
{
    const auto* note = e->getKind() == kElNote ? dynamic_cast<const Note*>(e) : nullptr;
    return note && note->isContinuation();
}

} // namespace lumetra
