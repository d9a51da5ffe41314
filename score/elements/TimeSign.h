#pragma once
// A time signature at the start of a bar: stacked numbers, numerator groups joined by plus
// signs, or the common-time and cut-time signs. The score builder makes one for each
// signature region from the bar map's record of the region.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class ScTime;

class TimeSign : public El {
    LUMETRA_DECLARE_CLASS(TimeSign, El)
public:
    // Bounds cached in `frame`.
    static constexpr uint32_t kBoundsCached = 0x1000;
    // The score's display option that hides the announcement at the end of the line before.
    static constexpr uint32_t kHideAtLineEnd = 0x200;
    // Flags of the signature record's fourth value.
    enum : int16_t { kSumNumerators = 0x0001, kDisplayRecord = 0x0002, kCommonTime = 0x0004, kCutTime = 0x0008 };
    // Score glyphs: digits from 30, the plus sign, common and cut time.
    enum : int16_t { kDigitGlyph = 30, kPlusGlyph = 65, kCommonGlyph = 122, kCutGlyph = 124 };

    TimeSign() = default;
    // The signature of the bar (its region's numerator, denominator and further values).
    explicit TimeSign(const ScTime& bar);
    TimeSign(const TimeSign& other) = default;
    CmObject* clone() const override { return new TimeSign(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElTimeSign; }
    int16_t getOrder() const override { return 6; }
    bool isMeasureSymbol() const override { return true; }
    bool isVisible() const override { return true; }
    ScoreCoord* getSymbolRecord() override { return &coord; }
    // Signatures are edited in the project, not in the score.
    intptr_t handleAction(ScoreAction&) override { return 0; }
    uint16_t supports(int16_t operation) override;
    // The numbers' box (digit glyphs 4 steps high, the denominator row under the numerator
    // row), cached; placed on the staff for a positive mode. 2 when laid out, 0 without the
    // drawing layer's symbol boxes.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    El* advance() override;
    // A signature at a later line's start is announced at the end of the line before: a made
    // copy after that line's closing bar line, which the bar spacing keeps inside the line.
    void continueOnSystem(const ScSystemContext& context) override;

    // The numerator groups as shown: with `sumNumerators` their sum alone.
    void shownGroups(int16_t out[4]) const;
    // The byte the measure pass reads after insertion: the numbers came from a display record.
    uint8_t flagByte() const { return usesDisplayRecord; }

    ScoreCoord coord;
    int16_t numerators[4] = {0, 0, 0, 0};
    int16_t denominator = 4;
    uint8_t sumNumerators = 0;
    uint8_t commonTime = 0;
    uint8_t cutTime = 0;
    uint8_t usesDisplayRecord = 0;
    ScRect frame;
};

} // namespace lumetra
