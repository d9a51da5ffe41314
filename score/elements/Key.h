#pragma once
// Key signatures: the key code the whole score uses (0 C major, 1-7 sharps, 8 C major in
// flat form, 9-15 flats), its signed form, transposition of a key by semitones, the
// accidentals' positions for every clef row, and the key element.

#include "score/data/ScAttrib.h"
#include "score/data/VoiceData.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

constexpr int16_t kKeyCodeCount = 16;
constexpr int16_t kKeyMenuCount = 15;
// A key's transposition when it shows none.
constexpr int8_t kNoTranspose = 127;

// The code for use: the stored value's low six bits, outside the 16 codes C major.
int16_t usableKeyCode(int32_t stored);
// toSignedKey, toKeyCode and transposeKey are the staff settings' (score/data/VoiceData.h).
int16_t keyMenuIndex(int16_t code);
int16_t keyAt(int16_t position);
// The name of a code (untranslated); none for 8 and outside the codes.
const char* keyName(int16_t code);
// The first value of the event's main score record, or a key-signature meta event's code;
// 0 without either.
int16_t keyOfEvent(const ScEventRef* ref);
// A key event's stored transposition: 0 none (127), 127 zero, 1-64 up, 65-126 down.
int8_t keyTransposeFromCode(int32_t code);
// The accidental's position at an entry (0-6 sharps, 8-14 flats) of a clef row, in staff
// steps below the top line, before the clef's shift; rows outside 0-4 use row 0.
int8_t keyAccidentalPosition(int16_t row, int16_t entry);

class Key : public El {
    LUMETRA_DECLARE_CLASS(Key, El)
public:
    enum : uint32_t {
        kBoundsCached = 0x8000,
        kShowsTranspose = 0x0800,
        kTransposeLaidOut = 0x1000,
        kContinued = 0x2000,
    };
    enum : uint16_t { kSwitchNoNaturals = 0x0800, kSwitchHideAtSystemStart = 0x0400 };
    static constexpr int16_t kSharp = 4, kFlat = 3, kNatural = 6;

    Key() = default;
    // A key that shows a key event or a key-signature meta event.
    explicit Key(const ScEventRef& ref) : El(&ref) {}
    Key(const Key& other) = default;
    CmObject* clone() const override { return new Key(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElKey; }
    int16_t getOrder() const override { return 5; }
    bool isMeasureSymbol() const override { return true; }
    bool isVisible() const override { return true; }
    ScoreCoord* getSymbolRecord() override { return &symbolRecord; }
    uint16_t supports(int16_t operation) override;
    intptr_t handleAction(ScoreAction& action) override;
    void attach(Voice* staff) override;
    void relink(ScRelinkContext& context) override;
    El* advance() override;
    // The naturals and accidentals (or the transposition label), cached; on the page moved by
    // x and the user offset. 1 when the box is not empty; none without the drawing layer.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;

    // The table entries [from, to) of the naturals that cancel the previous key; false when
    // none are drawn. `switches` is the score switches' "Flags".
    bool cancellationRange(int16_t& from, int16_t& to, uint16_t switches) const;
    // The key's own accidentals: their first table entry and count.
    int16_t firstEntry() const { return (usableKey() & 8) ? 8 : 0; }
    int16_t accidentalCount() const;
    int16_t usableKey() const { return usableKeyCode(key); }

    ScoreCoord symbolRecord;
    int8_t previousKey = 0;
    uint8_t key = 0;
    uint8_t clef = 0;
    int8_t transpose = 0;
    ScRect cachedBounds;
};

} // namespace lumetra
