// A staff's name opens every line of the staff once the lines are dealt, not only the first.

#include "score/elements/SysName.h"
#include "score/layout/MLayout.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

class StaffNameLines : public BuiltScore {
protected:
    // Two tracks of quarters over `bars` bars of 4/4, laid out on a narrow line; the layout
    // names every track but `unnamedTrack`.
    void layOut(int32_t bars, int32_t unnamedTrack)
    {
        std::vector<Played> quarters;
        for (int32_t t = 0; t < bars * 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters, quarters}, 4, bars);
        score->pageContentWidth = 600;
        ASSERT_TRUE(score->layout.attach());
        for (int32_t k = 0; k < 32 * MLayout::kSetWords; ++k)
            MLayout::setBit(score->layout.layout->namedStaves, k, k != unnamedTrack);
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        layOutScore(*score);
    }
    // The names standing at the start of a header.
    static std::vector<SysName*> namesOf(Voice* line)
    {
        std::vector<SysName*> names;
        for (El* e = line->next; e && !e->isListEnd() && e->time == line->time; e = e->next)
            if (e->isKind(kElSysName))
                names.push_back(static_cast<SysName*>(e));
        return names;
    }
    // Per header in order: its place in the system and its name count.
    std::vector<std::pair<int16_t, size_t>> namedLines()
    {
        std::vector<std::pair<int16_t, size_t>> lines;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            lines.push_back({line->positionInSystem, namesOf(line).size()});
        return lines;
    }
};

TEST_F(StaffNameLines, EveryLineOfANamedStaffOpensWithItsNameAndARebuildAddsNoSecond)
{
    layOut(16, -1);
    int32_t lines = 0;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff) {
        SCOPED_TRACE("line at " + std::to_string(line->time) + " place " + std::to_string(line->positionInSystem));
        const std::vector<SysName*> names = namesOf(line);
        ASSERT_EQ(names.size(), 1u);
        SysName* name = names.front();
        EXPECT_EQ(name->getStaff(), line);
        EXPECT_EQ(name->getText(), "Staff");
        // The first line's comes from the build, the later ones are made copies.
        EXPECT_EQ((name->flags & El::kPurge) != 0, (line->flags & Voice::kLaterSystem) != 0);
        // The next line of a staff is the same place of the next system; the last has none.
        Voice* next = nextLineOfStaff(line);
        if (next) {
            EXPECT_EQ(next->positionInSystem, line->positionInSystem);
            EXPECT_EQ(next->systemFirst, line->systemLast->nextStaff);
            EXPECT_EQ(next->time, line->end);
        } else {
            EXPECT_EQ(line->systemLast->nextStaff, nullptr);
        }
        if (line->positionInSystem == 1)
            ++lines;
    }
    EXPECT_GE(lines, 3) << "the score must break into several lines";
    // Built and laid out again, as the window does after a change: one name a line still.
    const auto before = namedLines();
    std::vector<std::string> errors;
    ASSERT_TRUE(buildWholeScore(*score, errors));
    layOutScore(*score);
    EXPECT_EQ(namedLines(), before);
}

TEST_F(StaffNameLines, AStaffTheLayoutLeavesUnnamedHasNoNameOnAnyLineAndAOneLineScoreHasNoCopies)
{
    layOut(16, 1);
    for (Voice* line = score->firstStaff; line; line = line->nextStaff)
        EXPECT_EQ(namesOf(line).size(), line->positionInSystem == 1 ? 1u : 0u)
            << line->time << " place " << line->positionInSystem;
    score->release();
    score = nullptr;
    layOut(1, -1);
    using Lines = std::vector<std::pair<int16_t, size_t>>;
    EXPECT_EQ(namedLines(), (Lines{{1, 1}, {2, 1}}));
    EXPECT_EQ(nextLineOfStaff(score->firstStaff), nullptr);
}

} // namespace
} // namespace lumetra::test
