// The layout tool's spacers, the display quantize's label, hidden-voice placeholders and
// project markers in the score.

#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScMarkRecords.h"
#include "score/elements/Clef.h"
#include "score/elements/Note.h"
#include "score/elements/Quantize.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/Voice.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/LayoutValues.h"
#include "score/symbols/MarkerEvent.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace lumetra::test {
namespace {

class LayoutTool : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
        std::vector<Played> quarters;
        for (int32_t t = 0; t < 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters, quarters}, 4, 1);
        staff = score->firstStaff;
        lower = staff->nextStaff;
        note = noteAt(*staff, kAt);
        ASSERT_NE(note, nullptr);
        chord = static_cast<Chord*>(note->prev);
        ASSERT_TRUE(chord->isKindOf(kElChord));
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    static Note* noteAt(Voice& s, int32_t at)
    {
        for (El* e = s.next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElNote) && e->time == at)
                return static_cast<Note*>(e);
        return nullptr;
    }
    static std::vector<Spacer*> spacersOf(Voice& s)
    {
        std::vector<Spacer*> found;
        for (El* e = s.next; e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElSpacer) && !(e->flags & El::kDeleted))
                found.push_back(static_cast<Spacer*>(e));
        return found;
    }
    // The record the spacer's event holds: x, y, target kind.
    static std::tuple<int16_t, int16_t, int16_t> recordOf(const Spacer& spacer)
    {
        const auto* record = dynamic_cast<const ScSpacerData*>(spacer.eventRef->getScoreData(-1));
        EXPECT_NE(record, nullptr);
        return record ? std::tuple{record->values[0], record->values[1], record->values[2]} : std::tuple<int16_t, int16_t, int16_t>{};
    }
    void endDrag()
    {
        SpacerResetVisitor reset(score);
        traverse(*score, reset);
    }

    static constexpr int32_t kAt = 480;
    SymbolPainter painter;
    Voice* staff = nullptr;
    Voice* lower = nullptr;
    Note* note = nullptr;
    Chord* chord = nullptr;
};

// A note dragged with the layout tool moves its chord by a spacer at the chord's tick: the
// first step of a drag makes the spacer's event, every further step of the same drag finds it
// moved already, and the next drag adds to its offset ("Edit Spacer").
TEST_F(LayoutTool, ANoteDraggedMovesItsChordThroughOneSpacer)
{
    const float x0 = chord->x;
    ScPoint offset;
    ASSERT_TRUE(moveWithSpacer(*note, 30, 0, offset));
    EXPECT_EQ(offset, (ScPoint{30, 0}));
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Insert Score Event"});
    EXPECT_FLOAT_EQ(chord->x, x0 + 30.0f) << "the chord moves at once";
    std::vector<Spacer*> spacers = spacersOf(*staff);
    ASSERT_EQ(spacers.size(), 1u);
    Spacer& spacer = *spacers[0];
    EXPECT_EQ(spacer.time, kAt);
    EXPECT_EQ(spacer.value, Spacer::kMovesChord);
    EXPECT_NE(spacer.flags & Spacer::kLaidOut, 0u);
    EXPECT_EQ(recordOf(spacer), (std::tuple<int16_t, int16_t, int16_t>{30, 0, 3}));
    const auto* record = dynamic_cast<const ScSpacerData*>(spacer.eventRef->getScoreData(-1));
    EXPECT_EQ(record->getShared(), nullptr) << "a chord is found by its kind";
    const auto* event = dynamic_cast<const MScoreEvent*>(spacer.eventRef->getEvent());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getKind(), MScoreEvent::kLayout);

    // The same drag again (another note of the chord): the spacer answers as it is.
    ASSERT_TRUE(moveWithSpacer(*note, 30, 0, offset));
    EXPECT_EQ(offset, (ScPoint{30, 0}));
    EXPECT_EQ(frame.commandNames.size(), 1u);
    EXPECT_FLOAT_EQ(chord->x, x0 + 30.0f);

    // The next drag: the offset grows by the way it went.
    endDrag();
    ASSERT_TRUE(moveWithSpacer(*note, -10, 5, offset));
    EXPECT_EQ(offset, (ScPoint{20, 5}));
    EXPECT_EQ(frame.commandNames.back(), "Edit Spacer");
    EXPECT_EQ(spacersOf(*staff).size(), 1u);
    EXPECT_EQ(recordOf(*spacersOf(*staff)[0]), (std::tuple<int16_t, int16_t, int16_t>{20, 5, 3}));
    EXPECT_FLOAT_EQ(chord->x, x0 + 20.0f);
}

// On the page the spacing leaves the chord where it stands, then the spacer moves it; off the
// page the offset shows nowhere.
TEST_F(LayoutTool, TheSpacersOffsetAppliesInPageModeOnly)
{
    ScPoint offset;
    ASSERT_TRUE(moveWithSpacer(*note, 24, 0, offset));
    const float spaced = chord->x - 24.0f;
    for (bool page : {false, true}) {
        chord->x = spaced;
        frame.viewFlags = page ? ScoreFrameState::kPageMode : 0u;
        layoutSpacers(*score);
        EXPECT_FLOAT_EQ(chord->x, page ? spaced + 24.0f : spaced) << page;
    }
    // A spacer read back from its event takes its record.
    Spacer read;
    read.eventRef = new ScEventRef(*spacersOf(*staff)[0]->eventRef);
    read.attach(staff);
    EXPECT_EQ(read.value, Spacer::kMovesChord);
    EXPECT_FLOAT_EQ(read.coord.x, 24.0f);
    EXPECT_FLOAT_EQ(read.coord.y, 0.0f);
}

// An element other than a note is its own target: its spacer names its kind and event, the
// layout writes the offset into its symbol record, a drag writes it to the point asked for,
// and deleting the spacer puts the element back.
TEST_F(LayoutTool, AnElementsOwnSpacerHoldsItsOffsetUntilDeleted)
{
    Clef* clef = nullptr;
    for (El* e = staff->next; e && !clef; e = e->next)
        if (e->isKind(kElClef))
            clef = static_cast<Clef*>(e);
    ASSERT_NE(clef, nullptr);
    ScoreAction action;
    action.score = score;
    action.moveDelta = {12, -6};
    ScoreCoord out;
    frame.posted.clear();
    ASSERT_TRUE(dragWithSpacer(*clef, &out, action));
    EXPECT_FLOAT_EQ(out.x, 12.0f);
    EXPECT_FLOAT_EQ(out.y, -6.0f);
    ASSERT_EQ(frame.posted.size(), 3u) << "the new spacer's, then the element's before and after";
    EXPECT_EQ(frame.posted[1].kind, ScMask::kMoved);
    EXPECT_EQ(frame.posted[1].element.get(), clef);
    std::vector<Spacer*> spacers = spacersOf(*staff);
    ASSERT_EQ(spacers.size(), 1u);
    Spacer& spacer = *spacers[0];
    EXPECT_EQ(spacer.value, kElClef);
    EXPECT_EQ(spacer.findTarget(), clef);

    frame.viewFlags = ScoreFrameState::kPageMode;
    clef->symbolRecord = ScoreCoord{};
    layoutSpacers(*score);
    EXPECT_FLOAT_EQ(clef->symbolRecord.x, 12.0f);
    EXPECT_FLOAT_EQ(clef->symbolRecord.y, -6.0f);

    // Codes 0, 2, 3, 4 and 13; 9 answers the spacer and changes nothing.
    for (int16_t code = 0; code <= 14; ++code)
        EXPECT_EQ(spacer.supports(code) != 0, code == 0 || code == 2 || code == 3 || code == 4 || code == 13) << code;
    action.code = 9;
    frame.commandNames.clear();
    EXPECT_EQ(spacer.handleAction(action), reinterpret_cast<intptr_t>(&spacer));
    EXPECT_TRUE(frame.commandNames.empty());
    action.code = 2;
    EXPECT_EQ(spacer.handleAction(action), reinterpret_cast<intptr_t>(&spacer));
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Delete Event"});
    EXPECT_FLOAT_EQ(clef->symbolRecord.x, 0.0f) << "the clef goes back";
    EXPECT_FLOAT_EQ(clef->symbolRecord.y, 0.0f);
}

// A spacer whose target is not there moves nothing.
TEST_F(LayoutTool, ASpacerWithoutItsTargetDoesNothing)
{
    frame.viewFlags = ScoreFrameState::kPageMode;
    Spacer lone;
    lone.value = kElGraceChord;
    lone.insertInStaff(staff, kAt);
    const float x = chord->x;
    EXPECT_EQ(lone.findTarget(), nullptr);
    EXPECT_FALSE(lone.layoutTarget());
    EXPECT_FLOAT_EQ(chord->x, x);
    lone.unlink();
}

// A triplet grid is a multiple of 10 ticks that no straight or dotted value is.
TEST(QuantizeGrids, TripletGridsAndTheirNames)
{
    const std::pair<int32_t, bool> triplets[] = {{9, false},    {10, true},   {11, false},  {20, true},
                                                 {30, false},   {40, true},   {80, true},   {120, false},
                                                 {160, true},   {240, false}, {320, true},  {480, false},
                                                 {640, true},   {1280, true}, {1920, false}, {0, false}};
    for (const auto& [ticks, triplet] : triplets)
        EXPECT_EQ(isTripletGrid(ticks), triplet) << ticks;
    const std::pair<int32_t, const char*> names[] = {{1920, "1"},  {960, "2"},   {480, "4"}, {240, "8"},
                                                     {120, "16"},  {15, "128"},  {160, "8T"}, {80, "16T"},
                                                     {320, "4T"},  {720, "4."},  {180, "16."}, {100, "100"}};
    for (const auto& [ticks, name] : names)
        EXPECT_EQ(quantizeGridName(ticks), name) << ticks;
}

// A quantize change with its event labels "Q" and its notes grid under bit 0 of the filter
// mask; a staff start's quantize never shows.
TEST_F(LayoutTool, AStoredQuantizeChangeShowsItsGrid)
{
    Quantize* start = nullptr;
    for (El* e = staff->next; e && !start; e = e->next)
        if (e->isKind(kElQuantize))
            start = static_cast<Quantize*>(e);
    ASSERT_NE(start, nullptr);
    frame.status = int16_t(0xFFFF);
    ScRect r;
    EXPECT_EQ(start->getFilterBit(), -1);
    EXPECT_EQ(start->getBounds(r, 1), 0);

    MContext* part = staffPartAt(*staff, kAt, true);
    ASSERT_NE(part, nullptr);
    auto* event = new MScoreEvent();
    event->setStart(kAt);
    part->getNode()->addEvent(event);
    Quantize change;
    change.eventRef = new ScEventRef(event, part);
    change.noteValue = 160;
    change.insertInStaff(staff, kAt);
    EXPECT_EQ(change.getName(), "Q8T");
    for (const auto& [mask, shown] : {std::pair{int16_t(0), false}, std::pair{int16_t(1 << 1), false},
                                      std::pair{int16_t(1 << 0), true}}) {
        frame.status = mask;
        painter.texts.clear();
        EXPECT_EQ(change.getBounds(r, 1) != 0, shown) << mask;
        change.draw(r);
        EXPECT_EQ(painter.texts.size(), shown ? 1u : 0u) << mask;
    }
    const int32_t s = symbols::staffSize(staff);
    EXPECT_EQ(painter.texts.at(0), (std::tuple<std::string, int32_t, int32_t>{"Q8T", symbols::tickX(*staff, kAt), 14 * s}));
    change.unlink();
}

// A hidden line's placeholder names the line; on a staff below the hidden one its label
// stands 12 S over the staff, otherwise in the flags' rows.
TEST_F(LayoutTool, AHiddenVoiceLabelsTheLineItStandsFor)
{
    frame.status = int16_t(1 << 3);
    HiddenVoice placeholder;
    placeholder.hiddenName = "Staff";
    placeholder.insertInStaff(lower, lower->time);
    EXPECT_EQ(placeholder.getName(), "Hide; Staff");
    const int32_t s = symbols::staffSize(lower);
    struct Case {
        int16_t own, hidden;
        int32_t y;
    };
    for (const Case& c : {Case{1, 0, -12 * s}, Case{1, 1, 14 * s}, Case{0, 1, 14 * s}}) {
        lower->verticalSlot = c.own;
        placeholder.hiddenSlot = c.hidden;
        painter.texts.clear();
        ScRect r;
        ASSERT_EQ(placeholder.getBounds(r, 1), 1);
        placeholder.draw(r);
        ASSERT_EQ(painter.texts.size(), 1u);
        EXPECT_EQ(std::get<2>(painter.texts[0]), c.y) << c.own << " " << c.hidden;
    }
    lower->verticalSlot = 1;
    frame.status = int16_t(1 << 2);
    ScRect r;
    EXPECT_EQ(placeholder.getBounds(r, 1), 0) << "only under bit 3";
    ScoreAction action;
    action.score = score;
    action.code = 2;
    EXPECT_EQ(placeholder.handleAction(action), 0) << "the layout's, not deleted by hand";
    placeholder.unlink();
}

// A marker shows its name in text style 8 at its tick, 16 units over the staff and moved by
// its own offsets, only under bit 12; a double-click types a new name: "Rename Marker".
TEST_F(LayoutTool, AMarkerShowsItsNameAndIsRenamedInPlace)
{
    auto* project = new MMarkerEvent();
    project->setName("Verse");
    auto* marker = new MarkerEvent(project);
    project->release();
    marker->flags |= El::kPurge;
    marker->insertInStaff(staff, kAt);
    EXPECT_TRUE(marker->isKindOf(kElMarkerEvent));
    EXPECT_TRUE(marker->isKindOf(kElSysName));
    EXPECT_TRUE(marker->isKindOf(kElScGrafic));
    EXPECT_EQ(marker->getName(), "Verse");
    ScRect r;
    frame.status = int16_t(0x0FFF);
    EXPECT_EQ(marker->getBounds(r, 1), 0) << "without bit 12";
    marker->draw(r);
    EXPECT_TRUE(painter.texts.empty());
    frame.status = int16_t(1 << 12);
    marker->coord.x = 5.0f;
    marker->coord.y = -3.0f;
    const int32_t x = symbols::tickX(*staff, kAt) + 5;
    const int32_t y = -16 * int32_t(scoreUnit()) * score->sizePercent / 100 - 3;
    ASSERT_EQ(marker->getBounds(r, 1), 2);
    EXPECT_EQ(r, (ScRect{x, y - 20, x + 50, y + 5}));
    marker->draw(r);
    EXPECT_EQ(painter.texts, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"Verse", x, y}}));

    ScoreAction action;
    action.score = score;
    action.code = 9;
    EXPECT_EQ(marker->handleAction(action), 0) << "no editor to open";
    frame.takesTextEntries = true;
    EXPECT_EQ(marker->handleAction(action), reinterpret_cast<intptr_t>(marker));
    ASSERT_EQ(frame.textEntries.size(), 1u);
    TextEntryRequest& entry = *frame.textEntries[0];
    EXPECT_STREQ(entry.style.text.text(), "Verse");
    entry.style.text = CmStr("Chorus");
    entry.textChanged(*score, false);
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Rename Marker"});
    EXPECT_EQ(marker->getName(), "Chorus");
    frame.undoAll();
    EXPECT_EQ(marker->getName(), "Verse") << "undone";
    // Copies share the marker; nothing is carried to the next line.
    CmObject* copy = marker->clone();
    EXPECT_EQ(static_cast<MarkerEvent*>(copy)->marker(), marker->marker());
    copy->release();
    marker->unlinkAndDelete();
}

} // namespace
} // namespace lumetra::test
