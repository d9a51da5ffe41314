#pragma once
// Bar numbers: the number element the layout puts at bars, counted from the bar map and moved
// by the project's numbering offsets (the root's 'Bars' list of ScBaroff entries), written as
// "%d" or, for a multi-bar rest, "%d-%d".

#include "foundation/object/CmObject.h"
#include "model/MEvent.h"
#include "score/data/ScAttrib.h"
#include "score/model/El.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class MRoot;

// One numbering offset: from `bar` on, numbers are moved by `offset`.
class ScBaroff : public CmObject {
    LUMETRA_DECLARE_CLASS(ScBaroff, CmObject)
public:
    static constexpr uint32_t kListId = eventAttributeId("Bars");
    ScBaroff() = default;
    ScBaroff(int16_t bar, int16_t offset) : bar(bar), offset(offset) {}
    ScBaroff(const ScBaroff& other) = default;
    CmObject* clone() const override { return new ScBaroff(*this); }
    // bar int16, offset int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    int16_t bar = 0;
    int16_t offset = 0;
};

// The root's offsets in list order; none without a list.
std::vector<ScBaroff> barOffsetsOf(const MEvent* root);

class Barnum : public El {
    LUMETRA_DECLARE_CLASS(Barnum, El)
public:
    static constexpr int16_t kNoNumber = 32767;
    // El flags: made by the layout; the number stands at its system's first tick.
    enum : uint32_t { kGenerated = kPurge, kAtSystemStart = 0x8000 };
    // Bar-number options of the score: numbers under the staff; clear of the first chord.
    enum : uint16_t { kBelowStaff = 0x2, kClearOfChord = 0x40 };
    // The text style of bar numbers.
    static constexpr int16_t kTextStyle = 0;

    Barnum() = default;
    // A generated number at the tick of the staff, numbered from the score.
    Barnum(Voice& staff, int32_t tick);
    Barnum(const Barnum& other) = default;
    CmObject* clone() const override { return new Barnum(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElBarnum; }
    ScoreCoord* getSymbolRecord() override { return &coord; }
    uint16_t supports(int16_t code) override { return code == 0 || code == 3 || code == 7 || code == 11 || code == 14; }
    bool isVisible() const override { return true; }
    intptr_t handleAction(ScoreAction&) override { return 0; }
    // None for kNoNumber; the text's box in the bar-number style at barNumberPosition plus
    // the manual offset (mode 1 and more); answers 1.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // x from the bar line before it (after the clef and key at a system's start).
    bool prepareLayout(ScLayoutContext& context) override;
    // Where the text starts, from the element's x and the score's offsets.
    ScPoint position();

    ScoreCoord coord;
    int16_t number = kNoNumber;
    int16_t count = 0;
};

// The bar's index in the bar map + 1, moved by every offset whose bar is at most the number.
int16_t barNumberAt(Score& score, int32_t tick, const std::vector<ScBaroff>& offsets);
// "%d", or "%d-%d" over a multi-bar rest of `count` bars.
std::string formatBarNumber(int16_t number, int16_t count);

// What the layout numbers: the "Print Barnums" setting (0 none, p every p-th bar from bar 1,
// below 0 the bars at a line's start), the beam set's flags (bit 0: every multi-bar rest, bit
// 1: numbers on the system's last visible staff), and whether lines that do not open the
// shown range start with a system separator.
struct BarNumbering {
    enum : int16_t { kNumberMultiRests = 0x1, kOnLastStaff = 0x2 };
    int16_t printBarnums = 0;
    int16_t flags = 0;
    bool separators = false;
};
// Puts the bar numbers and system separators on the lines dealt into systems, at the bar
// lines of each system's first visible line but the line's closing one. The ones an earlier
// layout made go first, so laying out again never doubles them. Answers how many numbers
// were made.
int32_t placeBarNumbers(Score& score, const BarNumbering& numbering);

void registerBarNumberClasses();

} // namespace lumetra
