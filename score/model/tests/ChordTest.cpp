// The chord element: its classes' constants, its bounds over its notes, the stem drag step,
// the rest table of stem offsets, the beam break at a staff line's end and the ledger lines.

#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {
namespace {

// The grace and graphic chords report kinds of their own, yet both still answer
// isKindOf(kElChord), so code that tests for chords that way takes in all three classes. Only the
// graphic chord isn't bound to a voice.
TEST(Chords, TheThreeClassesAnswerTheirKindsOrdersAndBinding)
{
    Chord chord;
    GraceChord grace;
    GraphicNoteChord graphic;
    struct Case {
        El* chord;
        int16_t kind, order;
        bool voiceBound;
    } cases[] = {{&chord, kElChord, 15, true}, {&grace, kElGraceChord, 11, true}, {&graphic, kElGraphicNoteChord, 13, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.chord->getKind(), c.kind);
        EXPECT_EQ(c.chord->getOrder(), c.order) << c.kind;
        EXPECT_EQ(c.chord->isVoiceBound(), c.voiceBound) << c.kind;
        EXPECT_TRUE(c.chord->isKindOf(kElChord)) << c.kind;
        EXPECT_TRUE(c.chord->isNoteRestOrChord()) << c.kind;
    }
    // Collects each operation from 0 to 12 that a plain chord supports. A placeholder loses 1 and
    // 2 but keeps 3.
    std::vector<int16_t> supported;
    for (int16_t op = 0; op <= 12; ++op)
        if (chord.supports(op))
            supported.push_back(op);
    EXPECT_EQ(supported, (std::vector<int16_t>{1, 2, 3, 4, 7}));
    chord.flags |= Chord::kPlaceholder;
    EXPECT_EQ(chord.supports(1), 0);
    EXPECT_EQ(chord.supports(2), 0);
    EXPECT_EQ(chord.supports(3), 1);
}

// Steps count downwards: at a step height of 3, the low note (step 6) lies at y 18 and the high
// one (step -2) at y -6. The fractional x makes the rounding of the sides matter.
class ChordOnStaff : public ::testing::Test {
protected:
    void SetUp() override
    {
        staff.stepHeight = 3;
        chord.staff = &staff;
        chord.x = 100.6f;
        chord.leftExtent = 4;
        chord.accidentalWidth = 5;
        chord.rightExtent = 9;
        low.step = 6;
        high.step = -2;
    }
    Voice staff;
    Chord chord;
    Note low, high;
};

TEST_F(ChordOnStaff, BoundsSpanTheNotesWithMarginsAndReachFurtherBesideTiesAndMoves)
{
    const int32_t u = staff.scaledUnit();
    ASSERT_GT(u, 0);
    // The sides are summed as fractions and cut to whole numbers once at the end. Accidentals
    // widen only the left side.
    const int32_t left = int32_t(100.6 - 5 - 4 - 2 * u);
    const int32_t right = int32_t(100.6 + 9 + 2 * u);
    struct Case {
        uint16_t lowBits, highBits;
        int8_t lowMove;
        // The plain bounds are one step height beyond the outer notes: -6 - 3 = -9 and 18 + 3 =
        // 21. A forward tie, a curve or a staff move adds five scaled units, on the low note to
        // the bottom and on the high note to the top.
        int32_t top, bottom;
    } cases[] = {
        {0, 0, 0, -2 * 3 - 3, 6 * 3 + 3},
        {Note::kTieForward, 0, 0, -9, 21 + 5 * u},
        {0, Note::kCurveUp, 0, -9 - 5 * u, 21},
        {Note::kCurveDown, Note::kTieForward, 0, -9 - 5 * u, 21 + 5 * u},
        {0, 0, 1, -9, 21 + 5 * u},
        {Note::kTieBack, 0, 0, -9, 21}, // a tie into the note reaches nothing
    };
    for (const Case& c : cases) {
        low.noteFlags = c.lowBits;
        high.noteFlags = c.highBits;
        low.staffMove = c.lowMove;
        const ScRect r = chord.chordBounds(&low, &high, false);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.right, right);
        EXPECT_EQ(r.top, c.top) << c.lowBits << "/" << c.highBits;
        EXPECT_EQ(r.bottom, c.bottom) << c.lowBits << "/" << c.highBits;
    }
    low.noteFlags = high.noteFlags = 0;
    low.staffMove = 0;
    // The stem's end widens the side it stands on.
    chord.stem.y = 40;
    // Without kStemUp the stem counts towards the bottom: 40 lies below 21 and is taken as it is,
    // with no margin added.
    EXPECT_EQ(chord.chordBounds(&low, &high, true).bottom, 40);
    chord.chordFlags = Chord::kStemUp;
    chord.stem.y = -30;
    EXPECT_EQ(chord.chordBounds(&low, &high, true).top, -30);
    chord.stem.y = 0; // inside the notes: nothing changes
    EXPECT_EQ(chord.chordBounds(&low, &high, true).top, -9);
    // In a cross-staff beam only the bounds with the stem take it.
    chord.stem.y = -30;
    // kStemUp is still set from above, so it is the top that differs between the two calls.
    chord.flags |= Chord::kCrossStaffBeam;
    EXPECT_EQ(chord.chordBounds(&low, &high, false).top, -9);
    EXPECT_EQ(chord.chordBounds(&low, &high, true).top, -30);
    // Without notes the height is nothing but the stem.
    chord.flags = 0;
    chord.chordFlags = 0;
    chord.stem.y = 0;
    const ScRect rest = chord.chordBounds(nullptr, nullptr, false);
    EXPECT_EQ(rest.top, 0);
    EXPECT_EQ(rest.bottom, 0);
}

// Only the low 16 bits of the delta count, read as signed: 65537 moves by 1 and 32768 wraps to
// -32768. When they are all zero, the move is one unit (3 here) in the direction of the whole
// delta's sign, with 0 counted as positive.
TEST(Chords, AStemDragOfNoSixteenBitDeltaMovesOneScaledUnit)
{
    struct Case {
        int32_t delta;
        int16_t move;
    } cases[] = {{0, 3}, {65536, 3}, {-65536, -3}, {1, 1}, {-1, -1}, {65537, 1}, {32767, 32767}, {32768, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(Chord::stemDragDelta(c.delta, 3), c.move) << c.delta;
}

// Dotted values fall in with their base value: 720 answers 0 like the quarter of 480, and 360
// answers 3 like the eighth of 240.
TEST(Chords, AStemDownRestChordTakesItsStemOffsetFromTheRestTable)
{
    // By note value index: 0 to 3 (breve to quarter) none, eighth and sixteenth 3, shorter 2.
    struct Case {
        int32_t duration;
        uint8_t units;
    } cases[] = {{3840, 0}, {1920, 0}, {960, 0}, {480, 0}, {720, 0}, {240, 3}, {360, 3},
                 {120, 3},  {60, 2},   {30, 2},  {15, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Chord::restHeadWidthUnits(c.duration), c.units) << c.duration;
}

// The chord ends at 1680 + 240 = 1920. A line end at 1920 is reached, so the link is cut and the
// following chord becomes the head of its own group; 1921 isn't reached and leaves the beam whole.
// A placeholder keeps its link even with the line end at 0.
TEST(Chords, TheLastChordOfAStaffLineBreaksItsBeam)
{
    Chord last, next;
    last.time = 1680;
    last.duration = 240;
    last.nextInBeam = &next;
    last.breakBeamAtStaffEnd(1921);
    EXPECT_EQ(last.nextInBeam, &next) << "ends before the line's end";
    last.breakBeamAtStaffEnd(1920);
    EXPECT_EQ(last.nextInBeam, nullptr);
    EXPECT_TRUE(next.chordFlags & Chord::kBeamGroupHead);
    Chord placeholder, other;
    placeholder.flags = Chord::kPlaceholder;
    placeholder.nextInBeam = &other;
    placeholder.breakBeamAtStaffEnd(0);
    EXPECT_EQ(placeholder.nextInBeam, &other);
    EXPECT_FALSE(other.chordFlags & Chord::kBeamGroupHead);
}

// Lines come in order outwards from the staff, first those above, then those below. One is drawn
// only once the note reaches it: -17 gets -6 and -12, and -18 gets the third line too.
TEST(Chords, LedgerLinesReachOutToTheHighestAndLowestNote)
{
    // A staff from y 0 to 24 with lines 6 apart.
    struct Case {
        int32_t highest, lowest;
        std::vector<int32_t> lines;
    } cases[] = {
        {0, 24, {}},
        {-6, 24, {-6}},
        {-5, 24, {}},
        {-12, 30, {-6, -12, 30}},
        {-17, 35, {-6, -12, 30}},
        {-18, 36, {-6, -12, -18, 30, 36}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chord::ledgerLines(0, 24, 6, c.highest, c.lowest), c.lines) << c.highest << ".." << c.lowest;
    // With a spacing of 0 there is no next line to step to, so the answer must be empty however
    // far out the notes are.
    EXPECT_EQ(Chord::ledgerLines(0, 24, 0, -100, 100), std::vector<int32_t>{});
}

using ChordStems = ScoreProject;

// Three beamed quarter chords on a staff: the stem is asked for (13) and dragged (10) through
// the chords' owner.
TEST_F(ChordStems, TheStemIsAskedForAndDraggedThroughItsOwner)
{
    open({});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 3, 0, 4 * 1920);
    Chord* chords[3];
    for (int i = 0; i < 3; ++i) {
        chords[i] = new Chord;
        chords[i]->time = 480 * i;
        chords[i]->chordFlags = Chord::kNoteChord;
        chords[i]->staff = staff;
        chords[i]->stem = {100 + 40 * i, -30};
        // Inserting before the last element each time keeps the chords in tick order: 0, 480, 960.
        chords[i]->insertBefore(staff->lastElement());
    }
    // Only the first chord carries the head flag; the others are reached through nextInBeam.
    chords[0]->chordFlags |= Chord::kBeamGroupHead;
    chords[0]->nextInBeam = chords[1];
    chords[1]->nextInBeam = chords[2];

    ScoreAction action;
    action.score = &score;
    action.code = 13;
    // A handled action answers the chord itself as an integer, and 0 means not handled. The stem's
    // end comes back in staffPoint, here x 100 + 40 for the middle chord.
    EXPECT_EQ(chords[1]->handleAction(action), reinterpret_cast<intptr_t>(chords[1]));
    EXPECT_EQ(action.staffPoint, (ScPoint{140, -30}));

    EXPECT_EQ(chords[0]->stemOwner(), chords[2]) << "a beamed group's head: its last note chord";
    EXPECT_EQ(chords[2]->stemOwner(), chords[0]) << "others: back to the head";
    // Plain assignment also drops kNoteChord, which is what makes this a rest chord. The flags and
    // the link are put back below, because the drag needs the whole group again.
    chords[1]->chordFlags = Chord::kBeamGroupHead; // a rest chord heading a group of its own
    chords[1]->nextInBeam = nullptr;
    EXPECT_EQ(chords[1]->stemOwner(), nullptr) << "an unbeamed head has none";
    chords[1]->chordFlags = Chord::kNoteChord;
    chords[1]->nextInBeam = chords[2];

    action.code = 10;
    action.moveDelta = {0, 0x10000}; // no 16-bit delta: one scaled unit down
    // The last chord is dragged, but its stem owner is the head, so the posted range starts at the
    // head's tick 0 and runs to the dragged chord's tick, 960.
    EXPECT_EQ(chords[2]->handleAction(action), reinterpret_cast<intptr_t>(chords[2]));
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kEventsChanged);
    EXPECT_EQ(frame.posted[0].from, 0) << "from the owner's tick";
    EXPECT_EQ(frame.posted[0].to, 960);
    EXPECT_TRUE(frame.posted[0].hasStaff(3));

    // The action still has code 10, which was handled just before, so the placeholder flag alone
    // turns it away.
    chords[0]->flags |= Chord::kPlaceholder;
    EXPECT_EQ(chords[0]->handleAction(action), 0) << "a placeholder handles nothing";
    // The middle chord is no placeholder; here it is the code that isn't handled.
    action.code = 5;
    EXPECT_EQ(chords[1]->handleAction(action), 0);
}

} // namespace
} // namespace lumetra::test
