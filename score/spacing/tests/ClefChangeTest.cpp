// A clef change inside a bar takes room left of the chord it acts at and stands in it; one
// on a bar line stays where the bar's header puts it. The program's score switches reach a
// score whose window keeps none of its own.

#include "score/elements/Clef.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScorePainter.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreSettingsRegistration.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

class ClefBoxes : public ScorePainter {
public:
    static constexpr int32_t kClef = 40;
    uint16_t noteBounds(const Note& note, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, note.step * 12 - 12, 28, note.step * 12 + 12};
        if (mode > 0)
            out.offset(int32_t(note.x), 0);
        return 1;
    }
    void drawNote(const Note&) override {}
    void drawChord(const Chord&, const ScRect&) override {}
    uint8_t headWidthUnits(const Chord&) override { return 7; }
    uint16_t restBounds(const Rest&, ScRect& out, int16_t) override
    {
        out = ScRect{0, 30, 12, 66};
        return 1;
    }
    void drawRest(const Rest&, const ScRect&) override {}
    uint16_t measureBounds(const Measure& measure, ScRect& out, int16_t mode) override
    {
        out = ScRect{0, 0, 4, 96};
        if (mode > 0)
            out.offset(int32_t(measure.x), 0);
        return 1;
    }
    void drawMeasure(const Measure&, const ScRect&) override {}
    bool clefBounds(const Clef&, ScRect& out) override
    {
        out = ScRect{0, -20, kClef, 110};
        return true;
    }
};

class ClefSpacing : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // A bass clef change at `tick` acting at the staff's chord there, as the accidental pass
    // leaves it.
    ChangeClef* clefChangeAt(Voice* staff, int32_t tick)
    {
        auto* change = new ChangeClef();
        change->kind = kClefBass;
        change->anchor = chordAt(staff, tick);
        EXPECT_NE(change->anchor, nullptr) << tick;
        change->insertAt(staff, tick, true);
        return change;
    }
    ClefBoxes painter;
};

TEST_F(ClefSpacing, AClefChangeInABarTakesRoomLeftOfItsChordAndOneOnABarLineStaysInTheHeader)
{
    // A quarter, a quarter rest, two quarters; then a bar of quarters.
    Voice* staff = build({{{0, 480, 67}, {960, 480, 67}, {1440, 480, 67}, {1920, 480, 67}, {2400, 480, 67},
                           {2880, 480, 67}, {3360, 480, 67}}},
                         4, 2);
    layOutScore(*score);
    Chord* rest = chordAt(staff, 480);
    Chord* barStart = chordAt(staff, 1920);
    ASSERT_TRUE(rest && barStart);
    ASSERT_FALSE(rest->chordFlags & Chord::kNoteChord);
    const int16_t restLeft = rest->leftExtent;
    const int16_t barStartLeft = barStart->leftExtent;
    const float firstNoteX = chordAt(staff, 0)->x;

    ChangeClef* inBar = clefChangeAt(staff, 480);
    ChangeClef* onBarLine = clefChangeAt(staff, 1920);
    layOutScore(*score);
    const int16_t gap = ScDimInfo::current()->clefGap;
    EXPECT_EQ(rest->leftExtent, restLeft + ClefBoxes::kClef + gap);
    EXPECT_FLOAT_EQ(inBar->x, rest->x - float(rest->leftExtent) - float(rest->accidentalWidth) + float(gap >> 1));
    EXPECT_GT(inBar->x, firstNoteX);
    EXPECT_LT(inBar->x + float(ClefBoxes::kClef), rest->x);
    // The bar line's: its chord takes no room for it and it stands before the bar line.
    EXPECT_EQ(barStart->leftExtent, barStartLeft);
    El* barLine = onBarLine->next;
    while (barLine && barLine->getKind() != kElMeasure)
        barLine = barLine->next;
    ASSERT_NE(barLine, nullptr);
    EXPECT_LT(onBarLine->x, barLine->x);
}

// A window like the program's: the switches are the program's settings.
class ProgramSwitchesFrame : public RecordingFrame {
public:
    uint16_t scoreSwitches() const override { return ScoreFrameState::scoreSwitches(); }
    uint32_t scoreSwitchWord() const override { return ScoreFrameState::scoreSwitchWord(); }
};

TEST_F(ClefSpacing, TheProgramsScoreSwitchesReachTheScoreOfAWindow)
{
    registerScoreSettings();
    Voice* staff = build({{{0, 480, 67}, {960, 480, 67}}}, 4, 1);
    ChangeClef* change = clefChangeAt(staff, 480);
    ProgramSwitchesFrame window;
    ScoreFrameState* own = score->mode;
    score->mode = &window;
    // The settings' defaults: small clef changes (bit 0) and the layout's group starts.
    ScSetSwitches::global().initDefaults();
    EXPECT_EQ(window.scoreSwitchWord(), 0x01000001u);
    EXPECT_EQ(window.scoreSwitches(), 0x0001);
    EXPECT_TRUE(change->isSmall());
    // Both halves follow the settings as they change.
    for (const auto& [flags, small] : {std::pair{0x00020080, false}, std::pair{0x00000001, true},
                                       std::pair{0x00010000, false}}) {
        SCOPED_TRACE(flags);
        ScSetSwitches::global().flags = flags;
        EXPECT_EQ(window.scoreSwitchWord(), uint32_t(flags));
        EXPECT_EQ(window.scoreSwitches(), uint16_t(flags));
        EXPECT_EQ(change->isSmall(), small);
    }
    // The bit that opens a line at the display start, read by the staves.
    window.viewFlags = ScoreFrameState::kPageMode;
    ScSetSwitches::global().flags = ScoreFrameState::kSwitchOpenAtDisplayStart;
    const int32_t shown = score->shownStart;
    const int32_t start = staff->time;
    score->shownStart = start;
    score->rangeStart = start - 1920;
    EXPECT_TRUE(isOpeningLine(staff));
    ScSetSwitches::global().flags = 0;
    EXPECT_FALSE(isOpeningLine(staff));
    score->shownStart = shown;
    score->rangeStart = start;
    score->mode = own;
    ScSetSwitches::global().initDefaults();
    // The settings' readers go with the test: the later tests' scores read none (their slurs
    // take no lifts from the program's spacing settings).
    setScoreSettingsSource(nullptr);
}

} // namespace
} // namespace lumetra::test
