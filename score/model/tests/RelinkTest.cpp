// The relink pass over a score of two systems: bar lines split at the line break and opening
// the next system, merged again when advanced; chords ending their beams and leaving a
// placeholder; notes on their moved staff; a hidden staff's elements hidden.
#include "score/elements/Chord.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/model/ScRelink.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace {

class Relink : public ::testing::Test {
protected:
    void SetUp() override { appendTwoSystems(score, s); }
    template <typename T>
    T* add(Voice* staff, T* element, int32_t at)
    {
        element->time = at;
        element->insertBefore(staff->lastElement());
        return element;
    }
    Measure* measure(Voice* staff, int32_t at, int16_t kind)
    {
        auto* m = add(staff, new Measure, at);
        m->barline = kind;
        return m;
    }
    // The staff's bar lines as "tick:kind" with + for a start part or opening line.
    static std::vector<std::string> bars(Voice* staff)
    {
        std::vector<std::string> out;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElMeasure)
                out.push_back(std::to_string(e->time) + ":" + std::to_string(static_cast<Measure*>(e)->barline) +
                              ((e->flags & Measure::kStartPart) ? "+" : ""));
        return out;
    }
    static void advanceAll(Voice* staff)
    {
        for (El* e = staff->firstElement(); e && !e->isListEnd();)
            e = e->advance();
    }
    Score score{nullptr, nullptr};
    Voice* s[4] = {};
};

TEST_F(Relink, ARepeatAtTheLineBreakEndsOneSystemAndOpensTheNext)
{
    struct Case {
        int16_t kind;
        std::vector<std::string> first, second;
        int16_t merged;
    } cases[] = {
        // The end part stays, the continuing staff opens with the start part after its
        // opening bar line.
        {6, {"0:0", "3840:5"}, {"3840:0+", "3840:4+"}, 6},
        {4, {"0:0", "3840:0"}, {"3840:0+", "3840:4+"}, 4},
        {9, {"0:0", "3840:5"}, {"3840:0+", "3840:3+"}, 9},
        // A final bar never splits.
        {2, {"0:0", "3840:2"}, {"3840:0+"}, 2},
    };
    for (const Case& c : cases) {
        score.shownStart = -1; // not at the display start
        measure(s[0], 0, 0);
        Measure* end = measure(s[0], 3840, c.kind);
        relinkScore(score);
        EXPECT_EQ(bars(s[0]), c.first) << c.kind;
        EXPECT_EQ(bars(s[2]), c.second) << c.kind;
        EXPECT_EQ((end->flags & Measure::kSplit) != 0, c.kind != 2) << c.kind;
        for (Voice* v : s)
            v->clearElements();
    }
    // Without a next system the end part stays and nothing merges it back.
    Voice* last[4];
    Score single(nullptr, nullptr);
    appendTwoSystems(single, last);
    auto* end = new Measure;
    end->time = 7680;
    end->barline = 6;
    end->insertBefore(last[2]->lastElement());
    relinkScore(single);
    EXPECT_EQ(end->barline, 5);
    EXPECT_EQ(end->flags & Measure::kSplit, 0u);
}

TEST_F(Relink, AtTheDisplayStartTheStartPartStandsBesideAnEmptyBarLineAndMergesBack)
{
    score.shownStart = 0;
    Measure* opening = measure(s[0], 0, 4);
    relinkScore(score);
    EXPECT_EQ(bars(s[0]), (std::vector<std::string>{"0:0", "0:4+"}));
    EXPECT_TRUE(opening->flags & Measure::kSplit);
    advanceAll(s[0]);
    EXPECT_EQ(bars(s[0]), (std::vector<std::string>{"0:4"})) << "merged, and the part purged";
    EXPECT_EQ(opening->flags & Measure::kSplit, 0u);
    advanceAll(s[2]);
    EXPECT_TRUE(bars(s[2]).empty()) << "the opening bar line of the next system goes at the next pass";
}

TEST_F(Relink, AHiddenContinuingStaffGetsHiddenPartsAndAHiddenStaffHiddenElements)
{
    score.shownStart = -1;
    s[2]->flags |= El::kHidden;
    measure(s[0], 0, 0);
    measure(s[0], 3840, 6);
    relinkScore(score);
    ASSERT_EQ(bars(s[2]).size(), 2u);
    for (El* e = s[2]->firstElement(); e && !e->isListEnd(); e = e->next)
        EXPECT_TRUE(e->isHidden()) << e->time;
    for (El* e = s[0]->firstElement(); e && !e->isListEnd(); e = e->next)
        EXPECT_FALSE(e->isHidden());
}

TEST_F(Relink, ChordsEndTheirBeamAtTheLineEndAndLeaveAPlaceholderForAPendingElement)
{
    Chord* last = add(s[0], new Chord, 3360);
    last->chordFlags = Chord::kNoteChord;
    last->duration = 480;
    Chord* next = add(s[2], new Chord, 3840);
    next->chordFlags = Chord::kNoteChord;
    last->nextInBeam = next;
    relinkScore(score);
    EXPECT_EQ(last->staff, s[0]);
    EXPECT_EQ(last->nextInBeam, nullptr);
    EXPECT_TRUE(next->chordFlags & Chord::kBeamGroupHead);

    // A pending element at the second staff of the second system: the chord at that staff's
    // start leaves a placeholder after the element's predecessor, and the chord ending the
    // staff above sees it beside it.
    Chord* above = add(s[2], new Chord, 7200);
    above->chordFlags = Chord::kNoteChord;
    Measure* pending = measure(s[3], 3840, 0);
    Chord* first = add(s[3], new Chord, 3840);
    first->chordFlags = Chord::kNoteChord;
    ScRelinkContext context;
    context.score = &score;
    context.staff = s[3];
    context.pending = pending;
    first->relink(context);
    El* placeholder = pending->prev;
    ASSERT_TRUE(placeholder && placeholder->isKind(kElChord));
    EXPECT_TRUE(placeholder->flags & Chord::kPlaceholder);
    EXPECT_TRUE(placeholder->flags & El::kPurge);
    EXPECT_EQ(placeholder->time, 7680);
    EXPECT_EQ(static_cast<Chord*>(placeholder)->staff, s[3]);
    EXPECT_EQ(above->nextSimultaneous, placeholder);
    // Not at the staff's start: nothing.
    Chord* later = add(s[3], new Chord, 4320);
    const El* before = pending->prev;
    later->relink(context);
    EXPECT_EQ(pending->prev, before);
}

TEST_F(Relink, ANoteStandsOnTheStaffItsMoveNamesWhenThereIsOne)
{
    ScRelinkContext context;
    context.staff = s[0];
    struct Case {
        int8_t move;
        Voice* staff;
    } cases[] = {{0, s[0]}, {1, s[1]}, {3, s[3]}, {9, s[0]}};
    for (const Case& c : cases) {
        Note note;
        note.staffMove = c.move;
        note.relink(context);
        EXPECT_EQ(note.staff, c.staff) << int(c.move);
    }
}

} // namespace
} // namespace lumetra::test
