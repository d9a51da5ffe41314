#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <array>
#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Two staves of one system over four bars, at zoom 1/1, the first at y 0 and the second at
// y 200 (each 96 units high).
class ScoreVisitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        score.zoomNum = 1;
        score.zoomDen = 1;
        score.shownEnd = 4 * 1920;
        score.staffRowsPerSystem = 2;
        for (int16_t i = 0; i < 2; ++i) {
            staves[i] = appendStaff(score, i, 0, 4 * 1920);
            staves[i]->y = float(200 * i);
            staves[i]->stepHeight = 12;
            staves[i]->length = 1000;
            staves[i]->bounds = {0, 0, 1000, 96};
        }
        score.assignSystems();
        score.currentStaff = staves[0];
    }
    Probe* add(Voice* staff, int16_t kind, int32_t at, int32_t tag = 0)
    {
        auto* e = new Probe(kind, at);
        e->tag = tag;
        e->insertInStaff(staff, at);
        return e;
    }

    RecordingFrame frame;
    Score score{&frame, nullptr};
    Voice* staves[2] = {nullptr, nullptr};
};

TEST_F(ScoreVisitors, ABandTogglesWhatItHitsStaffByStaff)
{
    Probe* inFirst = add(staves[0], kElScTextEl, 0, 1);
    inFirst->bounds = {100, 10, 140, 30};
    Probe* selected = add(staves[0], kElScTextEl, 480, 2);
    selected->bounds = {200, 10, 240, 30};
    score.setSelected(selected, staves[0], true, true, false);
    Probe* outside = add(staves[0], kElScTextEl, 960, 3);
    outside->bounds = {600, 10, 640, 30};
    Probe* inSecond = add(staves[1], kElScTextEl, 0, 4);
    inSecond->bounds = {100, 10, 140, 30}; // in the second staff's coordinates
    ScoreAction action;
    action.score = &score;
    action.hitRect = {90, 0, 250, 250}; // device pixels: over both staves
    ToggleInRectVisitor toggle(&score, action);
    traverse(score, toggle);
    EXPECT_EQ(toggle.toggled, 3);
    EXPECT_TRUE(inFirst->isSelected());
    EXPECT_FALSE(selected->isSelected());
    EXPECT_FALSE(outside->isSelected());
    EXPECT_TRUE(inSecond->isSelected());
    EXPECT_EQ(staves[1]->selectedCount, 1);
    // A staff whose bounds the band misses is not walked, nor is an invisible header.
    action.hitRect = {90, 120, 250, 150};
    ToggleInRectVisitor between(&score, action);
    traverse(score, between);
    EXPECT_EQ(between.toggled, 0);
    staves[1]->voiceFlags = Voice::kFurtherVoice;
    action.hitRect = {90, 200, 250, 250};
    ToggleInRectVisitor hidden(&score, action);
    traverse(score, hidden);
    EXPECT_EQ(hidden.toggled, 0);
    EXPECT_TRUE(inSecond->isSelected());
}

TEST_F(ScoreVisitors, SelectingAKindFromATickStopsAfterAnEndingElement)
{
    Probe* before = add(staves[0], kElScGrafic, 0, 1);
    Probe* from = add(staves[0], kElScGrafic, 480, 2);
    Probe* text = add(staves[0], kElScTextEl, 600, 3);
    Probe* ending = add(staves[0], kElScGrafic, 960, 4);
    ending->supported = 18;
    Probe* after = add(staves[0], kElScGrafic, 1440, 5);
    Probe* otherStaff = add(staves[1], kElScGrafic, 480, 6);
    SelectKindFromVisitor select(&score, staves[0], kElScGrafic, 480);
    EXPECT_FALSE(traverse(score, select)); // the run ended
    EXPECT_FALSE(before->isSelected());
    EXPECT_TRUE(from->isSelected());
    EXPECT_FALSE(text->isSelected());
    EXPECT_TRUE(ending->isSelected());
    EXPECT_FALSE(after->isSelected());
    EXPECT_FALSE(otherStaff->isSelected());
}

TEST_F(ScoreVisitors, AnEditReachesTheOthersOfItsKindByTickOrSelectionRange)
{
    Probe* edited = add(staves[0], kElScGrafic, 480, 1);
    Probe* sameTick = add(staves[1], kElScGrafic, 480, 2);
    Probe* otherKind = add(staves[1], kElScTextEl, 480, 3);
    Probe* later = add(staves[0], kElScGrafic, 1920, 4);
    ScoreAction action;
    action.score = &score;
    ApplyToKindVisitor sameTime(&score, action, edited, ApplyToKindVisitor::kSameTick);
    traverse(score, sameTime);
    EXPECT_TRUE(edited->codes.empty());
    EXPECT_EQ(sameTick->codes, (std::vector<int16_t>{9}));
    EXPECT_TRUE(otherKind->codes.empty());
    EXPECT_TRUE(later->codes.empty());
    // By the selection range: selected elements from selectionFrom to selectionTo.
    score.selectionFrom = 1000;
    score.selectionTo = 1920;
    later->flags |= El::kSelected;
    sameTick->flags |= El::kSelected;
    ApplyToKindVisitor inRange(&score, action, edited, ApplyToKindVisitor::kSelectionRange);
    traverse(score, inRange);
    EXPECT_EQ(later->codes, (std::vector<int16_t>{9}));
    EXPECT_EQ(sameTick->codes.size(), 1u);
}

TEST_F(ScoreVisitors, SmallVisitorsAndPredicates)
{
    Probe* spacer = add(staves[0], kElSpacer, 0, 1);
    spacer->flags |= 0x8000 | El::kSelected;
    SpacerResetVisitor reset(&score);
    traverse(score, reset);
    EXPECT_EQ(spacer->flags & 0x8000, 0u);
    EXPECT_TRUE(spacer->isSelected());

    auto* part = new MContext();
    auto* c4 = new MMidiNote(60, 100);
    auto* d4 = new MMidiNote(62, 100);
    const ScEventRef c4Ref(c4, part), d4Ref(d4, part);
    auto* first = new Note(&c4Ref);
    first->insertInStaff(staves[0], 0);
    auto* second = new Note(&c4Ref);
    second->time = 960;
    second->insertInStaff(staves[0], 960);
    auto* other = new Note(&d4Ref);
    other->time = 1440;
    other->staffMove = 1;
    other->staff = staves[1];
    other->insertInStaff(staves[0], 1440);
    SamePitchTest samePitch(first);
    EXPECT_TRUE(samePitch.test(second));
    EXPECT_FALSE(samePitch.test(other));
    second->noteFlags = Note::kContinuation;
    EXPECT_FALSE(samePitch.test(second));
    EXPECT_EQ(second->getEventRef(), nullptr);
    Probe notANote(kElChord);
    EXPECT_FALSE(samePitch.test(&notANote));

    FirstSelectedNoteVisitor firstSelected(&score);
    EXPECT_TRUE(traverse(score, firstSelected));
    EXPECT_EQ(firstSelected.found, nullptr);
    other->flags |= El::kSelected;
    EXPECT_FALSE(traverse(score, firstSelected));
    EXPECT_EQ(firstSelected.found, other);

    // A note drawn on another staff marks both staves.
    ScMask record;
    MovedNoteStaffVisitor moved(&score, record);
    traverse(score, moved);
    EXPECT_EQ(record.staffMask[0], 3u);
    other->staffMove = 0;
    ScMask none;
    MovedNoteStaffVisitor unmoved(&score, none);
    traverse(score, unmoved);
    EXPECT_FALSE(none.anyStaff());
    c4->release();
    d4->release();
    part->release();
}

// Runs as (first chord's tick, run length, tags of first and last).
class RecordingRuns : public RunFunctor {
public:
    bool apply(El* first, El* last, int32_t tick, int32_t length) override
    {
        runs.push_back({tick, length, first->time, last->time});
        return runs.size() < stopAfter;
    }
    std::vector<std::array<int32_t, 4>> runs;
    size_t stopAfter = 100;
};

TEST_F(ScoreVisitors, SelectedRunsOfChordsEndAtAChordWithoutSelection)
{
    // Chords every quarter, each with one note; the notes of chords 1, 2, 4 and 5 selected,
    // chord 5's through a rest (its block holds no note).
    Chord* chords[7];
    for (int32_t i = 0; i < 7; ++i) {
        chords[i] = new Chord;
        chords[i]->time = 480 * i;
        chords[i]->duration = 480;
        chords[i]->insertInStaff(staves[0], chords[i]->time);
        auto* member = new Probe(i == 5 ? kElRest : kElNote, 480 * i, true);
        member->insertInStaff(staves[0], 480 * i);
        chords[i]->attachAnchor = member;
        if (i == 1 || i == 2 || i == 4 || i == 5)
            member->flags |= El::kSelected;
    }
    chords[2]->trailingOffset = 100;
    // A placeholder inside a run does not end it.
    auto* placeholder = new Chord;
    placeholder->flags |= Chord::kPlaceholder;
    placeholder->time = 1000;
    placeholder->insertInStaff(staves[0], 1000);
    // A run of the second staff with only a selected rest has no note: no call.
    auto* restChord = new Chord;
    restChord->time = 0;
    restChord->duration = 960;
    restChord->insertInStaff(staves[1], 0);
    auto* rest = new Probe(kElRest, 0, true);
    rest->flags |= El::kSelected;
    rest->insertInStaff(staves[1], 0);
    restChord->attachAnchor = rest;
    RecordingRuns runs;
    EXPECT_TRUE(forEachSelectedRun(score, runs));
    const std::vector<std::array<int32_t, 4>> expected = {{480, 960 - 100, 480, 960}, {1920, 960, 1920, 2400}};
    EXPECT_EQ(runs.runs, expected);
    // An answer of false ends the staff.
    RecordingRuns one;
    one.stopAfter = 1;
    forEachSelectedRun(score, one);
    EXPECT_EQ(one.runs.size(), 1u);
}


TEST_F(ScoreVisitors, ADragReachesEverySelectedElementInItsCorrespondingStaff)
{
    // Within one system the second staff is one header below the first.
    EXPECT_EQ(correspondingHeader(staves[0], staves[0], staves[1]), staves[1]);
    EXPECT_EQ(correspondingHeader(staves[1], staves[0], staves[1]), staves[1]); // none below: the drop staff
    Probe* stays = add(staves[0], kElScGrafic, 0, 1);
    stays->supported = 17; // keeps the move across staff numbers
    Probe* copied = add(staves[0], kElScGrafic, 480, 2);
    copied->answer = 1;
    Probe* unselected = add(staves[0], kElScGrafic, 960, 3);
    Probe* inTarget = add(staves[1], kElScGrafic, 0, 4);
    for (Probe* p : {stays, copied, inTarget})
        score.setSelected(p, p->getStaff(), true, true, false);
    std::vector<std::pair<int16_t, Voice*>> got;
    for (Probe* p : {stays, copied, inTarget})
        p->onAction = [&got, p](ScoreAction& a) {
            if (a.code != 15 && a.code != 16 && a.code != 7 && a.code != 8 && a.code != 2)
                got.push_back({a.code, a.staff});
            return p->answer;
        };
    ScoreAction action;
    action.score = &score;
    action.code = 3;
    action.staff = staves[1]; // dropped one staff down
    ActionToSelectedVisitor visitor(&score, action, staves[0]);
    traverse(score, visitor);
    const std::vector<std::pair<int16_t, Voice*>> expected = {{3, staves[1]}, {4, staves[1]}, {3, staves[1]}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(stays->isMoving());
    EXPECT_FALSE(stays->flags & El::kDeleted);
    // Moved into a staff of another number without keeping the move: a copy there, the
    // original deleted.
    EXPECT_NE(copied->flags & El::kDeleted, 0u);
    EXPECT_TRUE(inTarget->isMoving());
    EXPECT_TRUE(unselected->codes.empty());
    EXPECT_EQ(action.code, 3);
    EXPECT_EQ(action.staff, staves[1]);
    // A copy drag deselects the originals; elements that are moving already are passed by.
    for (Probe* p : {stays, inTarget})
        p->clearMoving();
    got.clear();
    action.code = 4;
    ActionToSelectedVisitor copy(&score, action, staves[0]);
    traverse(score, copy);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_FALSE(stays->isSelected());
    EXPECT_FALSE(inTarget->isSelected());
}

} // namespace
} // namespace lumetra::test
