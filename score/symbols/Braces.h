#pragma once
// The curly braces and square brackets that join groups of staves at the left edge of every
// system. The score keeps two 128-bit masks of staff slots (one for brackets, one for braces):
// bit s (even) opens a group at slot s, bit s + 1 closes a group at slot s. The layout makes
// one brace element per group and system; the element measures and draws itself from its
// first and last staff.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Score;
class Voice;

class Brace : public El {
    LUMETRA_DECLARE_CLASS(Brace, El)
public:
    // El flag: made by the layout (removed and made again at each layout).
    enum : uint32_t { kGenerated = kPurge };
    // The score's option word: curly braces as polylines.
    enum : uint32_t { kPolylineBraces = 0x20 };
    // The score's display flag that shows braces outside page mode.
    enum : uint32_t { kShowBraces = 0x400 };
    // The action's modifier (the option key) with which a drag stores the distance the brace
    // was dragged to as the default of its kind.
    static constexpr int16_t kStoreAsDefault = 2;
    // Glyphs of a bracket's hooks.
    static constexpr int16_t kUpperHook = 129, kLowerHook = 130;
    // The default rectangle and the curly outline, in drawing units of 16 (the unit the
    // program starts with); a curly brace is 6 units wide and 40 high in these terms.
    static constexpr int32_t kUnit = 16;
    static constexpr int32_t kOutlineWidth = 6 * kUnit, kOutlineHeight = 40 * kUnit;
    static const ScRect kDefaultRect;
    static const ScPoint kOutline[16];

    Brace() = default;
    Brace(const Brace& other) = default;

    virtual bool isCurly() const = 0;
    virtual int16_t getBraceKind() const = 0;
    // The record's distance, or the score's default for the kind when it is 0.
    float getDistance();

    // Mode 1: from the first staff's top line to the last staff's bottom line (18u above and
    // below a staff without lines, 6u with 1-3 lines; a bracket 8t further and 8t wider),
    // moved by the distance in page mode, a curly brace 20 units left otherwise; modes 2 and 3
    // the palette height; mode 0 the default rectangle. Answers 2, or 0 when braces are not
    // shown (neither page mode nor display flag 0x400).
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // 3, 6, 7, 10 and 17; 0 in page mode.
    uint16_t supports(int16_t code) override;
    // 6: the bounds widened by 2U to the right hold the point (page mode only); 9: the
    // score's layout caches are reset; 3 and 10 (page mode) drag the brace sideways to a
    // distance of its own, or with kStoreAsDefault make that distance its kind's default.
    intptr_t handleAction(ScoreAction& action) override;
    bool isVisible() const override { return true; }
    ScoreCoord* getSymbolRecord() override { return &coord; }

    // The staff line of `firstSlot` and the one of `lastSlot` in the brace's system.
    Voice* firstStaff();
    Voice* lastStaff();

    ScoreCoord coord;
    int8_t firstSlot = 0;
    int8_t lastSlot = 0;
    uint16_t word = 0;

private:
    Score* score();
    int32_t scoreUnitT();
};

class BezierBrace : public Brace {
    LUMETRA_DECLARE_CLASS(BezierBrace, Brace)
public:
    BezierBrace() = default;
    BezierBrace(const BezierBrace& other) = default;
    CmObject* clone() const override { return new BezierBrace(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElBezierBrace; }
    bool isCurly() const override { return true; }
    int16_t getBraceKind() const override { return kElBezierBrace; }
};

class BracketBrace : public Brace {
    LUMETRA_DECLARE_CLASS(BracketBrace, Brace)
public:
    BracketBrace() = default;
    BracketBrace(const BracketBrace& other) = default;
    CmObject* clone() const override { return new BracketBrace(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElBracketBrace; }
    bool isCurly() const override { return false; }
    int16_t getBraceKind() const override { return kElBracketBrace; }
};

// The curly outline's 16 points mapped into `r` (points 0-7 the upper half, 8-15 the lower).
void braceOutline(const ScRect& r, ScPoint out[16]);

// Bit `slot` of a 128-bit slot mask (slots outside 0 ... 127 are clear).
bool slotBit(const uint32_t (&mask)[4], int32_t slot);
void setSlotBit(uint32_t (&mask)[4], int32_t slot, bool on);

// The braces and brackets of the system that `firstLine` opens, made from the score's masks
// and inserted at the start of each group's top staff; answers how many were made.
int32_t createSystemBraces(Score& score, Voice* firstLine);
// Removes the braces an earlier layout made, then, when either mask is set, makes each
// system's; answers how many were made.
int32_t placeSystemBraces(Score& score);

void registerBraceClasses();

} // namespace lumetra
