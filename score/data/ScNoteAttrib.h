#pragma once
// A MIDI note's display options in the score, kept in the note's attribute list under
// 'ScNt': eight flags, ten small values, a display length, a staff value and three options.

#include "foundation/object/FShared.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class ScNoteAttrib : public FShared {
    LUMETRA_DECLARE_CLASS(ScNoteAttrib, FShared)
public:
    static constexpr uint32_t kAttributeId = eventAttributeId("ScNt");
    static constexpr int32_t kFlagCount = 8;
    static constexpr int32_t kValueCount = 10;
    static constexpr int32_t kOptionCount = 3;
    // values[1] holds it while no value is set.
    static constexpr int8_t kNoValue = 99;

    ScNoteAttrib() { values[1] = kNoValue; }
    ScNoteAttrib(const ScNoteAttrib& other) = default;
    ScNoteAttrib& operator=(const ScNoteAttrib& other) = default;
    CmObject* clone() const override { return new ScNoteAttrib(*this); }

    // The flags as 16-bit booleans, the values as bytes, displayLength int32, staffValue
    // int16, the options as 16-bit booleans.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Field by field; the reference count is not compared.
    bool sameFields(const ScNoteAttrib& other) const;

    bool flags[kFlagCount] = {};
    int8_t values[kValueCount] = {};
    int32_t displayLength = 0;
    int16_t staffValue = 0;
    bool options[kOptionCount] = {};
};

// A shared record of one 32-bit value, 0 when new.
class TextRef : public FShared {
    LUMETRA_DECLARE_CLASS(TextRef, FShared)
public:
    TextRef() = default;
    TextRef(const TextRef& other) = default;
    CmObject* clone() const override { return new TextRef(*this); }

    int32_t value = 0;
};

void registerScoreNoteAttribClasses();

} // namespace lumetra
