// A mark made from code: its event (or its record on a chord's note) made as one undoable
// insert and its element put into the staff at once, posted as moved.

#include "score/data/MScoreEvent.h"
#include "model/MDataNode.h"
#include "model/MContext.h"
#include "score/data/ScAttrib.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScoreEventInsert.h"
#include "score/model/ScorePainter.h"
#include "score/model/TickMapping.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::test {
namespace {

// An accent record on a chord, a free dynamic otherwise.
class MarkInsert : public ScoreEventInsert {
public:
    using ScoreEventInsert::ScoreEventInsert;
    // Keeps the event behind the reference, so a test can compare it with the one made() reports
    // after create().
    ScAttrib* makeAttribute(ScEventRef* ref) override
    {
        madeFor = ref ? ref->getEvent() : nullptr;
        return new ScCoordAttrib(0.0f, 0, 0, onChord ? 68 : 60, 0.0f);
    }
    int16_t getEventKind() const override { return MScoreEvent::kGraphic; }
    // Not owned. Null until makeAttribute() is called with a reference.
    const MEvent* madeFor = nullptr;
};

// The painter is a member here and is handed over as a bare pointer, so it must be set before the
// layout and taken back before the fixture goes.
class ScoreEventInserts : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
        // Quarters at 0 and 480, a half from 1440 tied over the bar line, and a note at the
        // bar line in the tie's chord.
        staff = build({{{0, 480, 72}, {480, 480, 72}, {1440, 960, 72}, {1920, 480, 76}}});
        layOutScore(*score);
        // Read again because a layout may build the staves anew, which would leave the pointer
        // from build() stale.
        staff = score->firstStaff;
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // The x of the chord at a tick, rounded for the insert's 16-bit argument. With no chord there
    // the test is marked failed but runs on with 0.
    int16_t chordX(int32_t tick)
    {
        Chord* chord = chordAt(staff, tick);
        EXPECT_NE(chord, nullptr) << tick;
        return chord ? int16_t(std::lround(chord->x)) : int16_t(0);
    }
    // Looks for the element by address alone, so the pointer asked about is not dereferenced.
    bool inStaff(const El* element) const
    {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (e == element)
                return true;
        return false;
    }
    SymbolPainter painter;
    Voice* staff = nullptr;
};

TEST_F(ScoreEventInserts, AChordsMarkGoesOnItsFirstNoteThatStartsAnEventAndStandsInTheStaffAtOnce)
{
    // chordTick says where the click lands; noteStart and pitch name the note expected to take the
    // mark. The half from 1440 lasts to 2400, so its tied part is in the chord at 1920 too, but
    // the 76 starts there and must win.
    struct Case {
        int32_t chordTick;
        int32_t noteStart;
        int32_t pitch;
    } cases[] = {{480, 480, 72}, {1920, 1920, 76}}; // the tie's later part is passed over
    for (const Case& c : cases) {
        // Cleared for each case, so the checks below see this insert's command and posts alone.
        frame.commandNames.clear();
        frame.posted.clear();
        // The tick passed is 0, yet 480 or 1920 is expected back: a chord's mark takes its tick
        // from the chord under x.
        MarkInsert insert(staff, kElScGrafic, 0, chordX(c.chordTick), int16_t(-20), true, 0);
        El* made = insert.create();
        ASSERT_NE(made, nullptr) << c.chordTick;
        EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
        // Without this the next comparison would also hold for two nulls.
        ASSERT_NE(insert.madeFor, nullptr);
        EXPECT_EQ(insert.made().getEvent(), insert.madeFor);
        EXPECT_EQ(insert.made().getStartTicks(), c.noteStart);
        EXPECT_EQ(insert.made().getPitch(), c.pitch);
        EXPECT_NE(insert.made().getAttached(), nullptr) << "a record on the note's event";
        EXPECT_EQ(insert.tick, c.noteStart);
        EXPECT_TRUE(inStaff(made));
        EXPECT_EQ(made->getKind(), kElScGrafic);
        EXPECT_TRUE(made->hasVoiceBoundFlag());
        EXPECT_TRUE(made->isMoving());
        EXPECT_EQ(made->time, c.noteStart);
        ASSERT_FALSE(frame.posted.empty());
        EXPECT_EQ(frame.posted.back().kind, ScMask::kMoved);
        EXPECT_EQ(frame.posted.back().element.get(), made);
        EXPECT_TRUE(frame.posted.back().hasStaff(staff->trackIndex));
    }
    // A record made like the first mark is one of a chord in the same layer.
    El* first = nullptr;
    for (El* e = staff->next; e && !e->isListEnd() && !first; e = e->next)
        if (e->getKind() == kElScGrafic && e->time == 480)
            first = e;
    ASSERT_NE(first, nullptr);
    // Built from an existing element, and create() is not called, so this checks the copied
    // settings without changing the score. The new tick, 960, replaces the first mark's 480.
    const MarkInsert like(staff, *first, 960, ScPoint{chordX(960), 0});
    EXPECT_EQ(like.kind, kElScGrafic);
    EXPECT_TRUE(like.onChord);
    EXPECT_EQ(like.layer, 0);
    EXPECT_EQ(like.tick, 960);
    EXPECT_TRUE(like.insertElement);
}

TEST_F(ScoreEventInserts, AFreeMarkTakesTheTickUnderItsXAndNothingIsMadeOffTheChords)
{
    const int16_t x = chordX(960);
    // A tick of -1 leaves the tick to be worked out from x.
    MarkInsert free(staff, kElScGrafic, -1, x, int16_t(40), false, 0);
    EXPECT_EQ(free.tick, mapXToTick(ScoreRef(staff), x, staff));
    EXPECT_EQ(free.tick, 960);
    El* made = free.create();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->hasVoiceBoundFlag());
    EXPECT_EQ(made->time, 960);
    EXPECT_EQ(free.madeFor, free.made().getEvent());
    // A free mark has a score event of its own, where a chord's mark is a record on the note's
    // event.
    EXPECT_NE(dynamic_cast<MScoreEvent*>(free.made().getEvent()), nullptr);
    EXPECT_TRUE(inStaff(made));

    // Right of the last chord's head: no chord, nothing made.
    frame.commandNames.clear();
    Chord* last = chordAt(staff, 1920);
    ASSERT_NE(last, nullptr);
    ScRect bounds;
    ASSERT_TRUE(last->getBounds(bounds, 1));
    // The right edge is exclusive: a click at bounds.right already misses, while bounds.right - 1
    // below still hits.
    for (const int32_t off : {bounds.right, bounds.right + 200}) {
        MarkInsert missed(staff, kElScGrafic, 0, int16_t(off), int16_t(0), true, 0);
        EXPECT_EQ(missed.create(), nullptr) << off;
        EXPECT_EQ(missed.made().getEvent(), nullptr);
    }
    MarkInsert inside(staff, kElScGrafic, 0, int16_t(bounds.right - 1), int16_t(0), true, 0);
    EXPECT_NE(inside.create(), nullptr) << "the head's last column is the chord's";
    // The names were cleared before the misses, so a single entry also shows that neither miss ran
    // a command.
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
}

TEST_F(ScoreEventInserts, WithoutItsElementOnlyTheEventIsMade)
{
    int32_t before = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        ++before;
    // Here the tick is given, so the event starts at 480 although x is 0.
    MarkInsert quiet(staff, kElScGrafic, 480, int16_t(0), int16_t(0), false, 0);
    quiet.insertElement = false;
    // Null does not mean failure here: no element was asked for, and the event is checked next.
    EXPECT_EQ(quiet.create(), nullptr);
    ASSERT_NE(quiet.made().getEvent(), nullptr);
    EXPECT_EQ(quiet.made().getStartTicks(), 480);
    int32_t after = 0;
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        ++after;
    EXPECT_EQ(after, before);
    EXPECT_TRUE(frame.posted.empty() || frame.posted.back().kind != ScMask::kMoved);
    MDataNode* node = quiet.made().getContext()->getNode();
    ASSERT_NE(node, nullptr);
    // Counted after the insert, so undoing it must leave one fewer.
    const int32_t events = node->getEventCount();
    frame.undoAll();
    EXPECT_EQ(node->getEventCount(), events - 1) << "the insert is undone";
}

} // namespace
} // namespace lumetra::test
