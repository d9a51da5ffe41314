#pragma once
// A tuplet of one voice: its number (or a short text) over or under the chords it spans, with
// a bracket where the beams do not show the group. It stands before the tuplet's first chord
// and never spans a bar line.

#include "foundation/text/CmStr.h"
#include "score/data/ScAttrib.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;
class Score;

// What the chords under a tuplet say about its mark.
struct TupletChords {
    uint8_t bracket = 0;
    uint8_t stemSide = 0;
    uint8_t above = 0;
    uint8_t restAtEdge = 0;
    uint8_t startsOnStemSide = 0;
    uint8_t endsOnStemSide = 0;
    uint8_t startsWithRest = 0;
    uint8_t endsWithRest = 0;
};

class Tuplet : public El {
    LUMETRA_DECLARE_CLASS(Tuplet, El)
public:
    enum : uint32_t { kBelow = 0x8000, kBracket = 0x4000, kLaidOut = 0x00800000 };
    // Score switches read.
    enum : uint16_t {
        kSwitchNeverBracket = 0x0002,
        kSwitchStemSide = 0x0004,
        kSwitchHideRepeats = 0x0008,
        kSwitchAlwaysBracket = 0x0010,
    };
    // A tuplet's start snaps to 128ths of a whole note.
    static constexpr int32_t kGrid = 15;
    // At most this many characters of a text are measured for the selection.
    static constexpr int32_t kMeasuredText = 6;

    Tuplet() = default;
    // A tuplet that shows a tuplet event (its record gives length, number and text).
    explicit Tuplet(const ScEventRef& ref) : El(&ref) {}
    Tuplet(const Tuplet& other) = default;
    CmObject* clone() const override { return new Tuplet(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElTuplet; }
    int16_t getOrder() const override { return 9; }
    bool isVoiceBound() const override { return true; }
    ScoreCoord* getSymbolRecord() override { return &symbolRecord; }
    intptr_t handleAction(ScoreAction&) override { return 0; }
    uint16_t supports(int16_t operation) override;
    int32_t getLength() const override { return length; }
    // Snaps to the grid and takes the event's record; a tuplet that would cross the next bar
    // line removes itself and its event (an undoable step of the current edit) and answers
    // nothing: use attachTuplet for the element that stands in its place.
    void attach(Voice* staff) override;
    // Lays the tuplet out first; none for a tuplet hidden as a repeat. Mode 2 without a
    // bracket gives the box of a "3".
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // The box of the mark's text (at most its first characters).
    int16_t getSelectionRects(const ScRect& bounds, ScRect out[]) override;
    // A new layout walk lays the tuplet out again.
    El* advance() override;

    // The text of the mark: the record's text, else the number; `measured` cuts it to what
    // the selection measures.
    CmStr markText(bool measured) const;

    ScoreCoord symbolRecord;
    int32_t length = 0;
    int16_t number = 0;
    CmStr text;
    ScPoint start;
    ScPoint end;
};

// Attaches the tuplet to the staff; answers the tuplet, or the element before it when it
// removed itself for crossing a bar line.
El* attachTuplet(Tuplet* tuplet, Voice* staff);
// Deletes the tuplet, and its event (an undoable step of the edit in progress).
void removeTuplet(Tuplet* tuplet, Score& score);
// The summary of the chords the tuplet spans; answers the first chord (null without one).
Chord* tupletChords(Tuplet* tuplet, TupletChords& out, uint16_t switches);
// With the switch to hide repeats: whether the nearest tuplet before it in the list ends where
// this one starts with the same length and number (the tuplet is then marked Hidden).
bool hideRepeatedTuplet(Tuplet* tuplet, uint16_t switches);
// Flattens the number line between the two points toward a slope of D / L (L 300, 1000 with
// `flatter`), moving the end nearer the notes away from them; `above` is the side.
void flattenTupletLine(ScPoint& start, ScPoint& end, bool above, bool flatter);
// The bracket after the score switches: never with 0x0002.
bool tupletHasBracket(const TupletChords& chords, uint16_t switches);
// Places the number line's points over (or under) the chords the tuplet spans and sets its
// side and bracket flags; false when it is hidden as a repeat. Once a layout walk.
bool layoutTuplet(Tuplet* tuplet);
// The y of the line through two points at x (the first point's y on a vertical line).
int32_t lineYAt(const ScPoint& a, const ScPoint& b, int32_t x);
// Half the height of a tuplet number, measured for the score's current dimensions.
void prepareTupletMetrics(const Score* score);
int16_t tupletHalfHeight();

} // namespace lumetra
