// The selection band over marks, the keys' moves of a selection that holds marks, and the
// current staff's settings opened by the menu's edit, on a real frame over a part.
#include "score/editor/ScoreEditActions.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreStaffSettingsOpener.h"
#include "score/editor/ScoreSymbolInsert.h"
#include "score/editor/UScoreView.h"

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "score/data/ScSymbolPalette.h"
#include "score/elements/Chord.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/settings/ScSettingsSets.h"
#include "score/symbols/ScGrafic.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Runs edits on a score frame built over one four-bar part and checks the result in the score's
// elements, the events they refer to and the undo history. The fixture makes the track and part
// first; tests add notes to the part, and the first call for the frame builds it from what the
// part then holds. Marks go in through the symbol palette, which is shared by the whole program,
// so its current symbol is saved and put back. After an edit that alters events, a test runs the
// pending rebuild and looks its elements up again by kind and start tick.
class ScoreEditActionsTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        track = addTrack("Melody");
        part = addPart(track, 0, 1920 * 4);
        parts.setOwnershipMode(CmContainer::kModeShared);
        // The pick is remembered before any test runs, because insertMark replaces the palette's
        // current symbol and leaves it replaced.
        picked = ScSymbolPalette::instance().getCurrentSymbol();
    }
    void TearDown() override
    {
        ScSymbolPalette::instance().setCurrentSymbol(picked);
        // The frame goes before the list it was built over is emptied. It is null in a test that
        // never asked for it.
        if (frame_)
            frame_->release();
        parts.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // Notes added before the first call are in the score at once. Later calls give back the same
    // frame, so changes made after that show up through a rebuild.
    ScoreFrame& shown()
    {
        if (!frame_) {
            parts.add(contextOf(track, part));
            frame_ = new ScoreFrame(parts, nullptr);
        }
        return *frame_;
    }
    Score& score() { return *shown().getScore(); }
    Voice& first() { return *score().firstStaff; }
    // Every shown element of the kind, in staff order.
    std::vector<El*> shownOf(int16_t kind)
    {
        std::vector<El*> out;
        for (Voice* s = score().firstStaff; s; s = s->nextStaff)
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kind && !e->isHidden())
                    out.push_back(e);
        return out;
    }
    // A graphic mark of the palette put in at the chord of the tick, `y` units from the
    // staff's top: 73 a staccato dot on the note, 55 a forte at the tick.
    void insertMark(int16_t character, int32_t tick, int32_t y)
    {
        // The dynamic_cast gives null for palette symbols that are not graphic ones, so those are
        // passed over before the character is compared.
        ScSymbol* symbol = ScSymbolPalette::instance().findSymbol([&](const ScSymbol& s) {
            const auto* grafic = dynamic_cast<const ScGraficSymbol*>(&s);
            return grafic && grafic->graphicCode == character;
        });
        ASSERT_NE(symbol, nullptr);
        ScSymbolPalette::instance().setCurrentSymbol(symbol);
        UPoint at;
        // The click point is taken from the chord's own x, so the insert lands on the tick
        // whatever the layout's spacing. Placeholder chords are skipped.
        for (El* chord : shownOf(kElChord))
            if (chord->time == tick && !static_cast<Chord*>(chord)->isPlaceholder())
                at = UPoint(first().staffToDeviceX(int32_t(chord->x)), first().staffToDeviceY(y));
        ASSERT_TRUE(ScoreSymbolInsert::insertSymbolAt(shown(), first(), at, true, false)) << character;
    }
    // The mark whose event (or whose note's event) starts at the tick.
    El* markStarting(int32_t tick)
    {
        for (El* e : shownOf(kElScGrafic))
            if (e->getEventRef() && e->getEventRef()->getStartTicks() == tick)
                return e;
        return nullptr;
    }
    // The one free mark.
    El* freeMark()
    {
        for (El* e : shownOf(kElScGrafic))
            if (!e->hasVoiceBoundFlag())
                return e;
        return nullptr;
    }
    El* noteStarting(int32_t tick)
    {
        for (El* e : shownOf(kElNote))
            if (e->getEventRef() && e->getEventRef()->getStartTicks() == tick)
                return e;
        return nullptr;
    }
    std::vector<int32_t> starts(int16_t kind)
    {
        std::vector<int32_t> out;
        for (El* e : shownOf(kind))
            if (e->getEventRef())
                out.push_back(e->getEventRef()->getStartTicks());
        return out;
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // An empty history and a step without a text both give an empty string, so a comparison with
    // an expected name fails instead of reading through null.
    std::string lastStep()
    {
        GAction* last = history().getUndoAction();
        return last && last->getDescription().text() ? last->getDescription().text() : "";
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    CmArray parts{0, 4};
    ScoreFrame* frame_ = nullptr;
    ScSymbol* picked = nullptr;
};

TEST_F(ScoreEditActionsTest, TheBandTogglesTheMarksItMeetsAndLeavesThoseJustOutside)
{
    addNote(part, 0, 480, 60);
    addNote(part, 960, 480, 64);
    insertMark(55, 960, 60);
    El* forte = freeMark();
    ASSERT_NE(forte, nullptr);
    score().deselectAll(false);
    const URect r = UScoreView::noteRect(forte);
    ASSERT_FALSE(r.isEmpty());
    // The band's right edge, in the staff's units, reaching past the left edge of the mark's
    // selection area (as a click finds it) meets it: the first pixel that does so, the one
    // before and the one after.
    ScRect bounds, area[16];
    ASSERT_TRUE(forte->getBounds(bounds, 1));
    ASSERT_EQ(forte->getSelectionRects(bounds, area), 1);
    // The search starts 20 pixels left of the mark and steps right until the pixel, converted to
    // staff units, is strictly past the area's left edge. A pixel that converts to exactly that
    // edge still counts as outside.
    int32_t limit = r.left - 20;
    while (first().deviceToStaffX(limit) <= area[0].left)
        ++limit;
    struct Case {
        int32_t right;
        bool meets;
    } cases[] = {{limit - 1, false}, {limit, true}, {limit + 1, true}};
    for (const Case& c : cases) {
        // The left edge is 30 pixels out, further than the 20 where the search began, so the band
        // keeps a positive width even for the case at limit - 1.
        const URect band(r.left - 30, r.top, c.right, r.bottom);
        EXPECT_EQ(ScoreEditTools::toggleInRect(score(), band), c.meets) << c.right;
        EXPECT_EQ(forte->isSelected(), c.meets) << c.right;
        // The same band toggles the mark off again, so the next case starts with it unselected.
        if (forte->isSelected())
            ScoreEditTools::toggleInRect(score(), band);
        EXPECT_FALSE(forte->isSelected()) << "a second band takes it out again";
    }
    // A band over the notes and the mark selects both kinds; the notes outside stay as they are.
    El* note = noteStarting(960);
    ASSERT_NE(note, nullptr);
    const URect head = UScoreView::noteRect(note);
    // This is the union of both rectangles grown by one pixel on every side, so neither element
    // merely touches the band's border.
    const URect both(std::min(head.left, r.left) - 1, std::min(head.top, r.top) - 1, std::max(head.right, r.right) + 1,
                     std::max(head.bottom, r.bottom) + 1);
    EXPECT_TRUE(ScoreEditTools::toggleInRect(score(), both));
    EXPECT_TRUE(forte->isSelected());
    EXPECT_TRUE(note->isSelected());
    EXPECT_FALSE(noteStarting(0)->isSelected());
}

TEST_F(ScoreEditActionsTest, TheKeysMoveTheSelectedNotesAndFreeMarksAsOneStepAndNeedANote)
{
    addNote(part, 480, 480, 60);
    addNote(part, 1440, 480, 62);
    insertMark(55, 1440, 60);
    insertMark(73, 480, -30);
    El* forte = freeMark();
    ASSERT_NE(forte, nullptr);
    // The mark's start is read back instead of being taken as 1440, and the checks below compare
    // shifts from it.
    const int32_t forteAt = forte->getEventRef()->getStartTicks();
    score().deselectAll(false);
    score().setSelected(forte, forte->getStaff(), true);
    // The mark alone: the keys need a selected note.
    const int32_t steps = history().countUndoActions();
    EXPECT_FALSE(ScoreEditActions::nudgeSelection(shown(), 120, 0, "Nudge"));
    EXPECT_EQ(history().countUndoActions(), steps);
    El* note = noteStarting(480);
    ASSERT_NE(note, nullptr);
    score().setSelected(note, note->getStaff(), true);
    EXPECT_FALSE(ScoreEditActions::nudgeSelection(shown(), 0, 0, "Nudge")) << "nothing to move";
    // The selected note goes from 480 to 600 and the free mark by the same 120 ticks. The note at
    // 1440 is not selected and stays.
    ASSERT_TRUE(ScoreEditActions::nudgeSelection(shown(), 120, 0, "Nudge"));
    EXPECT_EQ(history().countUndoActions(), steps + 1);
    EXPECT_EQ(lastStep(), "Nudge");
    shown().runPendingRebuild();
    EXPECT_EQ(starts(kElNote), (std::vector<int32_t>{600, 1440}));
    ASSERT_NE(freeMark(), nullptr);
    EXPECT_EQ(freeMark()->getEventRef()->getStartTicks(), forteAt + 120);
    EXPECT_NE(markStarting(600), nullptr) << "the dot rides on its note";
    // A pitch step leaves the marks where they are.
    score().deselectAll(false);
    ASSERT_NE(noteStarting(600), nullptr);
    // The elements are fetched anew here, since the rebuild came after the earlier lookups.
    score().setSelected(noteStarting(600), &first(), true);
    score().setSelected(freeMark(), &first(), true);
    ASSERT_TRUE(ScoreEditActions::nudgeSelection(shown(), 0, 1, "Transpose"));
    EXPECT_EQ(history().countUndoActions(), steps + 2);
    shown().runPendingRebuild();
    EXPECT_EQ(freeMark()->getEventRef()->getStartTicks(), forteAt + 120);
    EXPECT_EQ(noteStarting(600)->getEventRef()->getPitch(), 61);
    // Two undos take back the transpose and then the nudge, so both the pitch (61 to 60) and the
    // start (600 to 480) must return.
    history().undo();
    history().undo();
    shown().rebuild();
    EXPECT_EQ(starts(kElNote), (std::vector<int32_t>{480, 1440}));
    EXPECT_EQ(freeMark()->getEventRef()->getStartTicks(), forteAt);
    EXPECT_EQ(noteStarting(480)->getEventRef()->getPitch(), 60);
}

TEST_F(ScoreEditActionsTest, AMarkMovedLeftStopsAtItsPartsStart)
{
    addNote(part, 0, 480, 60);
    addNote(part, 480, 480, 62);
    insertMark(55, 480, 60);
    ASSERT_NE(freeMark(), nullptr);
    const int32_t from = freeMark()->getEventRef()->getStartTicks();
    ASSERT_GT(from, 1);
    // One tick before the part's start, at it, and past it.
    struct Case {
        int32_t ticks;
        int32_t markAt;
    } cases[] = {{-(from - 1), 1}, {-1, 0}, {-1, 0}};
    // The cases build on each other. With a mark at 480, for example, the first moves it by -479
    // to 1, the second by -1 to 0, and the third would pass the start and is held at 0.
    for (const Case& c : cases) {
        score().deselectAll(false);
        // The note of pitch 62 is selected because the keys need a note to act on, and the other
        // is explicitly taken out. Pitch identifies them, since the start of the moved note
        // changes from case to case.
        for (El* e : shownOf(kElNote))
            score().setSelected(e, &first(), e->getEventRef()->getPitch() == 62);
        score().setSelected(freeMark(), &first(), true);
        ScoreEditActions::nudgeSelection(shown(), c.ticks, 0, "Nudge");
        shown().runPendingRebuild();
        ASSERT_NE(freeMark(), nullptr);
        EXPECT_EQ(freeMark()->getEventRef()->getStartTicks(), c.markAt) << c.ticks;
    }
}

TEST_F(ScoreEditActionsTest, TheStaffSettingsItemEditsTheCurrentStaffsTrackThroughItsFirstHeader)
{
    addNote(part, 0, 480, 60);
    // These are static so that the lambda below can write to them without capturing anything.
    // Their values outlast the test, hence the reset before use.
    static Voice* opened = nullptr;
    static uint8_t inEditThen = 0;
    opened = nullptr;
    const StaffSettingsOpener before = setStaffSettingsOpener([](ScoreFrame& frame, Voice& staff) {
        opened = &staff;
        // The edit mark is sampled while the opener runs; it must be 1 here and 0 again once
        // editCurrentStaff has returned.
        inEditThen = frame.getScore()->inEdit;
        return true;
    });
    score().currentStaff = nullptr;
    EXPECT_TRUE(ScoreEditActions::editCurrentStaff(shown()));
    EXPECT_EQ(opened, &first()) << "without a current staff the first";
    EXPECT_EQ(inEditThen, 1);
    EXPECT_EQ(score().inEdit, 0) << "given back";
    // Putting the earlier opener back also sets up the last check, which expects that none was
    // registered before this test.
    setStaffSettingsOpener(before);
    opened = nullptr;
    EXPECT_FALSE(ScoreEditActions::editCurrentStaff(shown())) << "no dialog to open";
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra
