#pragma once
// The measure element: the bar line at a bar start (and at the score's end) of a staff, of one
// of twelve kinds. A repeat bar line that falls on a line break splits into an end part and a
// start part, and merges again when the line is laid out anew.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class MRoot;

// One bar line kind: repeat dots, three strokes (0 none, 1 and 2 thin, 3 thick), their style
// (0 solid, 1 dashed, 2 not drawn) and the wings (bit 0 and bit 1).
struct ScBarlineKind {
    uint8_t dotsLeft;
    uint8_t dotsRight;
    uint8_t strokes[3];
    uint8_t style;
    uint8_t wings;
};

class Measure : public El {
    LUMETRA_DECLARE_CLASS(Measure, El)
public:
    static constexpr int16_t kKindCount = 12;
    static constexpr int16_t kFinalBar = 2;
    enum : uint32_t {
        kDrawWings = 0x0800,
        // Split at a line break: merged again when advanced.
        kSplit = 0x4000,
        // The start part of a split, or an opening bar line, made by the relink pass.
        kStartPart = 0x8000,
    };
    enum : int16_t { kDotsSymbol = 74, kWingTop = 129, kWingBottom = 130, kWingTopCurved = 190, kWingBottomCurved = 191 };

    Measure() = default;
    Measure(const Measure& other) = default;
    CmObject* clone() const override { return new Measure(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElMeasure; }
    int16_t getOrder() const override { return 3; }
    bool isMeasureSymbol() const override { return true; }
    bool isVisible() const override { return true; }
    uint16_t supports(int16_t operation) override;
    // At the display start a splitting kind keeps its end part here and gets its start part
    // beside it; a measure opening a staff puts the opening bar line into the continuing
    // staff; one ending a staff ends it with its end part and opens the continuing staff
    // with its start part. Bar numbers and system separators are not placed (no such
    // elements exist yet).
    void relink(ScRelinkContext& context) override;
    // Merges a split pair back (the next measure at another time or a start part), then
    // leaves the list when marked Purge.
    El* advance() override;
    // Mode 0 the strokes' and dots' layout, 1 with the reach of the line through the system,
    // 2 and 3 over the staff; from the drawing layer (0 without it).
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;

    // The row of a kind; a stored kind outside the table draws as a single bar line.
    static const ScBarlineKind& kindRow(int16_t kind);
    const ScBarlineKind& row() const { return kindRow(barline); }
    // The parts of a kind split at a line break; false for a kind that does not split.
    static bool splitKind(int16_t kind, int16_t& endPart, int16_t& startPart);
    // The kind a split pair merges back into; false when the pair is no split.
    static bool mergedKind(int16_t endPart, int16_t startPart, int16_t& kind);
    // The width of a stroke in points, outside page mode (page mode takes the settings').
    static double strokePoints(uint8_t stroke, bool pageMode, double thinSetting, double thickSetting);
    // Whether bar n (counted from 1) carries a number: a multi-bar rest (m bars) when
    // `numberMultiRests`, else by the "Print Barnums" setting p: 0 none, every p-th from
    // bar 1, and for p below 0 only those at a staff start.
    static bool numbersBar(int32_t n, int32_t printBarnums, bool atStaffStart, bool numberMultiRests = false,
                           int32_t multiRest = 0);
    // A bottom below the staff that no staff reaches.
    static constexpr int32_t kOpenBottom = 32000;
    // The default extent of a staff's own bar line, and the reach of staves with few lines,
    // in scaled units.
    static constexpr int32_t kStaffExtentUnits = 24;
    static constexpr int32_t kNoLinesExtentUnits = 18;
    static constexpr int32_t kFewLinesExtentUnits = 6;
    // The extension of a staff's top and bottom for its line count, in scaled units.
    static int32_t lineCountReach(int32_t lineCount);
    // Negative bottoms become the open bottom.
    static int32_t clampedBottom(int32_t bottom) { return bottom < 0 ? kOpenBottom : bottom; }

    // The bar line kind stored for the bar that starts here, with its wings; without one, a
    // final bar at the score's end and a single line elsewhere. Answers the kind.
    int16_t applyStoredKind(MRoot* root, int32_t scoreEnd);

    int16_t barline = 0;
};

} // namespace lumetra
