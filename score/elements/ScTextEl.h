#pragma once
// A score text: a free text (a score event of the text kind) or a lyric (a text record
// attached to a note, voice-bound, standing after its note). The text itself lives in the
// event's text record; the element shows where it stands.

#include "score/model/El.h"

namespace lumetra {

class ScTextAttrib;

class ScTextEl : public El {
    LUMETRA_DECLARE_CLASS(ScTextEl, El)
public:
    explicit ScTextEl(const ScEventRef* ref = nullptr) : El(ref) {}
    ScTextEl(const ScTextEl& other) = default;
    CmObject* clone() const override { return new ScTextEl(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScTextEl; }

    // The record attached to the element's reference (a lyric's), else the referenced
    // event's first score record; none when that is no text record.
    ScTextAttrib* textRecord() const;
    // A lyric: the element stands for a record attached to a note.
    bool isLyric() const { return (flags & kVoiceBound) != 0; }
};

} // namespace lumetra
