/*
 * Checks selection, stepping, deletion, staff moves and bounds on staves put together by hand. The
 * fixture links one staff to a score over a recording frame, and its Probe elements log the action
 * codes they receive, so a test can compare both the resulting flags and the messages sent.
 * Elements enter the staff by tick, and many results depend on that list order. Selection is kept
 * in three places that can differ: the element, the event it shows and the staff's selectedCount.
 * Moves between systems use a score of their own with two systems and no frame.
 */
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// A staff of a score with a window, and events to show.
class ScoreSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        score.zoomNum = 1;
        score.zoomDen = 1;
        staff = appendStaff(score, 0, 0, 4 * 1920);
        // A system of one staff: it is both the first and the last of its own system.
        staff->systemFirst = staff->systemLast = staff;
        staff->positionInSystem = 1;
        score.currentStaff = staff;
        score.shownEnd = 4 * 1920;
    }
    // Runs after the test body's local ScEventRefs are gone and before the score member is
    // destroyed.
    void TearDown() override
    {
        for (MEvent* e : events)
            e->release();
        part->release();
    }
    // The fixture keeps the reference and releases it in TearDown, so a test must not release the
    // event itself.
    MEvent* event(int32_t pitch = 60)
    {
        auto* note = new MMidiNote(pitch, 100);
        events.push_back(note);
        return note;
    }
    Probe* add(int16_t kind, int32_t at, const ScEventRef* ref = nullptr, int32_t tag = 0, bool voiceBound = false)
    {
        auto* e = new Probe(kind, at, voiceBound, ref);
        e->tag = tag;
        e->insertInStaff(staff, at);
        return e;
    }

    // Must stay declared before score, which takes its address: members are built in this order
    // and destroyed in reverse, so the frame outlives the score.
    RecordingFrame frame;
    Score score{&frame, nullptr};
    Voice* staff = nullptr;
    MContext* part = new MContext();
    std::vector<MEvent*> events;
};

TEST_F(ScoreSelection, SelectingTellsTheElementItsEventAndTheStaff)
{
    MEvent* shown = event();
    const ScEventRef ref(shown, part);
    Probe* e = add(kElScTextEl, 0, &ref);
    e->bounds = {10, 20, 30, 40};
    score.setSelected(e, staff, true, true, true);
    EXPECT_EQ(e->codes, (std::vector<int16_t>{7, 15}));
    EXPECT_TRUE(e->isSelected());
    EXPECT_TRUE(shown->isSelected());
    EXPECT_EQ(staff->selectedCount, 1);
    // The old highlight is redrawn: the selection rectangle, one unit around the bounds.
    ASSERT_EQ(frame.invalidated.size(), 1u);
    // Each side moves out by 4, the size of one unit here: 10 - 4 = 6 and 30 + 4 = 34.
    EXPECT_EQ(frame.invalidated[0], (ScRect{6, 16, 34, 44}));
    // Without propagation neither the event nor the staff's count follows.
    e->codes.clear();
    score.setSelected(e, staff, false, false, false);
    EXPECT_EQ(e->codes, (std::vector<int16_t>{16}));
    EXPECT_FALSE(e->isSelected());
    EXPECT_TRUE(shown->isSelected());
    EXPECT_EQ(staff->selectedCount, 1);
    EXPECT_EQ(frame.invalidated.size(), 1u);
    // Quietly: flag, code and event, no count.
    e->codes.clear();
    score.selectQuiet(e, false);
    EXPECT_EQ(e->codes, (std::vector<int16_t>{8}));
    EXPECT_FALSE(shown->isSelected());
    // Element and event are both deselected by now, yet the count still says 1: selectQuiet leaves
    // its upkeep to the caller.
    EXPECT_EQ(staff->selectedCount, 1);
}

TEST_F(ScoreSelection, AnEventShownTwiceIsSelectedTogetherOnce)
{
    MEvent* tied = event();
    MEvent* other = event();
    const ScEventRef ref(tied, part);
    const ScEventRef otherRef(other, part);
    Probe* first = add(kElNote, 0, &ref, 1);
    add(kElNote, 480, &otherRef, 2);
    Probe* second = add(kElNote, 1920, &ref, 3);
    Probe* hidden = add(kElNote, 2400, &ref, 4);
    hidden->flags |= El::kHidden;
    EXPECT_EQ(second->firstOfEvent(), first);
    std::vector<int32_t> shown;
    second->forEachOfEvent([&](El* e) { shown.push_back(static_cast<Probe*>(e)->tag); });
    // The walk goes in staff order and includes the hidden element; tag 2 is left out because it
    // shows another event.
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 3, 4}));
    // Each element, told of its selection, syncs its partners: the guard keeps that to one walk.
    int32_t calls = 0;
    for (Probe* p : {first, second, hidden})
        p->onAction = [&calls](ScoreAction& a) {
            if (a.code == 7 || a.code == 8) {
                ++calls;
                // Re-enters the sync from inside the sync. Unguarded, first would tell second,
                // second would tell first again, and the calls would not end.
                El::syncSelectionOfEvent(a.code, a.element.get(), a.staff);
            }
            return intptr_t(0);
        };
    El::syncSelectionOfEvent(7, first, staff);
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(hidden->isSelected());
    // One call for each of the two visible elements; the hidden one has the same handler but is
    // not told.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(staff->selectedCount, 2);
    EXPECT_TRUE(tied->isSelected());
    EXPECT_FALSE(other->isSelected());
    // Started from second this time: any visible partner can be the one that clears the whole
    // group.
    El::syncSelectionOfEvent(16, second, staff);
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(tied->isSelected());
}

TEST_F(ScoreSelection, StepSelectionFindsTheNextOfTheSameKind)
{
    auto* continued = new Note;
    continued->noteFlags = Note::kContinuation;
    continued->insertInStaff(staff, 0);
    auto* a = new Note;
    a->time = 480;
    a->insertInStaff(staff, 480);
    Probe* text = add(kElScTextEl, 600, nullptr, 1);
    Probe* hiddenText = add(kElScTextEl, 700, nullptr, 2);
    hiddenText->flags |= El::kHidden;
    auto* moving = new Note;
    moving->time = 960;
    moving->insertInStaff(staff, 960);
    // Lies at 960, between a at 480 and b at 1440, so the steps in both directions have to pass
    // over it.
    moving->markMoving();
    auto* b = new Note;
    b->time = 1440;
    b->insertInStaff(staff, 1440);
    Probe* laterText = add(kElScTextEl, 1500, nullptr, 3);
    EXPECT_EQ(score.stepSelection(a, true), b);
    EXPECT_EQ(score.stepSelection(b, false), a);
    EXPECT_EQ(score.stepSelection(a, false), nullptr); // a continuation does not count
    EXPECT_EQ(score.stepSelection(text, true), laterText);
    EXPECT_EQ(score.stepSelection(laterText, false), text);
    EXPECT_EQ(score.stepSelection(laterText, true), nullptr);
    // Without an element: from the current staff's element at the cursor.
    score.cursorTick = 500;
    // Tick 500 lies between a at 480 and text at 600. The answer shows that the step began at text
    // and skipped hiddenText; beginning at a would have given b.
    EXPECT_EQ(score.stepSelection(nullptr, true), laterText);
}

TEST_F(ScoreSelection, DeletingAnElementLeavesTheChordsBlockAndWaitsForTheCleanUp)
{
    auto* chord = new Chord;
    chord->time = 480;
    chord->insertInStaff(staff, 480);
    // The members sort after the chord (voice-bound, order 18).
    Probe* head = add(kElNote, 480, nullptr, 1, true);
    Probe* symbol = add(kElScTextEl, 480, nullptr, 2, true);
    chord->attachAnchor = head;
    // An element placed right after the chord's last member at its time joins the block.
    Probe* joined = add(kElScGrafic, 480, nullptr, 3, true);
    EXPECT_EQ(symbol->next, joined);
    EXPECT_EQ(chord->attachAnchor, head); // the symbol came between: not the last member
    chord->attachAnchor = joined;
    auto* accent = new Probe(kElScGrafic, 480, true);
    accent->insertInStaff(staff, 480);
    // The anchor moves on only when the new element directly follows the current anchor, as accent
    // follows joined here.
    EXPECT_EQ(chord->attachAnchor, accent);
    ScoreAction action;
    action.score = &score;
    // An element that refuses, and one that is moving, stay.
    EXPECT_FALSE(action.deleteElement(accent, false));
    // Code 2 asks the element for its consent; until answer is set to 1 the Probe refuses.
    EXPECT_EQ(accent->codes, (std::vector<int16_t>{2}));
    accent->answer = 1;
    accent->markMoving();
    EXPECT_FALSE(action.deleteElement(accent, false));
    accent->clearMoving();
    score.setSelected(accent, staff, true, true, false);
    ASSERT_TRUE(action.deleteElement(accent, true));
    // The anchor steps back at once, not at the purge, so the chord does not point at an element
    // that is about to leave the list.
    EXPECT_EQ(chord->attachAnchor, joined);
    EXPECT_NE(accent->flags & El::kDeleted, 0u);
    EXPECT_TRUE(accent->isHidden());
    EXPECT_FALSE(accent->isSelected());
    EXPECT_EQ(action.code, 0);
    score.purgeDeleted();
    // Until purgeDeleted the accent was only flagged and hidden; now it is out of the list.
    EXPECT_EQ(joined->next, staff->lastElement());
}

TEST(ScoreElementMoves, AnElementMovedPastItsSystemGoesToTheSameStaffOfTheNext)
{
    Score score(nullptr, nullptr);
    Voice* s[4];
    appendTwoSystems(score, s);
    // Staves 0 and 1 form the first system, 2 and 3 the second, with the border at tick 3840.
    // Staff 1 at 3839 stays, at 3840 it becomes 3; staff 2 at 3839 goes back to 0. Tick 7680 lies
    // in neither system, so the given staff is kept.
    struct Case {
        int32_t staff, at, landsIn;
    } cases[] = {{1, 100, 1}, {1, 3839, 1}, {1, 3840, 3}, {0, 7000, 2}, {2, 3839, 0}, {0, 7680, 0}};
    for (const Case& c : cases) {
        auto* e = new Probe(kElScTextEl);
        e->moveToStaff(s[c.staff], c.at);
        EXPECT_EQ(e->time, c.at);
        EXPECT_EQ(e->getStaff(), s[c.landsIn]) << c.staff << " at " << c.at;
        e->unlinkAndDelete();
    }
    // Unbroken: the staff given, whatever the time.
    score.unbroken = 1;
    auto* e = new Probe(kElScTextEl);
    // In the broken layout tick 5000 would have landed in staff 3.
    e->moveToStaff(s[1], 5000);
    EXPECT_EQ(e->getStaff(), s[1]);
    EXPECT_EQ(e->next, s[1]->lastElement());
    e->unlinkAndDelete();
}

TEST_F(ScoreSelection, BoundsPairsWidthsAndOrigins)
{
    Probe* e = add(kElScTextEl, 0);
    ScRect r, full;
    EXPECT_EQ(e->getBoundsPair(r, full, 1), 0);
    EXPECT_EQ(e->getSpanWidth(), 0);
    ScPoint origin;
    EXPECT_FALSE(e->getOrigin(origin));
    e->bounds = {10, 20, 50, 60};
    EXPECT_EQ(e->getBoundsPair(r, full, 1), 1);
    EXPECT_EQ(r, e->bounds);
    EXPECT_EQ(full, e->bounds);
    EXPECT_EQ(e->getSpanWidth(), 40);
    ASSERT_TRUE(e->getOrigin(origin));
    EXPECT_EQ(origin, (ScPoint{10, 20}));
    e->flags |= El::kHidden;
    EXPECT_EQ(e->getBoundsPair(r, full, 1), 0);
    // A hidden element reports no bounds, but r is still written: an empty rectangle at the top
    // left corner of the bounds.
    EXPECT_EQ(r, (ScRect{10, 20, 10, 20}));
}

} // namespace
} // namespace lumetra::test
