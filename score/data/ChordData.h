#pragma once
// A chord symbol's record: root, type, tensions and bass as short texts with the numbers
// the score's chord symbol element draws it by; and a chord type with its tensions as one
// comparable value, for lists of chord types.

#include "foundation/text/CmString.h"
#include "score/data/ScAttrib.h"

#include <cstdint>

namespace lumetra {

class ChordData : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ChordData, ScAttrib)
public:
    static constexpr int16_t kKind = 22;
    static constexpr int16_t kDefaultMask = 72;
    // Each text is a field of 16 bytes: at most 15 characters and a zero.
    static constexpr int32_t kTextSize = 16;

    ChordData();
    ChordData(const ChordData& other) = default;
    CmObject* clone() const override { return new ChordData(*this); }
    int16_t getKind() const override { return kKind; }
    bool initDefaults() override;

    // mask int16; type, cross, bass, voice, small, key int8; the four texts as 16 raw
    // bytes each; y int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The numbers under "Mask", "Type Num", "Cross", "Bass Num", "Voice", "Small", "Key",
    // "Y" and the texts under "Root", "Type", "Tensions", "Bass". Reading takes "Type Num"
    // and "Bass Num" first and, without them, the numbers the texts "Type" and "Bass"
    // begin with.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Cut to 15 characters.
    static void setText(char (&field)[kTextSize], const char* text);

    int16_t mask = kDefaultMask;
    int8_t type = 0;
    int8_t cross = 0;
    int8_t bass = 0;
    int8_t voice = 0;
    int8_t small = 0;
    int8_t key = 0;
    char rootText[kTextSize] = {};
    char typeText[kTextSize] = {};
    char tensionsText[kTextSize] = {};
    char bassText[kTextSize] = {};
    int16_t y = 0;
};

class ChordTypeString : public FShared {
    LUMETRA_DECLARE_CLASS(ChordTypeString, FShared)
public:
    ChordTypeString() = default;
    ChordTypeString(const char* typeText, const char* tensionText) : type(typeText), tension(tensionText) {}
    ChordTypeString(const ChordTypeString& other) : FShared(other), type(other.type), tension(other.tension) {}
    CmObject* clone() const override { return new ChordTypeString(*this); }

    // The same class, type and tension (a missing text equals an empty one).
    bool isEqual(const CmObject* other) const override;
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "type" and "tension".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    CmString type;
    CmString tension;
};

void registerChordDataClasses();

} // namespace lumetra
