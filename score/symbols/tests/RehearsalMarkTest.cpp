// Rehearsal marks: their letters and numbers, the count of the marks before them in their
// part (renumbered when one goes), the staff that shows them, and inserting one.

#include "foundation/object/FClassRegistry.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/WholeScoreBuild.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/GlobalTexts.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace lumetra::test {
namespace {

// Mode 0 writes the zero-based ordinal in base 25 with A as zero, so the letters work as digits:
// 24 is Z, 25 is 1*25+0 and gives BA rather than AA, 624 is 24*25+24 and gives ZZ, and 625 needs a
// third digit, BAA. Skipping J puts K at 9. The other modes tried here, -1 included, give the
// ordinal plus one in decimal.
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
        // Returning false tells the search that nothing matched yet, so it goes on through the
        // palette and both entries are collected. The checks below also fix their order, letters
        // before numbers.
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

TEST(RehearsalPlaceholder, HoldsItsRoomAsAGeneratedElementAndIsMadeByName)
{
    // The registry hands back a base pointer, so the cast checks that the name is tied to the
    // right class. Both pointers mean one object, which is why it is released once, through
    // `made`.
    CmObject* made = FClassRegistry::getRegistry().createObject("ScMultiElPlaceholder");
    auto* placeholder = dynamic_cast<ScMultiElPlaceholder*>(made);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getKind(), 84);
    EXPECT_TRUE(placeholder->flags & El::kPurge) << "generated";
    placeholder->area = ScRect{10, -40, 90, -8};
    ScRect bounds;
    // The return value is the number of boxes written, and a placeholder has exactly one: the area
    // it was given, unchanged.
    EXPECT_EQ(placeholder->getBounds(bounds, 1), 1);
    EXPECT_EQ(bounds, (ScRect{10, -40, 90, -8}));
    struct Seen : ElVisitor {
        // Overriding only this visit method shows that accept() dispatches on the element's own
        // type. Its result comes back through accept(), so true there means this override ran.
        bool visitScMultiElPlaceholder(El*) override
        {
            ++seen;
            return true;
        }
        int seen = 0;
    } visitor;
    EXPECT_TRUE(placeholder->accept(visitor));
    EXPECT_EQ(visitor.seen, 1);
    // The clone is an object of its own with its own reference, so it needs a release besides the
    // one for the original.
    auto* copy = static_cast<ScMultiElPlaceholder*>(placeholder->clone());
    EXPECT_EQ(copy->area, placeholder->area);
    copy->release();
    made->release();
}

// Fixture for tests that need a built and laid out score. Marks go into the model first, layOut()
// then turns the model into staff elements, and marks() or markAt() read those elements. A change
// to the model shows in them only after another layOut().
class RehearsalLayout : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
    }
    void TearDown() override
    {
        // The painter is a member of this fixture, so the pointer to it is withdrawn before the
        // fixture goes away and before the base class tears down the score.
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // Takes the first event of the track as its part and gives null if either one is of another
    // type. The callers use the result without a test, so the track they name must exist and start
    // with a part.
    MMidiPartEvent* partOf(int32_t track) const
    {
        auto* t = dynamic_cast<MMidiTrackEvent*>(root->getNode()->getEvent(track));
        return t ? dynamic_cast<MMidiPartEvent*>(t->getNode()->getEvent(0)) : nullptr;
    }
    // Puts a mark into the model only; no element exists for it until layOut(). The mode goes into
    // value1 and decides between letters and numbers. The returned event belongs to the part, so
    // callers do not release it.
    MScoreEvent* addMark(int32_t track, int32_t at, int32_t mode)
    {
        auto* record = new ScRehearsalData();
        record->value1 = mode;
        record->coord.y = -48.0f;
        auto* event = new MScoreEvent();
        event->setKind(Rehearsal::kEventKind);
        event->setStart(at);
        setScoreAttributes(event, record);
        // Drops the reference from creation; the record lives on through the event it was attached
        // to.
        record->release();
        auto* command = new MInsertCommand(event, partOf(track)->getNode());
        command->execute();
        command->release();
        return event;
    }
    // Builds the elements from the model and then spaces them, in that order. The fatal checks in
    // here return from this helper only, so after a failure the calling test still runs on. Tests
    // fetch their marks after this call instead of keeping element pointers across it.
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
        // Goes staff by staff and along each staff's list, without sorting. The result is in tick
        // order as long as the marks stand on one staff, as they do in these tests.
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->next; e && !e->isListEnd(); e = e->next)
                if (auto* mark = dynamic_cast<Rehearsal*>(e))
                    found.emplace_back(e->time, mark->text());
        return found;
    }
    // Gives the first mark at the tick, searching from the top staff down, or null if there is
    // none.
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
    // Sixteen quarter notes of 480 ticks make four bars of 1920, so the marks below fall on the
    // bar lines at 0, 1920, 3840 and 5760.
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
    // Each mark counts only earlier marks of its own mode. The one at 3840 has a letter and a
    // number before it but counts just the letter, which makes it B.
    EXPECT_EQ(marks(), (Marks{{0, "A"}, {1920, "1"}, {3840, "B"}, {5760, "C"}}));

    // The mark stands at its tick, moved by its stored offset; with no staves named for
    // repeated marks it shows on the system's first staff only.
    Rehearsal* second = markAt(3840);
    ASSERT_NE(second, nullptr);
    Voice* staff = second->getStaff();
    EXPECT_EQ(int32_t(second->x), symbols::tickX(*staff, 3840));
    // The stored height is in sixteenths of the staff size, so -48 puts the mark three staff sizes
    // up; negative is upwards.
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
    // With the letter at 0 gone, the mark at 3840 has no letter before it and drops from B to A,
    // and the last from C to B. The number keeps its 1, since no number was removed.
    EXPECT_EQ(marks(), (Marks{{1920, "1"}, {3840, "A"}, {5760, "B"}}));
    ASSERT_FALSE(frame.posted.empty());
    EXPECT_EQ(frame.posted.back().kind, ScMask::kFull) << "the others' letters change";

    // A number mark inserted from the palette counts after the one before it.
    RehearsalSymbol numbers(8502, 1);
    // This mark belongs to no staff and only serves to handle the insertion. The score, staff,
    // symbol and point are all supplied by the action.
    Rehearsal prototype;
    action.code = 1;
    action.staff = score->firstStaff;
    action.symbol = &numbers;
    // Tick 4800 is the third beat of the third bar, between the marks at 3840 and 5760. The new
    // mark therefore comes third in the list, which is the entry checked below.
    action.staffPoint = {symbols::tickX(*score->firstStaff, 4800), -40};
    ASSERT_NE(prototype.handleAction(action), 0);
    EXPECT_EQ(frame.commandNames.back(), "Insert Score Event");
    layOut();
    const Marks after = marks();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].second, "2");
}

TEST_F(RehearsalLayout, AWholeMarkDragMovesItAndDropsTheStavesOffsetsAStaffDragMovesOneEntry)
{
    std::vector<Played> quarters;
    for (int32_t t = 0; t < 4 * 1920; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters}, 4, 4);
    MScoreEvent* event = addMark(0, 1920, 0);
    {
        // A staff's own offset, as an earlier per-staff drag left it.
        auto* record = static_cast<ScRehearsalData*>(getScoreAttributes(event, -1));
        // Written straight into the record without a command, so 5 and 7 are the starting values
        // that undoAll() must come back to at the end.
        record->staffList.a[0] = 5;
        record->staffList.b[0] = 7;
    }
    layOut();
    // Returns a copy, read afresh from the event on each call. A drag replaces the record, so a
    // pointer kept from before it could not be relied on, while `before` stays a true snapshot.
    const auto recordOf = [&]() { return *static_cast<const ScRehearsalData*>(getScoreAttributes(event, -1)); };
    Rehearsal* mark = markAt(1920);
    ASSERT_NE(mark, nullptr);
    Voice* staff = mark->getStaff();
    const int32_t size = symbols::staffSize(staff);
    const ScRehearsalData before = recordOf();

    // A staff's copy by one, each an undoable replace of the record: the entry's offsets only.
    ScoreAction action;
    action.score = score;
    action.staff = staff;
    action.code = 10;
    action.moveDelta = {3, -4};
    struct Entry {
        int16_t index;
        bool taken;
    } entries[] = {{-1, false}, {0, true}, {7, true}, {8, false}};
    // Entries run from 0 to 7. An index just outside, -1 or 8, is refused and must leave no
    // command behind; the names are cleared on each round so that the count belongs to one drag.
    for (const Entry& e : entries) {
        action.hitIndex = e.index;
        frame.commandNames.clear();
        EXPECT_EQ(mark->handleAction(action) != 0, e.taken) << "entry " << e.index;
        EXPECT_EQ(frame.commandNames.size(), e.taken ? 1u : 0u);
    }
    // The drag adds to what the entry held: 5+3 is 8 and 7-4 is 3. Entry 7 started at zero and so
    // ends at 3.
    EXPECT_EQ(recordOf().staffList.a[0], 8);
    EXPECT_EQ(recordOf().staffList.b[0], 3);
    EXPECT_EQ(recordOf().staffList.a[7], 3);
    EXPECT_EQ(recordOf().coord.y, before.coord.y) << "the mark itself stays";

    // The whole mark a bar on and two steps down: its tick and height move, the staves'
    // offsets go; undone, the record is the one before the drag.
    action.code = 3;
    // The sideways distance is taken between two tick positions on the laid out staff, so that the
    // drop lands exactly on tick 3840.
    action.moveDelta = {symbols::tickX(*staff, 3840) - symbols::tickX(*staff, 1920), 2 * size};
    frame.commandNames.clear();
    ASSERT_NE(mark->handleAction(action), 0);
    // One drag of the whole mark leaves two commands, so taking it back fully means undoing both.
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Move Event", "Move Event"}));
    EXPECT_EQ(int32_t(event->getStart()), 3840);
    EXPECT_EQ(recordOf().staffList.a[0], 0);
    // Entry 7 held -4 from the drag above, so a zero here shows that the reset reaches the last
    // entry too and not just the first.
    EXPECT_EQ(recordOf().staffList.b[7], 0);
    EXPECT_NE(recordOf().coord.y, before.coord.y);
    action.moveDelta = {0, 0};
    EXPECT_EQ(mark->handleAction(action), 0) << "no way, no move";
    // Clearing commandNames forgot only the names. All four commands are undone here, the two
    // entry drags as well as the two of the whole drag, so entry 0 returns to 5 and 7 rather than
    // to 8 and 3.
    frame.undoAll();
    EXPECT_EQ(int32_t(event->getStart()), 1920);
    EXPECT_EQ(recordOf().staffList.a[0], 5);
    EXPECT_EQ(recordOf().staffList.b[0], 7);
    EXPECT_EQ(recordOf().coord.y, before.coord.y);
}

// A slot holds twice the staff's index, and unused slots hold -1. With no staff chosen the first
// one is used, slot 0. There is room for eight, so of nine chosen staves the last is left out.
TEST(RepeatedStaves, TheScoresStavesFillTheSlotsAndTheOffsetsStay)
{
    struct Case {
        std::vector<int32_t> staves;
        std::vector<int16_t> slots;
    } cases[] = {
        {{}, {0, -1, -1, -1, -1, -1, -1, -1}},
        {{0, 2}, {0, 4, -1, -1, -1, -1, -1, -1}},
        {{1, 33, 127}, {2, 66, 254, -1, -1, -1, -1, -1}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 4, 6, 8, 10, 12, 14}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 2, 4, 6, 8, 10, 12, 14}},
    };
    for (const Case& c : cases) {
        Score score(nullptr, nullptr);
        // The staves are a bit set in 32-bit words: staff 33 is bit 1 of word 1, and staff 127 is
        // bit 31 of word 3.
        for (int32_t n : c.staves)
            score.repeatedStaves[n / 32] |= 1u << (n % 32);
        StaffPlacementList placement;
        // Offsets belong to the entry's position in the list and not to a staff. They must survive
        // the refill even where entry 1 ends up unused.
        placement.a[1] = 7;
        placement.b[1] = -3;
        fillStaffSlots(placement, &score);
        EXPECT_EQ(std::vector<int16_t>(placement.staff, placement.staff + 8), c.slots) << c.staves.size();
        EXPECT_EQ(placement.a[1], 7);
        EXPECT_EQ(placement.b[1], -3);
    }
}

// Each copy of a mark repeated on other staves holds its room there: a placeholder with the
// copy's box in that staff's coordinates, taken into the staff's extent, drawing nothing; a
// staff that shows no copy has none, and laying out again makes no second set.
TEST_F(RehearsalLayout, TheCopiesOfRepeatedMarksHoldTheirRoomOnTheirStaves)
{
    std::vector<Played> quarters;
    for (int32_t t = 0; t < 1920; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters, quarters, quarters}, 4, 1);
    addMark(0, 960, 0);
    auto* record = new ScGlobalTextAttrib();
    record->style.text = "Tempo";
    record->style.position.y = -40.0f;
    auto* event = new MScoreEvent();
    event->setKind(ScGlobalText::kEventKind);
    // A different tick from the mark's 960, so that the two placeholders on the third staff can be
    // told apart.
    event->setStart(480);
    setScoreAttributes(event, record);
    record->release();
    auto* command = new MInsertCommand(event, partOf(0)->getNode());
    command->execute();
    command->release();
    // Bits 0 and 2 choose the first and third staves and leave the second as the one without
    // copies.
    score->repeatedStaves[0] = 0x1 | 0x4;
    for (int32_t pass = 0; pass < 2; ++pass) {
        layOut();
        Voice* first = score->firstStaff;
        Voice* second = first->nextStaff;
        Voice* third = second ? second->nextStaff : nullptr;
        ASSERT_NE(third, nullptr);
        Rehearsal* mark = markAt(960);
        ASSERT_NE(mark, nullptr);
        ScRect copies[StaffPlacementList::kEntries];
        ASSERT_EQ(mark->placementRects(copies, 1), 2);
        // By staff: the placeholders' ticks and boxes.
        const auto placeholders = [](Voice* staff) {
            std::vector<std::pair<int32_t, ScRect>> found;
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kElScMultiElPlaceholder) {
                    ScRect box;
                    EXPECT_EQ(e->getBounds(box, 2), 1);
                    found.emplace_back(e->time, box);
                }
            return found;
        };
        ScRect markOnThird = copies[1];
        // The mark gives its boxes in its own staff's coordinates, while a placeholder uses those
        // of the staff it stands on. Were the third staff 200 lower, a top of 160 would become -40
        // there.
        markOnThird.offset(0, -int32_t(third->y - first->y));
        const auto onFirst = placeholders(first), onSecond = placeholders(second), onThird = placeholders(third);
        // The mark's own staff holds its box (a mark measures no extent of its own); the
        // text's own staff has the text itself.
        ASSERT_EQ(onFirst.size(), 1u) << pass;
        EXPECT_EQ(onFirst[0].first, 960);
        EXPECT_EQ(onFirst[0].second, copies[0]);
        EXPECT_TRUE(onSecond.empty()) << pass;
        ASSERT_EQ(onThird.size(), 2u) << pass;
        std::vector<int32_t> ticks = {onThird[0].first, onThird[1].first};
        // Sorted because only the presence of both ticks matters here, not the order of the
        // placeholders in the staff's list.
        std::sort(ticks.begin(), ticks.end());
        EXPECT_EQ(ticks, (std::vector<int32_t>{480, 960}));
        for (const auto& [tick, box] : onThird)
            if (tick == 960) {
                EXPECT_EQ(box, markOnThird);
                // Smaller values are higher up, so the extent's top must be at or above the top of
                // the copy's box.
                EXPECT_LE(third->extentTop, box.top) << "the third staff's extent takes the copy in";
            }
        // Empties what was recorded so far, so that any text found afterwards can only come from
        // the placeholders drawn below.
        painter.texts.clear();
        for (El* e = third->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElScMultiElPlaceholder) {
                ScRect box;
                e->getBounds(box, 1);
                e->draw(box);
            }
        EXPECT_TRUE(painter.texts.empty()) << "a placeholder draws nothing";
    }
}

TEST_F(RehearsalLayout, AGlobalTextShowsOnEachRepeatingStaffAndADragMovesOneCopy)
{
    std::vector<Played> quarters;
    for (int32_t t = 0; t < 1920; t += 480)
        quarters.push_back({t, 480, 67});
    build({quarters, quarters, quarters}, 4, 1);
    auto* record = new ScGlobalTextAttrib();
    record->style.text = "Tempo";
    record->style.position.y = -40.0f;
    auto* event = new MScoreEvent();
    event->setKind(ScGlobalText::kEventKind);
    event->setStart(960);
    setScoreAttributes(event, record);
    record->release();
    auto* command = new MInsertCommand(event, partOf(0)->getNode());
    command->execute();
    command->release();
    score->repeatedStaves[0] = 0x1 | 0x4;
    layOut();
    ScGlobalText* text = nullptr;
    for (El* e = score->firstStaff->next; e && !e->isListEnd(); e = e->next)
        if (auto* t = dynamic_cast<ScGlobalText*>(e))
            text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isKindOf(kElScTextEl));
    Voice* first = score->firstStaff;
    Voice* third = first->nextStaff ? first->nextStaff->nextStaff : nullptr;
    ASSERT_NE(third, nullptr);
    ScPoint offsets[StaffPlacementList::kEntries];
    // The offsets are measured from the text's own place, one for each repeating staff. The first
    // staff's copy lies on the text itself, and the other is the distance between the two staves
    // away.
    ASSERT_EQ(text->copyOffsets(offsets), 2);
    EXPECT_EQ(offsets[0], (ScPoint{0, 0}));
    EXPECT_EQ(offsets[1], (ScPoint{0, int32_t(third->y - first->y)}));
    painter.texts.clear();
    ScRect bounds;
    // Unlike a placeholder, the text reports one box for each copy, and a single draw() paints
    // them all.
    ASSERT_EQ(text->getBounds(bounds, 1), 2);
    text->draw(bounds);
    ASSERT_EQ(painter.texts.size(), 2u);
    EXPECT_EQ(std::get<0>(painter.texts[1]), "Tempo");

    // The second copy dragged: only its entry moves, as one undoable step.
    ScoreAction action;
    action.code = 10;
    action.score = score;
    // The index counts copies, not staves: 1 is the second copy, which stands on the third staff.
    // Its drag of 12 and 8 is added on top of the distance between the staves.
    action.hitIndex = 1;
    action.moveDelta = {12, 8};
    EXPECT_NE(text->handleAction(action), 0);
    EXPECT_EQ(frame.commandNames.back(), "Move Event");
    ASSERT_EQ(text->copyOffsets(offsets), 2);
    EXPECT_EQ(offsets[0], (ScPoint{0, 0}));
    EXPECT_EQ(offsets[1], (ScPoint{12, int32_t(third->y - first->y) + 8}));
    frame.undoAll();
    ASSERT_EQ(text->copyOffsets(offsets), 2);
    EXPECT_EQ(offsets[1], (ScPoint{0, int32_t(third->y - first->y)})) << "undo restores the shared record";

    // A copy is a global text again, with the source's entries.
    action.code = 4;
    action.staff = first;
    // The distance is worked out from the text's present x, so that the copy is dropped at tick
    // 1440 whatever the spacing.
    action.moveDelta = {symbols::tickX(*first, 1440) - int32_t(text->x), 0};
    ASSERT_NE(text->handleAction(action), 0);
    MScoreEvent* copy = nullptr;
    // The new event is not handed back, so it is looked for in the part: a score event other than
    // the original.
    for (int32_t i = 0; i < partOf(0)->getNode()->getEventCount(); ++i)
        if (auto* e = dynamic_cast<MScoreEvent*>(partOf(0)->getNode()->getEvent(i)); e && e != event)
            copy = e;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getKind(), ScGlobalText::kEventKind);
    // The cast checks that the copy carries a global text's record and not merely the right event
    // kind.
    const auto* copied = dynamic_cast<const ScGlobalTextAttrib*>(getScoreAttributes(copy, -1));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->style.text.text(), "Tempo");

    // Only the second staff repeats it now: entry 0's offsets apply there.
    score->repeatedStaves[0] = 0x2;
    // No layout is needed in between, as the offsets are worked out from the score's staves on
    // each call. Entry 0 now stands for the second staff, and its own offset is still zero, which
    // leaves just the distance to that staff.
    ASSERT_EQ(text->copyOffsets(offsets), 1);
    EXPECT_EQ(offsets[0], (ScPoint{0, int32_t(first->nextStaff->y - first->y)}));
}

TEST(GlobalTextSymbols, ThePaletteOffersOne)
{
    int32_t found = 0;
    ScSymbolPalette::instance().findSymbol([&found](const ScSymbol& s) {
        if (dynamic_cast<const GlobalTextSymbol*>(&s)) {
            ++found;
            EXPECT_EQ(s.id, 40);
            EXPECT_EQ(s.glyph, 8521);
            EXPECT_EQ(s.group, 6);
            EXPECT_EQ(s.placementCode, 0);
            EXPECT_STREQ(s.getElementClass(), "ScGlobalText");
            EXPECT_EQ(s.getEventKind(), 40);
        }
        // False keeps the search going past a match, so a second entry of this type would be
        // counted and fail the check below.
        return false;
    });
    EXPECT_EQ(found, 1);
}

} // namespace
} // namespace lumetra::test
