/*
 * Checks which staves and elements a traversal hands to its visitor, in which order, and what cuts
 * it short. The tests fill the staves of a bare score with tagged probes, let a recording visitor
 * walk them and compare the tags it wrote down. What is met depends on the score's shown range and
 * line breaking, on the visitor's own range and staff mask, and on the filter's answer for each
 * element. Further tests purge deleted elements during a walk, try the mask alone and look up the
 * selected element, which needs no visitor.
 */
#include "score/elements/Note.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Records every element and staff it meets, as (staff track, tag) pairs.
class RecordingVisitor : public ElVisitor {
public:
    using ElVisitor::ElVisitor;
    // The base filter decides first, and an element is recorded only when that answer is positive.
    // The element that stops the walk is recorded before -1 is returned, so it is the last one in
    // the list.
    int16_t filter(El* element) override
    {
        const int16_t r = ElVisitor::filter(element);
        // The list end is no Probe, so it must be kept from the unchecked cast. For the same
        // reason the staves walked with this visitor may hold nothing but Probes.
        if (r > 0 && !element->isListEnd())
            seen.push_back({staff->trackIndex, static_cast<Probe*>(element)->tag});
        // A stop tag of 0 means no stop, which is why the tests number their elements from 1. The
        // check ignores the base filter's answer, so an element it rejects would stop the walk
        // too.
        if (stopAtTag && !element->isListEnd() && static_cast<Probe*>(element)->tag == stopAtTag)
            return -1;
        return r;
    }
    bool beginStaff(Voice* s, int16_t number) override
    {
        begun.push_back(number);
        starts.push_back(s->time);
        return true;
    }
    std::vector<std::pair<int16_t, int32_t>> seen;
    std::vector<int16_t> begun;
    std::vector<int32_t> starts;
    int32_t stopAtTag = 0;
};

// Puts a tagged probe into the staff. The flags are set before the insertion, and the element is
// left to the staff: no test deletes it directly.
Probe* add(Voice* staff, int32_t at, int32_t tag, uint32_t flags = 0)
{
    auto* e = new Probe(kElScTextEl, at);
    e->tag = tag;
    e->flags |= flags;
    e->insertInStaff(staff, at);
    return e;
}

class ScoreTraversal : public ::testing::Test {
protected:
    // Neither a frame nor a context is given; the walks need just the staves and the range fields
    // set by each test.
    Score score{nullptr, nullptr};
};

TEST_F(ScoreTraversal, AnUnbrokenScoreWalksTheFirstSystemOverTheShownRange)
{
    score.shownStart = 1920;
    score.shownEnd = 3839;
    Voice* a = appendStaff(score, 0, 0, 7680);
    Voice* b = appendStaff(score, 1, 0, 7680);
    // This staff belongs to a second system. It holds the same tags on track 0, so walking it
    // would show as extra pairs in the result.
    Voice* later = appendStaff(score, 0, 0, 7680, true);
    for (Voice* s : {a, b, later}) {
        add(s, 0, 1);
        add(s, 1919, 2);
        add(s, 1920, 3);  // the shown start
        add(s, 3839, 4);  // the shown end
        add(s, 3840, 5);
    }
    RecordingVisitor visitor(&score);
    EXPECT_TRUE(traverse(score, visitor));
    const std::vector<std::pair<int16_t, int32_t>> expected = {{0, 3}, {0, 4}, {1, 3}, {1, 4}};
    EXPECT_EQ(visitor.seen, expected);
    EXPECT_EQ(visitor.begun, (std::vector<int16_t>{0, 1}));
    // A range narrower than the shown one.
    RecordingVisitor narrow(&score);
    // The later start and the earlier end win: 1921 drops the element at 1920, while 5000 does not
    // reach past the shown end of 3839, so tag 4 alone is left in each staff.
    narrow.rangeStart = 1921;
    narrow.rangeEnd = 5000;
    traverse(score, narrow);
    EXPECT_EQ(narrow.seen, (std::vector<std::pair<int16_t, int32_t>>{{0, 4}, {1, 4}}));
    // A negative start walks every staff whole.
    score.shownStart = -1;
    RecordingVisitor all(&score);
    all.rangeStart = -1;
    traverse(score, all);
    // Three staves with five elements each make 15, so the second system is walked as well and the
    // shown end no longer cuts anything off.
    EXPECT_EQ(all.seen.size(), 15u);
}

TEST_F(ScoreTraversal, ABrokenScoreWalksEachSystemWithinItsSpan)
{
    score.unbroken = 0;
    score.shownStart = 0;
    score.shownEnd = 3 * 1920;
    Voice* first = appendStaff(score, 0, 0, 1920);
    Voice* second = appendStaff(score, 0, 1920, 3840);
    Voice* third = appendStaff(score, 0, 3840, 5760);
    Voice* beyond = appendStaff(score, 0, 5760, 7680);
    int32_t tag = 1;
    // Each staff gets two elements, at its start and 960 later, so the tags run 1 and 2, 3 and 4,
    // 5 and 6, and 7 and 8.
    for (Voice* s : {first, second, third, beyond})
        for (int32_t at = s->time; at < s->end; at += 960)
            add(s, at, tag++);
    RecordingVisitor visitor(&score);
    traverse(score, visitor);
    std::vector<int32_t> tags;
    for (const auto& [track, t] : visitor.seen)
        tags.push_back(t);
    // Every element of the three systems that start before the shown end; the fourth
    // starts after it (its first element at 5760 is the shown end itself).
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(visitor.starts, (std::vector<int32_t>{0, 1920, 3840}));
    // From the middle of the second system on.
    RecordingVisitor later(&score);
    // 2000 lies inside the second system, which is therefore begun at 1920. Its element there, tag
    // 3, comes before the range, so the first one seen is tag 4 at 2880.
    later.rangeStart = 2000;
    traverse(score, later);
    EXPECT_EQ(later.starts, (std::vector<int32_t>{1920, 3840}));
    EXPECT_EQ(later.seen.front().second, 4);
}

TEST_F(ScoreTraversal, AClearedMaskBitSkipsTheStaffAndItsBegin)
{
    score.shownStart = 0;
    score.shownEnd = 1920;
    for (int16_t track = 0; track < 3; ++track)
        add(appendStaff(score, track, 0, 1920), 0, track + 1);
    RecordingVisitor visitor(&score);
    // The mask belongs to the visitor, not to the score, so another visitor would still meet this
    // staff.
    visitor.clearStaff(1);
    traverse(score, visitor);
    EXPECT_EQ(visitor.begun, (std::vector<int16_t>{0, 2}));
    EXPECT_EQ(visitor.seen, (std::vector<std::pair<int16_t, int32_t>>{{0, 1}, {2, 3}}));
}

TEST_F(ScoreTraversal, ANegativeFilterEndsTheWholeTraversal)
{
    score.shownStart = 0;
    score.shownEnd = 1920;
    Voice* a = appendStaff(score, 0, 0, 1920);
    Voice* b = appendStaff(score, 1, 0, 1920);
    add(a, 0, 1);
    add(a, 10, 2);
    add(a, 20, 3);
    add(b, 0, 4);
    RecordingVisitor visitor(&score);
    visitor.stopAtTag = 2;
    // The false result tells the caller that the walk was cut short. Tag 3 in the same staff and
    // the whole second staff are never reached.
    EXPECT_FALSE(traverse(score, visitor));
    EXPECT_EQ(visitor.seen, (std::vector<std::pair<int16_t, int32_t>>{{0, 1}, {0, 2}}));
    EXPECT_EQ(visitor.begun.size(), 1u);
}

TEST_F(ScoreTraversal, PurgingDeletedElementsSkipsNone)
{
    score.shownStart = 0;
    score.shownEnd = 1920;
    Voice* staff = appendStaff(score, 0, 0, 1920);
    // Deleted elements next to each other, at the start and at the end.
    const bool deleted[] = {true, true, false, true, false, true, true};
    for (int32_t i = 0; i < 7; ++i)
        add(staff, i * 10, i + 1, deleted[i] ? El::kDeleted : 0u);
    // The visitor removes elements from the list being walked. A walk that lost its place after a
    // removal would miss the neighbour, as with tags 1 and 2 or 6 and 7.
    PurgeDeletedVisitor purge(&score);
    EXPECT_TRUE(traverse(score, purge));
    EXPECT_EQ(purge.purged, 5);
    EXPECT_EQ(tagsOf(staff), (std::vector<int32_t>{3, 5}));
    // The default filter passes deleted elements by.
    add(staff, 100, 8, El::kDeleted);
    RecordingVisitor visitor(&score);
    traverse(score, visitor);
    EXPECT_EQ(visitor.seen, (std::vector<std::pair<int16_t, int32_t>>{{0, 3}, {0, 5}}));
}

TEST_F(ScoreTraversal, TheMaskReachesAllHundredTwentyEightStaves)
{
    ElVisitor visitor;
    struct Case {
        int32_t staff;
        bool selected;
    } cases[] = {{0, true}, {31, true}, {32, true}, {127, true}, {128, false}, {-1, false}};
    // 31 and 32 lie on either side of a 32-bit boundary. Numbers outside 0 to 127 have no bit and
    // must answer false.
    for (const Case& c : cases)
        EXPECT_EQ(visitor.staffSelected(c.staff), c.selected) << c.staff;
    visitor.clearStaff(127);
    EXPECT_FALSE(visitor.staffSelected(127));
    // Clearing the last staff must leave its neighbour's bit alone.
    EXPECT_TRUE(visitor.staffSelected(126));
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

TEST_F(ScoreTraversal, TheSelectedElementIsFoundInTheCurrentStaffOnly)
{
    score.shownStart = 0;
    score.shownEnd = 1920;
    Voice* other = appendStaff(score, 0, 0, 1920);
    Voice* current = appendStaff(score, 1, 0, 1920);
    other->positionInSystem = 1;
    current->positionInSystem = 2;
    score.currentStaff = current;
    // Selected and earlier than the others, but in the wrong staff: a search over the whole system
    // would return this one.
    add(other, 0, 1, El::kSelected);
    add(current, 10, 2);
    // Selected but hidden, so the search has to pass it by although it comes first in the current
    // staff.
    add(current, 20, 3, El::kSelected | El::kHidden);
    auto* continued = new Note; // a note continuing its event does not count
    continued->noteFlags = Note::kContinuation;
    continued->flags |= El::kSelected;
    continued->insertInStaff(current, 25);
    continued->time = 25;
    add(current, 30, 4, El::kSelected);
    add(current, 40, 5, El::kSelected);
    add(current, 50, 6);
    // The argument picks the end of the selection: false gives the first match, tag 4 at 30, and
    // true the last, tag 5 at 40. The cast holds only because the note is not returned.
    EXPECT_EQ(static_cast<Probe*>(score.findSelectedInCurrentStaff(false))->tag, 4);
    EXPECT_EQ(static_cast<Probe*>(score.findSelectedInCurrentStaff(true))->tag, 5);
    score.currentStaff = nullptr;
    EXPECT_EQ(score.findSelectedInCurrentStaff(false), nullptr);
}

} // namespace
} // namespace lumetra::test
