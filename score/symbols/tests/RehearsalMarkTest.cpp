// Rehearsal marks: their letters and numbers, the count of the marks before them in their
// part (renumbered when one goes), the staff that shows them, and inserting one.

#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace {

TEST(RehearsalText, LettersCountInBaseTwentyFiveWithoutJ)
{
    struct Case {
        int32_t mode, ordinal;
        const char* text;
    } cases[] = {
        {0, 0, "A"},    {0, 8, "I"},   {0, 9, "K"},    {0, 23, "Y"},  {0, 24, "Z"},    {0, 25, "BA"},
        {0, 26, "BB"},  {0, 624, "ZZ"}, {0, 625, "BAA"}, {1, 0, "1"},  {1, 8, "9"},    {2, 24, "25"},
        {-1, 99, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rehearsalText(c.mode, c.ordinal), c.text) << c.mode << " " << c.ordinal;
}

TEST(RehearsalText, ThePaletteOffersLettersAndNumbers)
{
    std::vector<const RehearsalSymbol*> found;
    ScSymbolPalette::instance().findSymbol([&found](const ScSymbol& s) {
        if (const auto* mark = dynamic_cast<const RehearsalSymbol*>(&s))
            found.push_back(mark);
        return false;
    });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->glyph, 8503);
    EXPECT_EQ(found[0]->mode, 0);
    EXPECT_EQ(found[1]->glyph, 8502);
    EXPECT_EQ(found[1]->mode, 1);
    for (const RehearsalSymbol* s : found) {
        EXPECT_EQ(s->group, 6);
        EXPECT_STREQ(s->getElementClass(), "Rehearsal");
        EXPECT_EQ(s->getEventKind(), 39);
    }
}

class RehearsalLayout : public BuiltScore {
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
    MMidiPartEvent* partOf(int32_t track) const
    {
        auto* t = dynamic_cast<MMidiTrackEvent*>(root->getNode()->getEvent(track));
        return t ? dynamic_cast<MMidiPartEvent*>(t->getNode()->getEvent(0)) : nullptr;
    }
    MScoreEvent* addMark(int32_t track, int32_t at, int32_t mode)
    {
        auto* record = new ScRehearsalData();
        record->value1 = mode;
        record->coord.y = -48.0f;
        auto* event = new MScoreEvent();
        event->setKind(Rehearsal::kEventKind);
        event->setStart(at);
        setScoreAttributes(event, record);
        record->release();
        auto* command = new MInsertCommand(event, partOf(track)->getNode());
        command->execute();
        command->release();
        return event;
    }
    void layOut()
    {
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
    }
    // The marks' texts by tick.
    std::vector<std::pair<int32_t, std::string>> marks() const
    {
        std::vector<std::pair<int32_t, std::string>> found;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* mark = dynamic_cast<Rehearsal*>(e))
                    found.emplace_back(e->time, mark->text());
        return found;
    }
    Rehearsal* markAt(int32_t tick) const
    {
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* mark = dynamic_cast<Rehearsal*>(e); mark && e->time == tick)
                    return mark;
        return nullptr;
    }
    SymbolPainter painter;
};

TEST_F(RehearsalLayout, MarksCountTheirKindBeforeThemAndAreRenumberedWhenOneGoes)
{
    std::vector<Played> quarters;
    for (int32_t t = 0; t < 4 * 1920; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters, quarters}, 4, 4);
    addMark(0, 0, 0);
    addMark(0, 1920, 1);
    addMark(0, 3840, 0);
    addMark(0, 5760, 0);
    layOut();
    using Marks = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(marks(), (Marks{{0, "A"}, {1920, "1"}, {3840, "B"}, {5760, "C"}}));

    // The mark stands at its tick, moved by its stored offset; with no staves named for
    // repeated marks it shows on the system's first staff only.
    Rehearsal* second = markAt(3840);
    ASSERT_NE(second, nullptr);
    Voice* staff = second->getStaff();
    EXPECT_EQ(int32_t(second->x), symbols::tickX(*staff, 3840));
    EXPECT_EQ(int32_t(second->y), -48 * symbols::staffSize(staff) / 16);
    ScRect rects[StaffPlacementList::kEntries];
    ASSERT_EQ(second->placementRects(rects, 1), 1);
    EXPECT_EQ(rects[0].left, int32_t(second->x));
    EXPECT_EQ(second->supports(12), 1);
    EXPECT_EQ(second->supports(2), 0);

    ScoreAction action;
    action.code = 2;
    action.score = score;
    ASSERT_NE(markAt(0)->handleAction(action), 0);
    EXPECT_EQ(frame.commandNames.back(), "Delete Event");
    layOut();
    EXPECT_EQ(marks(), (Marks{{1920, "1"}, {3840, "A"}, {5760, "B"}}));
    ASSERT_FALSE(frame.posted.empty());
    EXPECT_EQ(frame.posted.back().kind, ScMask::kFull) << "the others' letters change";

    // A number mark inserted from the palette counts after the one before it.
    RehearsalSymbol numbers(8502, 1);
    Rehearsal prototype;
    action.code = 1;
    action.staff = score->firstStaff;
    action.symbol = &numbers;
    action.staffPoint = {symbols::tickX(*score->firstStaff, 4800), -40};
    ASSERT_NE(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames.back(), "Insert Score Event");
    layOut();
    const Marks after = marks();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].second, "2");
}

} // namespace
} // namespace lumetra::test
