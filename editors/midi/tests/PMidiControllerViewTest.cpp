/*
 * Checks a controller lane placed under a note display: how it maps rows to values, shapes and
 * draws events, decides which events it takes, converts or creates, and shares its selection. The
 * fixture gives the lane the part that the display also uses, and most tests first set the lane's
 * kind, since filter, value range and event shape all follow from it. Drawing goes to a recording
 * device, whose list of calls is then compared as text. Velocity lanes share the display's
 * selection while other kinds keep their own, and several tests turn on that difference. The hook
 * that opens a sysex event is static, so the test that sets it must also clear it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editors/midi/PMidiEditTools.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MEventClassFilter.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GManipulator.h"
#include "model/MRoot.h"
#include "model/MAccessor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The height of 104 underlies the numbers in the tests: the value band runs from row 2 to row 102,
// which makes 100 steps.
class ControllerLaneTest : public MidiViewerTest {
protected:
    void SetUp() override
    {
        MidiViewerTest::SetUp();
        lane = new PMidiControllerView(view);
        lane->setFrame(URect(0, 0, 400, 104), false);
        lane->addContext(partContext);
    }
    void TearDown() override
    {
        // The lane joined the base fixture's view when it was built, so it drops its contexts and
        // goes before that view is torn down.
        lane->removeAllContexts();
        lane->release();
        MidiViewerTest::TearDown();
    }
    // The expectation inside does not stop the test. If the lane gives no rectangle, the caller
    // gets r as it was and its own checks follow.
    URect rectOf(MEvent* event)
    {
        URect r;
        EXPECT_TRUE(lane->getEventRect(event, partContext, r));
        return r;
    }
    PMidiControllerView* lane = nullptr;
};

TEST_F(ControllerLaneTest, ALaneJoinsItsOwnerAndLeavesItWhenDestroyed)
{
    EXPECT_EQ(view->getLanes(), (std::vector<PMidiControllerView*>{lane}));
    auto* second = new PMidiControllerView(view);
    EXPECT_EQ(view->getLanes().size(), 2u);
    // The display lists plain lane pointers, so a lane has to take itself out when it is destroyed
    // or a dead one would stay in the list.
    second->release();
    EXPECT_EQ(view->getLanes(), (std::vector<PMidiControllerView*>{lane}));
    EXPECT_EQ(lane->getLaneKind(), PMidiControllerView::kVelocity);
    ASSERT_NE(lane->getEventFilter(), nullptr);
    EXPECT_EQ(lane->getEventFilter()->getClassName(), "MMidiNote");
}

// A value is the steps left below the row times the maximum over 100, cut to a whole number: row 3
// leaves 99, and 99 * 127 / 100 = 125.7 reads as 125. Rows outside the band count as its nearest
// end, so row 1 gives 127 and row 103 gives 0.
TEST_F(ControllerLaneTest, ValuesAndRowsOfTheBandBetweenTwoAndHeightLessTwo)
{
    struct Case {
        int32_t kind, number, y, value;
    } cases[] = {
        {PMidiControllerView::kVelocity, 0, 2, 127},
        {PMidiControllerView::kVelocity, 0, 1, 127},
        {PMidiControllerView::kVelocity, 0, 3, 125},
        {PMidiControllerView::kVelocity, 0, 102, 0},
        {PMidiControllerView::kVelocity, 0, 101, 1},
        {PMidiControllerView::kVelocity, 0, 103, 0},
        {PMidiControllerView::kVelocity, 0, 52, 63},
        {PMidiControllerView::kPitchBend, 0, 2, 16383},
        {PMidiControllerView::kPitchBend, 0, 102, 0},
        {PMidiControllerView::kPitchBend, 0, 52, 8191},
        {PMidiControllerView::kController, 64, 51, 127},
        {PMidiControllerView::kController, 64, 52, 0},
        {PMidiControllerView::kController, 64, 53, 0},
        {PMidiControllerView::kController, 7, 52, 63},
    };
    for (const Case& c : cases) {
        // Controller 64 acts as a switch. Row 51 would be 51 * 127 / 100 = 64, which becomes 127,
        // while row 52 would be 63 and becomes 0.
        lane->setLaneKind(c.kind, c.number);
        EXPECT_EQ(lane->valueAtY(c.y), c.value) << c.kind << "/" << c.number << " y " << c.y;
    }
    // The way back from value to row is cut down too: 102 - 64 * 100 / 127 = 51.6 gives row 51.
    // The switch uses only the two ends, 63 at row 102 and 64 at row 2.
    struct Row {
        int32_t kind, number, value, y;
    } rows[] = {
        {PMidiControllerView::kVelocity, 0, 127, 2}, {PMidiControllerView::kVelocity, 0, 0, 102},
        {PMidiControllerView::kVelocity, 0, 64, 51}, {PMidiControllerView::kPitchBend, 0, 16383, 2},
        {PMidiControllerView::kPitchBend, 0, 8191, 52}, {PMidiControllerView::kPitchBend, 0, 8192, 51},
        {PMidiControllerView::kController, 64, 63, 102}, {PMidiControllerView::kController, 64, 64, 2},
    };
    for (const Row& r : rows) {
        lane->setLaneKind(r.kind, r.number);
        EXPECT_EQ(lane->yOfValue(r.value), r.y) << r.kind << "/" << r.number << " value " << r.value;
    }
}

// The band ends at the height less 2, so heights 3 and 4 leave no steps at all and a division by
// the band's height must be avoided. Height 5 has a single step: rows up to 2 read 127 and row 4
// reads 0.
TEST_F(ControllerLaneTest, ALaneWithoutABandReadsZero)
{
    for (int32_t h : {3, 4, 5}) {
        lane->setFrame(URect(0, 0, 400, h), false);
        for (int32_t y : {0, 2, 4})
            EXPECT_EQ(lane->valueAtY(y), h > 4 && y <= 2 ? 127 : (h > 4 ? 0 : 0)) << h << " " << y;
    }
}

// There is no single middle value in an even range, so both middle values read as 0. Those above
// are counted from the upper one (16383 - 8192 = 8191) and those below from the lower one (0 -
// 8191 = -8191).
TEST_F(ControllerLaneTest, CentredLanesDrawFromTheCentreAndReadRelativeToIt)
{
    lane->setLaneKind(PMidiControllerView::kPitchBend, 0);
    EXPECT_TRUE(lane->isCentred());
    // The event takes the low seven bits first and then the high seven: 8191 is 63 * 128 + 127, so
    // this passes 127 and 63.
    auto* down = place(new MMidiPitchBend(8191 & 0x7F, 8191 >> 7), 1.0);
    auto* up = place(new MMidiPitchBend(0, 64), 2.0);
    ASSERT_EQ(up->getValue(), 8192);
    const URect below = rectOf(down), above = rectOf(up);
    // The two middle values lie on rows 52 and 51, yet both give the same rectangle from 51 to 53,
    // so a bend at rest still shows as a thin bar.
    EXPECT_EQ(below.top, 51);
    EXPECT_EQ(below.bottom, 53);
    EXPECT_EQ(above.top, 51);
    EXPECT_EQ(above.bottom, 53);
    EXPECT_EQ(lane->displayValue(8191), 0);
    EXPECT_EQ(lane->displayValue(8192), 0);
    EXPECT_EQ(lane->displayValue(16383), 8191);
    EXPECT_EQ(lane->displayValue(0), -8191);
    auto* high = place(new MMidiPitchBend(127, 127), 3.0);
    const URect top = rectOf(high);
    EXPECT_EQ(top.top, 2);
    EXPECT_EQ(top.bottom, 53) << "up to the centre, one more";
    auto* low = place(new MMidiPitchBend(0, 0), 4.0);
    const URect bottom = rectOf(low);
    EXPECT_EQ(bottom.top, 51);
    // Value 0 lies on row 102, and the bottom edge is one past it.
    EXPECT_EQ(bottom.bottom, 103);
    // The same rule in a seven-bit range: 63 and 64 both read 0 and 127 reads 63. Controller 10 is
    // centred and 11 is not, so this depends on the number and not just on the kind.
    lane->setLaneKind(PMidiControllerView::kController, 10);
    EXPECT_TRUE(lane->isCentred());
    EXPECT_EQ(lane->displayValue(63), 0);
    EXPECT_EQ(lane->displayValue(64), 0);
    EXPECT_EQ(lane->displayValue(127), 63);
    lane->setLaneKind(PMidiControllerView::kController, 11);
    EXPECT_FALSE(lane->isCentred());
    EXPECT_EQ(lane->displayValue(63), 63);
}

TEST_F(ControllerLaneTest, BarsRunToTheNextEventOfTheirKindOrPastTheVisibleRight)
{
    lane->setLaneKind(PMidiControllerView::kController, 7);
    auto* first = place(new MMidiController(7, 127), 1.0);
    place(new MMidiController(1, 10), 2.0); // another controller does not end the step
    auto* second = place(new MMidiController(7, 0), 3.0);
    int32_t x1 = 0, x3 = 0;
    // Edges are taken from the display's own time scale, so the expected rectangles hold whatever
    // its zoom is.
    scale->timeToPixel(TTime(gSecondsDomain, 1.0), x1);
    scale->timeToPixel(TTime(gSecondsDomain, 3.0), x3);
    URect r = rectOf(first);
    // A controller value holds until the next one, so the bar is as wide as the time between the
    // two events. Its bottom is 105, one past the lane's height of 104.
    EXPECT_EQ(r, URect(x1, 2, x3, 105));
    r = rectOf(second);
    EXPECT_EQ(r.left, x3);
    // The last event has no successor, so its bar runs 5 pixels past the lane's width of 400.
    EXPECT_EQ(r.right, 400 + 5);
    EXPECT_EQ(r.top, 102);
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    MMidiNote* played = note(1.0, 1.0, 60, 64);
    // A velocity bar is 4 pixels wide whatever the note's length. Only its top depends on the
    // velocity: 64 lies on row 51.
    EXPECT_EQ(rectOf(played), URect(x1, 51, x1 + 4, 105));
    lane->setLaneKind(PMidiControllerView::kSysex, 0);
    const uint8_t bytes[] = {0xF0, 0x43, 0xF7};
    auto* sysex = place(new MMidiSysex(bytes, 3), 1.0);
    // A sysex event has no value to show, so its flag is 20 pixels wide and spans the full height
    // from row 0.
    EXPECT_EQ(rectOf(sysex), URect(x1, 0, x1 + 20, 105));
}

// Counts the bytes a sysex flag writes.
int32_t bytesWritten(const RecordingDevice& device, std::string* first = nullptr)
{
    int32_t count = 0;
    for (const std::string& call : device.calls)
        if (call.rfind("drawText ", 0) == 0) {
            if (first && count == 0)
                *first = call;
            ++count;
        }
    return count;
}

// The counts follow from the rows: byte n stands at size + 3 + n * (size + 2) and is written only
// while that is less than half the flag's height. With a size of 10 and a height of 28, half is
// 14, so byte 0 at 13 fits and byte 1 at 25 does not.
TEST_F(ControllerLaneTest, ASysexFlagListsAtMostTwentyBytesAndStopsAtTheDataAndTheFlag)
{
    lane->setLaneKind(PMidiControllerView::kSysex, 0);
    std::vector<uint8_t> bytes(30, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    auto* big = place(new MMidiSysex(bytes.data(), 30), 1.0);
    const uint8_t shortBytes[] = {0xF0, 0x7E, 0xF7};
    auto* small = place(new MMidiSysex(shortBytes, 3), 2.0);
    const int32_t size = UScheme::getCurrentScheme()->getFont(2).size;
    struct Case {
        MMidiEvent* event;
        int32_t height;
        int32_t written;
    } cases[] = {
        {big, 2 * (size + 3 + 20 * (size + 2)), 20},
        {small, 2 * (size + 3 + 20 * (size + 2)), 3},
        {big, 2 * (size + 3) + 2, 1},
        {big, 2 * (size + 3), 0},
        {big, 2 * (size + 3 + (size + 2)) + 2, 2},
    };
    for (const Case& c : cases) {
        // An event's rectangle ends one past the lane's height, so the lane is made one lower to
        // get a flag of exactly the wanted height. The assertion below guards this.
        lane->setFrame(URect(0, 0, 400, c.height - 1), false);
        URect r = rectOf(c.event);
        ASSERT_EQ(r.getHeight(), c.height);
        RecordingDevice device;
        std::string first;
        lane->drawEvent(c.event, partContext, device, r, r, r);
        EXPECT_EQ(bytesWritten(device, &first), c.written) << c.height;
        if (c.written) {
            // Bytes are written as two hex digits, 5 pixels in from the flag's left edge.
            EXPECT_EQ(first, "drawText F0 " + std::to_string(r.left + 5) + "," + std::to_string(size + 3));
        }
    }
}

TEST_F(ControllerLaneTest, NarrowBarsAreFramedOnlyInVelocityLanes)
{
    struct Case {
        int32_t kind;
        int32_t width;
        bool framed;
    } cases[] = {{PMidiControllerView::kController, 3, false}, {PMidiControllerView::kController, 4, true},
                 {PMidiControllerView::kController, 2, false}, {PMidiControllerView::kVelocity, 3, true},
                 {PMidiControllerView::kVelocity, 4, true}};
    // One controller event serves all the cases, even in velocity lanes: drawEvent goes by the
    // lane's kind and the given rectangle and does not check the event against the lane.
    auto* event = place(new MMidiController(7, 10), 1.0);
    for (const Case& c : cases) {
        lane->setLaneKind(c.kind, 7);
        RecordingDevice device;
        const URect r(10, 20, 10 + c.width, 50);
        lane->drawEvent(event, partContext, device, r, r, r);
        // The whole call is compared, so the frame must match the bar exactly, for example
        // "frameRect 10,20,14,50" at width 4, and must be drawn just once.
        const bool framed = std::count(device.calls.begin(), device.calls.end(), "frameRect 10,20," +
                                                                                     std::to_string(10 + c.width) +
                                                                                     ",50") == 1;
        EXPECT_EQ(framed, c.framed) << c.kind << " " << c.width;
    }
}

TEST_F(ControllerLaneTest, LanesAcceptTheirOwnKindOfEvents)
{
    // The events are on the stack, which works because acceptsObject only answers and does not
    // keep them.
    MMidiNote n(60, 1);
    MMidiController cc(7, 1);
    MMidiSysex sysex;
    struct Case {
        int32_t kind;
        MMidiEvent* event;
        bool accepted;
    } cases[] = {
        {PMidiControllerView::kVelocity, &n, true},     {PMidiControllerView::kVelocity, &cc, false},
        {PMidiControllerView::kSysex, &sysex, true},    {PMidiControllerView::kSysex, &cc, false},
        {PMidiControllerView::kController, &cc, true},  {PMidiControllerView::kController, &n, true},
        {PMidiControllerView::kController, &sysex, false}, {PMidiControllerView::kPitchBend, &cc, true},
    };
    for (const Case& c : cases) {
        lane->setLaneKind(c.kind, 7);
        EXPECT_EQ(lane->acceptsObject(nullptr, c.event), c.accepted) << c.kind << " " << c.event->getClassName();
    }
}

// convertTransfer leaves the source events alone and puts new ones in target. Start, channel and
// value carry over, and only the controller number is replaced by the lane's.
TEST_F(ControllerLaneTest, PastedModulationBecomesVolumeInAVolumeLane)
{
    CmLinkedList source, target;
    auto* modulation = new MMidiController(1, 99);
    modulation->setStart(2.5);
    modulation->setChannel(5);
    auto* note = new MMidiNote(60, 42);
    note->setStart(3.0);
    source.add(modulation);
    source.add(note);
    lane->setLaneKind(PMidiControllerView::kController, 7);
    ASSERT_EQ(lane->convertTransfer(source, target), PMidiControllerView::Transfer::kConverted);
    ASSERT_EQ(target.getCount(), 2);
    auto* made = dynamic_cast<MMidiController*>(target.at(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getData1(), 7);
    EXPECT_EQ(made->getValue(), 99);
    EXPECT_EQ(made->getStart(), 2.5);
    EXPECT_EQ(made->getChannel(), 5);
    EXPECT_EQ(dynamic_cast<MMidiController*>(target.at(1))->getValue(), 42) << "a note gives its velocity";
    // The new events belong to the caller, so each is released before the list is emptied. The
    // emptying alone is not relied on to do it.
    for (int32_t i = 0; i < target.getCount(); ++i)
        target.at(i)->release();
    target.removeAll();

    struct Case {
        int32_t kind, number;
        PMidiControllerView::Transfer answer;
    } cases[] = {
        {PMidiControllerView::kVelocity, 0, PMidiControllerView::Transfer::kDefault},
        {PMidiControllerView::kSysex, 0, PMidiControllerView::Transfer::kDefault},
        {PMidiControllerView::kController, 1, PMidiControllerView::Transfer::kDefault},
        {PMidiControllerView::kPitchBend, 0, PMidiControllerView::Transfer::kConverted},
        {PMidiControllerView::kProgramChange, 0, PMidiControllerView::Transfer::kConverted},
    };
    for (const Case& c : cases) {
        lane->setLaneKind(c.kind, c.number);
        EXPECT_EQ(lane->convertTransfer(source, target), c.answer) << c.kind;
        if (c.kind == PMidiControllerView::kPitchBend) {
            auto* bend = dynamic_cast<MMidiPitchBend*>(target.at(0));
            ASSERT_NE(bend, nullptr);
            EXPECT_EQ(bend->getData1(), 0);
            // A seven-bit value becomes the high byte of the bend with a low byte of 0, so 99
            // gives 99 * 128 = 12672.
            EXPECT_EQ(bend->getData2(), 99);
        }
        for (int32_t i = 0; i < target.getCount(); ++i)
            target.at(i)->release();
        // Clearing target on each pass matters, since at(0) above would otherwise find an event
        // from an earlier lane kind.
        target.removeAll();
    }
    CmLinkedList empty;
    // An empty source is refused, which is a different answer from kDefault, so a caller has to
    // tell the three apart.
    EXPECT_EQ(lane->convertTransfer(empty, target), PMidiControllerView::Transfer::kRefused);
    modulation->release();
    note->release();
}

TEST_F(ControllerLaneTest, NewEventsTakeTheLaneKindAndTheTrackChannel)
{
    track->setMidiChannel(9);
    lane->setLaneKind(PMidiControllerView::kPitchBend, 0);
    // The value is split into seven-bit halves: 8192 is 64 * 128 + 0, so the first byte is 0 and
    // the second 64.
    MMidiEvent* bend = lane->createEvent(4.0, 8192);
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->getData1(), 0);
    EXPECT_EQ(bend->getData2(), 64);
    EXPECT_EQ(bend->getStart(), 4.0);
    EXPECT_EQ(bend->getChannel(), 9);
    bend->release();
    lane->setLaneKind(PMidiControllerView::kController, 74);
    MMidiEvent* cc = lane->createEvent(1.0, 100);
    EXPECT_EQ(cc->getData1(), 74);
    EXPECT_EQ(cc->getValue(), 100);
    cc->release();
    lane->setLaneKind(PMidiControllerView::kSysex, 0);
    auto* sysex = dynamic_cast<MMidiSysex*>(lane->createEvent(1.0, 0));
    ASSERT_NE(sysex, nullptr);
    ASSERT_NE(sysex->getChunk(), nullptr);
    // A new sysex event starts with just its opening and closing bytes, and the value passed in is
    // not used. It does not take the track's channel either.
    EXPECT_EQ(sysex->getChunk()->getLength(), 2);
    EXPECT_EQ(sysex->getChunk()->getByte(0), 0xF0);
    EXPECT_EQ(sysex->getChunk()->getByte(1), 0xF7);
    EXPECT_NE(sysex->getChannel(), 9);
    sysex->release();
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    // A velocity is part of a note and cannot exist by itself, so a velocity lane creates nothing
    // and callers must expect null.
    EXPECT_EQ(lane->createEvent(1.0, 1), nullptr);
}

// Events selected in one kind would be invisible in the next, so a lane empties a selection that
// is its own. The one it shares as a velocity lane belongs to the notes and must survive the
// switch.
TEST_F(ControllerLaneTest, SwitchingALaneWithItsOwnSelectionEmptiesIt)
{
    MMidiNote* played = note(1.0, 1.0, 60);
    view->getSelection()->add(played);
    lane->setLaneKind(PMidiControllerView::kPitchBend, 0);
    EXPECT_EQ(view->getSelection()->getCount(), 1) << "leaving the velocity lane leaves the notes";
    auto* bend = place(new MMidiPitchBend(0, 64), 1.0);
    GSelection* own = lane->getSelection();
    ASSERT_NE(own, view->getSelection());
    own->add(bend);
    lane->setLaneKind(PMidiControllerView::kAfterTouch, 0);
    EXPECT_TRUE(lane->getSelection()->isEmpty());
    EXPECT_EQ(view->getSelection()->getCount(), 1);
    lane->setLaneKind(PMidiControllerView::kVelocity, 0);
    EXPECT_EQ(lane->getSelection(), view->getSelection());
}

TEST_F(ControllerLaneTest, SelectAllInAVelocityLaneIsLeftToTheNotes)
{
    view->getSelection();
    // An answer of 0 means not handled, which lets the note display carry out the action on the
    // notes that the velocity lane shares with it.
    EXPECT_EQ(sendAction(lane, "Edit", "Select All"), 0);
    EXPECT_EQ(sendAction(lane, "MIDI", "Quantize"), 0);
    lane->setLaneKind(PMidiControllerView::kController, 7);
    place(new MMidiController(7, 1), 1.0);
    place(new MMidiController(1, 1), 2.0);
    EXPECT_EQ(sendAction(lane, "Edit", "Select All"), 1);
    // Two controller events are in the part, but only the one with the lane's own number 7 is
    // selected.
    EXPECT_EQ(lane->getSelection()->getCount(), 1);
    EXPECT_EQ(sendAction(lane, "Edit", "Open"), 1) << "no sysex lane: handled, nothing opened";
    FMessage snap("Snap OnOff");
    EXPECT_EQ(offerMessage(lane, &snap), 2);
}

TEST_F(ControllerLaneTest, OnlyTheDrawStrokeAndLaneCurveToolsDraw)
{
    GDrawTool draw;
    PStrokeTool stroke;
    // The names mislead a little: line keeps the curve tool's initial mode, which draws, while
    // other is the one set to kLine, which does not.
    PCurveTool line, parabola, other;
    parabola.setMode(PCurveTool::kPaint);
    other.setMode(PCurveTool::kLine);
    GTool plain;
    struct Case {
        const GTool* tool;
        bool draws;
    } cases[] = {{&draw, true}, {&stroke, true}, {&line, true}, {&parabola, true}, {&other, false},
                 {&plain, false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(lane->drawsWithTool(c.tool), c.draws) << (c.tool ? c.tool->getClassName() : "none");
}

TEST_F(ControllerLaneTest, TheValueReadOutShowsTheValueAsTheUserReadsIt)
{
    auto* readout = new UIntValue(-100000, 100000);
    // Disabled beforehand, so that the check below shows the lane itself enabling it when the
    // mouse position is shown.
    readout->setEnabled(false);
    lane->setValueDisplay(readout);
    lane->setLaneKind(PMidiControllerView::kPitchBend, 0);
    lane->showMousePosition(UPoint(10, 2));
    // Row 2 is the raw value 16383, shown as 16383 - 8192 = 8191. The middle row 52 is 8191 and
    // shows 0.
    EXPECT_EQ(readout->getValue(), 8191);
    EXPECT_TRUE(readout->isEnabled());
    lane->showMousePosition(UPoint(10, 52));
    EXPECT_EQ(readout->getValue(), 0);
    lane->setLaneKind(PMidiControllerView::kController, 7);
    lane->showMousePosition(UPoint(10, 102));
    EXPECT_EQ(readout->getValue(), 0);
    readout->release();
}

// The events an accessor of the view passes, in order, by their first data byte.
std::vector<int32_t> bytesThrough(MAccessor* accessor)
{
    std::vector<int32_t> bytes;
    while (MEvent* event = accessor->next()) {
        bytes.push_back(static_cast<MMidiEvent*>(event)->getData1());
    }
    return bytes;
}

// A drum-like display that shows only the notes of key 36 and 38.
class DrumRows : public RowViewer {
public:
    using RowViewer::RowViewer;
    // The filter is a member, so the pointer stays valid as long as the display does. The cast is
    // needed because this method is const while the caller gets a filter it may call accept on.
    MEventFilter* getExtraEventFilter() const override { return const_cast<KeyFilter*>(&drums_); }

private:
    class KeyFilter : public MEventFilter {
    public:
        bool accept(MEvent* event) override { return event->getVertical() == 36 || event->getVertical() == 38; }
    } drums_;
};

TEST_F(ControllerLaneTest, EachAccessorPassesOnlyTheLanesEventsAndOnlyVelocityLanesAddTheOwnersFilter)
{
    note(1.0, 0.5, 36);
    place(new MMidiController(7, 1), 1.5);
    note(2.0, 0.5, 40);
    place(new MMidiController(1, 2), 2.5);
    note(3.0, 0.5, 38);
    place(new MMidiController(7, 3), 3.5);
    MAccessor* notes = view->newEventAccessor(MAccessor::kRead, partContext);
    ASSERT_NE(notes, nullptr);
    // The order is that of time and not of key: 40 at second 2 comes before 38 at second 3.
    EXPECT_EQ(bytesThrough(notes), (std::vector<int32_t>{36, 40, 38})) << "the note display sees notes only";
    notes->release();

    auto* drums = new DrumRows(partContext);
    auto* velocities = new PMidiControllerView(drums);
    velocities->addContext(partContext);
    auto* volume = new PMidiControllerView(drums);
    volume->addContext(partContext);
    volume->setLaneKind(PMidiControllerView::kController, 7);
    // Open both at once: neither narrows the other.
    MAccessor* first = velocities->newEventAccessor(MAccessor::kRead, partContext);
    MAccessor* second = volume->newEventAccessor(MAccessor::kRead, partContext);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The accessor opened last is read first. If the two shared one filter, the later lane kind
    // would show up in the velocities below.
    EXPECT_EQ(bytesThrough(second), (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(bytesThrough(first), (std::vector<int32_t>{36, 38}));
    first->release();
    second->release();
    for (PMidiControllerView* l : {velocities, volume}) {
        l->removeAllContexts();
        l->release();
    }
    drums->removeAllContexts();
    drums->release();
}

// Counts the selection displays it is asked for.
class CountingLane : public PMidiControllerView {
public:
    using PMidiControllerView::PMidiControllerView;
    void showSelection(GSelection* selection) override
    {
        ++shown;
        PMidiControllerView::showSelection(selection);
    }
    void hideSelection(GSelection* selection) override
    {
        ++hidden;
        PMidiControllerView::hideSelection(selection);
    }
    int32_t shown = 0, hidden = 0;
};

TEST_F(ControllerLaneTest, SelectionDisplayPassesBetweenTheNotesAndVelocityLanesOnly)
{
    auto* velocity = new CountingLane(view);
    velocity->addContext(partContext);
    auto* volume = new CountingLane(view);
    volume->addContext(partContext);
    volume->setLaneKind(PMidiControllerView::kController, 7);
    GSelection* selection = view->getSelection();
    view->showSelection(selection);
    view->hideSelection(selection);
    EXPECT_EQ(velocity->shown, 1);
    EXPECT_EQ(velocity->hidden, 1);
    EXPECT_EQ(volume->shown + volume->hidden, 0);
    // From the lane to the notes, which pass it to the other velocity lanes but not back.
    view->setViewerFlag(PTimeView::kSelectionShown, false);
    lane->showSelection(selection);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kSelectionShown)) << "the lane shows the notes' selection";
    // The call went from lane to the display and from there to this one, which makes its second
    // after the one at the start.
    EXPECT_EQ(velocity->shown, 2);
    velocity->hideSelection(selection);
    // The count goes up by the direct call alone. If the display passed the selection back to the
    // lane it came from, it would be 3.
    EXPECT_EQ(velocity->hidden, 2) << "not called back";
    // The passing flags are up only during a call. Both must be down again here, or the next
    // selection would meet a guard left in place.
    EXPECT_EQ(view->getState() & PMidiViewer::kPassingSelection, 0u);
    EXPECT_EQ(velocity->getState() & PMidiControllerView::kPassing, 0);
    for (CountingLane* l : {velocity, volume}) {
        l->removeAllContexts();
        l->release();
    }
}

// A refused second context must leave the first one in force. The lane has no owner here, so it
// has to work with a null display.
TEST_F(ControllerLaneTest, ALaneTakesAContextOnlyWhileItHasNone)
{
    auto* fresh = new PMidiControllerView(nullptr);
    EXPECT_TRUE(fresh->attachContext(partContext));
    EXPECT_FALSE(fresh->attachContext(trackContext));
    EXPECT_EQ(fresh->currentContext(), partContext);
    fresh->removeAllContexts();
    fresh->release();
}

// Null stands for an editor that was closed without a change.
PSysexChunk* gReplacement = nullptr;
int32_t gOpened = 0;
// Stands in for the sysex editor. It adds a reference on each return, because the lane receives
// one of its own while the test keeps the one it releases at the end.
PSysexChunk* openWithReplacement(MMidiEvent*, MEditContext*)
{
    ++gOpened;
    if (gReplacement)
        gReplacement->retain();
    return gReplacement;
}

TEST_F(ControllerLaneTest, OpeningASysexEventAppliesTheEditorsChangeAsOneUndoableEdit)
{
    lane->setLaneKind(PMidiControllerView::kSysex, 0);
    const uint8_t bytes[] = {0xF0, 0x41, 0xF7};
    auto* sysex = place(new MMidiSysex(bytes, 3), 1.0);
    PMidiControllerView::setSysexOpener(&openWithReplacement);
    gOpened = 0;
    // The action answers 1 even with nothing selected, so only the count shows that the editor was
    // not opened.
    EXPECT_EQ(sendAction(lane, "Edit", "Open"), 1) << "nothing selected";
    EXPECT_EQ(gOpened, 0);
    lane->getSelection()->add(sysex);
    gReplacement = nullptr;
    EXPECT_EQ(sendAction(lane, "Edit", "Open"), 1);
    EXPECT_EQ(gOpened, 1);
    EXPECT_EQ(sysex->getChunk()->getByte(1), 0x41) << "no change reported";
    const uint8_t edited[] = {0xF0, 0x42, 0x10, 0xF7};
    gReplacement = new PSysexChunk();
    gReplacement->setData(edited, 4);
    // The count is taken just before the edit, so that the difference of one covers this edit
    // alone and not the earlier opens.
    const int32_t undoBefore = root->getActionProcessor()->countUndoActions();
    EXPECT_EQ(sendAction(lane, "Edit", "Open"), 1);
    EXPECT_EQ(sysex->getChunk()->getLength(), 4);
    EXPECT_EQ(sysex->getChunk()->getByte(1), 0x42);
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), undoBefore + 1);
    gReplacement->release();
    gReplacement = nullptr;
    // The opener is static and would stay set for later tests, so it is put back here.
    PMidiControllerView::setSysexOpener(nullptr);
}

// findObjectAt hands over a new manipulator, which the caller has to release. Its class is checked
// by name, since the stroke tool must edit the lane directly and not through some other kind of
// manipulator.
TEST_F(ControllerLaneTest, TheStrokeToolDragsDirectlyOnTheLane)
{
    PStrokeTool stroke;
    GManipulator* made = lane->findObjectAt(&stroke, UPoint(30, 40));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("GDirectManipulator"));
    made->release();
}

}} // namespace
} // namespace lumetra::testing
