#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "editors/midi/tests/MidiViewerFixture.h"
#include "framework/editors/GSizeManipulator.h"
#include "editors/midi/PMidiColorMenu.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/MEventClassFilter.h"
#include "foundation/containers/CmLinkedList.h"
#include "ui/draw/UScheme.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// --- Filters --------------------------------------------------------------------------------

TEST(MidiEventClassFilterTest, PassesTheExactClassAndTheFirstByteUnlessAny)
{
    MMidiNote note(60, 100);
    MChordEvent chord;
    MMidiController volume(7, 90), modulation(1, 90);
    MMidiPolyPressure pressure(60, 10);
    struct Case {
        const char* className;
        int32_t byte;
        MEvent* event;
        bool passes;
    } cases[] = {
        {"MMidiNote", -1, &note, true},
        {"MMidiNote", -1, &chord, false}, // a kind of note is not a note
        {"MMidiNote", -1, &volume, false},
        {"MMidiController", 7, &volume, true},
        {"MMidiController", 7, &modulation, false},
        {"MMidiController", -1, &modulation, true},
        {"MMidiController", 6, &volume, false},
        {"MMidiController", 8, &volume, false},
        {"MMidiPolyPressure", 60, &pressure, true},
        {"MMidiPolyPressure", 61, &pressure, false},
        {"MMidiController", 7, nullptr, false},
    };
    for (const Case& c : cases) {
        MEventClassFilter filter(c.className, c.byte);
        EXPECT_EQ(filter.accept(c.event), c.passes) << c.className << " " << c.byte;
    }
}

TEST(MidiEventClassFilterTest, ACombinationPassesOnlyWhatEveryFilterPasses)
{
    MMidiController early(7, 1), late(7, 1), other(1, 1);
    early.setStart(1.0);
    late.setStart(9.0);
    other.setStart(1.0);
    class Before5 : public MEventFilter {
    public:
        bool accept(MEvent* event) override { return event->getStart() < 5.0; }
    } before;
    MEventClassFilter volume("MMidiController", 7);
    MCombinedEventFilter combined;
    EXPECT_TRUE(combined.accept(&other)) << "no filter passes everything";
    combined.add(&volume);
    combined.add(nullptr);
    combined.add(&combined);
    combined.add(&before);
    EXPECT_EQ(combined.count(), 2);
    EXPECT_TRUE(combined.accept(&early));
    EXPECT_FALSE(combined.accept(&late));
    EXPECT_FALSE(combined.accept(&other));
}

// --- Grid -----------------------------------------------------------------------------------

TEST(MidiGridStepTest, TheStepIsThePowerOfTwoThatKeepsLinesFivePixelsApart)
{
    struct Case {
        int32_t spacing;
        int32_t step;
    } cases[] = {{6, 1}, {5, 1}, {4, 2}, {3, 2}, {2, 4}, {1, 8}};
    for (const Case& c : cases) {
        std::vector<int32_t> xs;
        for (int32_t x = 0; x <= 200; x += c.spacing)
            xs.push_back(x);
        EXPECT_EQ(midiGridStep(xs), c.step) << "spacing " << c.spacing;
    }
    // The largest step of the bar wins: a 1-pixel stretch after wide positions.
    EXPECT_EQ(midiGridStep({0, 10, 20, 21, 22, 23, 24, 25, 26, 40}), 8);
    EXPECT_EQ(midiGridStep({0}), 1);
    EXPECT_EQ(midiGridStep({}), 1);
}

// Records which scheme pen each line batch is drawn with.
class PenDevice : public RecordingDevice {
public:
    UPen& getPen() override { return pen_; }
    void setPen(const UPen& pen) override
    {
        pen_ = pen;
        for (int32_t n = 0; n < 35; ++n)
            if (UScheme::getCurrentScheme()->getPen(n).color == pen.color) {
                calls.push_back("pen " + std::to_string(n));
                return;
            }
        calls.push_back("pen ?");
    }

private:
    UPen pen_;
};

class MidiGridTest : public MidiViewerTest {
protected:
    void SetUp() override
    {
        MidiViewerTest::SetUp();
        UScheme* scheme = UScheme::getCurrentScheme();
        for (int32_t n = 0; n < 35; ++n) {
            saved.push_back(scheme->getPen(n).color);
            scheme->getPen(n).color = UColor(uint32_t(0x010101 * (n + 1)));
        }
        setTempo(120.0f);
        scale->setMaps(root->getTempoMap(), root->getSignatureMap());
        scale->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
        scale->setDisplayFormat(kDomainMusical);
        ASSERT_TRUE(scale->getDomain().isMusical());
    }
    void TearDown() override
    {
        UScheme* scheme = UScheme::getCurrentScheme();
        for (int32_t n = 0; n < 35; ++n)
            scheme->getPen(n).color = saved[size_t(n)];
        scale->setTimeLinear();
        scale->setDisplayFormat(kDomainSeconds);
        MidiViewerTest::TearDown();
    }
    // Pixels per 16th note: the resolution in ticks per pixel.
    void setSixteenthPixels(double pixels) { scale->setResolution(120.0 / pixels); }
    void setSnap(bool on) { editor->getSnapValue()->setValue(on ? 1 : 0); }
    std::vector<std::string> grid(const URect& area)
    {
        PenDevice device;
        view->drawGrid(device, area);
        return device.calls;
    }
    std::vector<std::string> scaleGrid(const URect& area)
    {
        PenDevice device;
        scale->drawGrid(device, area, view->getMinGridLevel());
        return device.calls;
    }
    std::vector<UColor> saved;
};

// The x positions of the drawn lines, with the pen before them.
std::vector<std::string> linesOf(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        if (call.rfind("pen ", 0) == 0) {
            out.push_back(call);
            continue;
        }
        if (call.rfind("drawLines", 0) != 0)
            continue;
        std::istringstream in(call.substr(9));
        int32_t x1, y1, x2, y2;
        while (in >> x1 >> y1 >> x2 >> y2)
            out.push_back(std::to_string(x1));
    }
    return out;
}

TEST_F(MidiGridTest, SixteenthsThreePixelsApartDrawEverySecondAndOnePixelEveryEighth)
{
    // The setup's quantize is a straight 1/16 grid.
    setSnap(true);
    setSixteenthPixels(3.0);
    scale->setOrigin(TTime(scale->getDomain(), 0.0));
    // A bar of 16 sixteenths at 3 px: every second one, beats coloured 6, eighths 5.
    std::vector<std::string> lines = linesOf(grid(URect(0, 0, 47, 50)));
    EXPECT_EQ(lines, (std::vector<std::string>{"pen 8", "0", "pen 5", "6", "pen 6", "12", "pen 5", "18", "pen 6",
                                               "24", "pen 5", "30", "pen 6", "36", "pen 5", "42"}));
    setSixteenthPixels(1.0);
    lines = linesOf(grid(URect(0, 0, 32, 50)));
    // 16 px a bar: the bar line and the half bar (a beat), then the next bar line.
    EXPECT_EQ(lines, (std::vector<std::string>{"pen 8", "0", "pen 6", "8", "pen 8", "16", "pen 6", "24", "pen 8",
                                               "32"}));
}

TEST_F(MidiGridTest, WithoutSnappingOrInSecondsTheScaleDrawsItsOwnGrid)
{
    setSixteenthPixels(3.0);
    const URect area(0, 0, 300, 50);
    setSnap(false);
    EXPECT_EQ(grid(area), scaleGrid(area));
    setSnap(true);
    EXPECT_NE(grid(area), scaleGrid(area)) << "snapping on draws the quantize grid";
    scale->setTimeLinear();
    scale->setDisplayFormat(kDomainSeconds);
    EXPECT_EQ(grid(area), scaleGrid(area));
}

// --- Snapping -------------------------------------------------------------------------------

TEST_F(MidiGridTest, SnappingOffClampsNegativeTimesAndOtherwiseReportsNoSnap)
{
    setSnap(false);
    const TTimeDomain& ticks = scale->getDomain();
    struct Case {
        double in;
        double out;
        bool snapped;
    } cases[] = {{-10.0, 0.0, true}, {-0.001, 0.0, true}, {0.0, 0.0, false}, {100.0, 100.0, false}};
    for (const Case& c : cases) {
        TTime time(ticks, c.in);
        EXPECT_EQ(view->snapTime(time, 0, nullptr, 0), c.snapped) << c.in;
        EXPECT_EQ(time.getValue(), c.out) << c.in;
    }
}

TEST_F(MidiGridTest, SizingSnapsTheRightEdgeByLengthTheLeftByGridAndLeavesVerticalSizes)
{
    // The setup's quantize is a straight 1/16 grid.
    auto* snap = new PMidiLengthSnap();
    snap->setSetting(PMidiLengthSnap::kLinked);
    view->setLengthSnap(snap);
    snap->release();
    MMidiNote* sized = note(1.0, 0.5, 60); // tick 960 at 120 bpm
    const TTimeDomain& ticks = scale->getDomain();
    auto sizer = [&](uint32_t flags) {
        return new GSizeManipulator(view, UPoint(0, 0), flags, URect(), URect(), sized);
    };
    GSizeManipulator* right = sizer(GSizeManipulator::kRightEdge);
    GSizeManipulator* left = sizer(GSizeManipulator::kLeftEdge);
    GSizeManipulator* bottom = sizer(GSizeManipulator::kBottomEdge);

    setSnap(false);
    TTime time(ticks, 1200.0);
    EXPECT_FALSE(view->snapTime(time, 0, right, 0)) << "no snapping, no snapped length";
    EXPECT_EQ(time.getValue(), 1200.0);

    setSnap(true);
    // 960 + 250 ticks: the end goes to the nearest sixteenth (1200).
    time = TTime(ticks, 1210.0);
    EXPECT_TRUE(view->snapTime(time, 0, right, 0));
    EXPECT_NEAR(time.getValue(), 1200.0, 1e-6);
    time = TTime(ticks, 1310.0);
    EXPECT_TRUE(view->snapTime(time, 0, left, 0));
    EXPECT_NEAR(time.getValue(), 1320.0, 1e-6);
    time = TTime(ticks, 1310.0);
    EXPECT_TRUE(view->snapTime(time, 0, bottom, 0));
    EXPECT_EQ(time.getValue(), 1310.0);
    for (GSizeManipulator* m : {right, left, bottom})
        m->release();
}

// --- Feedback -------------------------------------------------------------------------------

TEST_F(MidiViewerTest, AWholeNoteSoundsAtMostOneBarOfTicksThenFiveSeconds)
{
    track->setMidiChannel(3);
    struct Case {
        float bpm;
        double seconds;
    } cases[] = {{120.0f, 2.0}, {20.0f, 5.0}};
    for (const Case& c : cases) {
        heard.heard.clear();
        setTempo(c.bpm);
        // Four bars of 4/4 at the tempo.
        MMidiNote* four = note(0.0, 16 * 60.0 / c.bpm, 64, 90);
        view->playFeedback(true, four, true, false);
        ASSERT_EQ(heard.heard.size(), 1u) << c.bpm;
        EXPECT_EQ(heard.heard[0].status, 0x93);
        EXPECT_EQ(heard.heard[0].key, 64);
        EXPECT_NEAR(heard.heard[0].length, c.seconds, 1e-6) << c.bpm;
        EXPECT_EQ(PMidiViewer::getSoundingKey(), -1) << "a whole note is not the drag feedback";
    }
}

TEST_F(MidiViewerTest, DragFeedbackSoundsOneKeyAtATimeAndTurnsTheOldOneOffFirst)
{
    auto drag = [&](int32_t key) {
        MMidiNote n(key, 77);
        view->playFeedback(true, &n, false, false);
    };
    drag(60);
    drag(60);
    drag(62);
    drag(60);
    MMidiNote again(60, 77);
    view->playFeedback(true, &again, false, true);
    view->playFeedback(false, nullptr, false, false);
    view->playFeedback(false, nullptr, false, false);
    const std::vector<Heard> expected{{0x90, 60, 77, 0.0}, {0x80, 60, 77, 0.0}, {0x90, 62, 77, 0.0},
                                      {0x80, 62, 77, 0.0}, {0x90, 60, 77, 0.0}, {0x80, 60, 77, 0.0},
                                      {0x90, 60, 77, 0.0}, {0x80, 60, 77, 0.0}};
    ASSERT_EQ(heard.heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard.heard[i].status, expected[i].status) << i;
        EXPECT_EQ(heard.heard[i].key, expected[i].key) << i;
    }
    EXPECT_EQ(PMidiViewer::getSoundingKey(), -1);
}

TEST_F(MidiViewerTest, ATransposedKeyOutsideTheMidiRangeIsNotSent)
{
    struct Case {
        int16_t transpose;
        int32_t key;
        int32_t sent; // -1: nothing
    } cases[] = {{12, 115, 127}, {12, 116, -1}, {-12, 12, 0}, {-12, 11, -1}};
    for (const Case& c : cases) {
        heard.heard.clear();
        part->setTranspose(c.transpose);
        MMidiNote n(c.key, 50);
        view->playFeedback(true, &n, false, false);
        if (c.sent < 0) {
            EXPECT_TRUE(heard.heard.empty()) << c.key;
        } else {
            ASSERT_EQ(heard.heard.size(), 1u) << c.key;
            EXPECT_EQ(heard.heard[0].key, c.sent);
        }
        view->playFeedback(false, nullptr, false, false);
    }
    part->setTranspose(0);
}

TEST_F(MidiViewerTest, AClosingDisplayTurnsItsSoundingNoteOff)
{
    auto* other = new RowViewer(partContext);
    MMidiNote n(70, 50);
    other->playFeedback(true, &n, false, false);
    ASSERT_EQ(PMidiViewer::getSoundingKey(), 70);
    other->release();
    EXPECT_EQ(PMidiViewer::getSoundingKey(), -1);
    ASSERT_EQ(heard.heard.size(), 2u);
    EXPECT_EQ(heard.heard[1].status, 0x80);
    EXPECT_EQ(heard.heard[1].key, 70);
}

TEST_F(MidiViewerTest, ACommandClickPlaysTheNotesStartingWithinThirtyMilliseconds)
{
    MMidiNote* clicked = note(2.0, 0.5, 60);
    note(2.015, 0.5, 64);
    note(2.03, 0.5, 67);
    note(2.05, 0.5, 72);
    note(1.975, 0.5, 55);
    note(1.96, 0.5, 53);
    note(3.0, 0.5, 76);
    EXPECT_TRUE(view->objectClicked(clicked, true));
    std::vector<int32_t> keys;
    for (const Heard& h : heard.heard)
        keys.push_back(h.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{55, 60, 64, 67}));
    EXPECT_EQ(view->getFeedbackNote(), clicked);
    heard.heard.clear();
    EXPECT_TRUE(view->objectClicked(clicked, false));
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(view->objectClicked(nullptr, false));
    EXPECT_EQ(view->getFeedbackNote(), nullptr);
    settings()->getEditFeedback()->setValue(0);
    heard.heard.clear();
    view->objectClicked(clicked, true);
    EXPECT_TRUE(heard.heard.empty()) << "feedback off";
    EXPECT_EQ(view->getFeedbackNote(), clicked);
}

// --- Messages -------------------------------------------------------------------------------

TEST_F(MidiViewerTest, MessagesAnswerAsTheEditorExpects)
{
    FMessage snap("Snap OnOff");
    EXPECT_EQ(offerMessage(view, &snap), 2);
    FMessage bare{uint32_t(kActionPerform)};
    EXPECT_EQ(offerMessage(view, &bare), -1) << "an action message without an action";
    FMessage redraw("Redraw Events");
    EXPECT_EQ(offerMessage(view, &redraw), 1);
    EXPECT_EQ(view->getMaxKey(), 127);
    EXPECT_EQ(view->getBigStep(), 12);
}

TEST_F(MidiViewerTest, PitchSelectionAddsEveryNoteOnTheSelectedKey)
{
    MMidiNote* first = note(1.0, 0.5, 60);
    MMidiNote* same = note(3.0, 0.5, 60);
    MMidiNote* other = note(2.0, 0.5, 62);
    MMidiNote* last = note(9.0, 0.5, 60);
    GSelection* selection = view->getSelection();
    selection->add(first);
    EXPECT_EQ(sendAction(view, "MIDI", "Pitch Selection"), 1);
    EXPECT_TRUE(selection->contains(same));
    EXPECT_TRUE(selection->contains(last));
    EXPECT_FALSE(selection->contains(other));
    EXPECT_EQ(selection->getCount(), 3);
}

TEST_F(MidiGridTest, LengthsSnapThroughTheLengthSnapAndTheUnitIsOneGridStep)
{
    auto* snap = new PMidiLengthSnap();
    snap->setSetting(PMidiLengthSnap::kLinked);
    EXPECT_EQ(view->snapLength(1.0, 0.3), 0.3) << "no length snap: unchanged";
    view->setLengthSnap(snap);
    snap->release();
    setSnap(false);
    EXPECT_EQ(view->snapLength(1.0, 0.3), 0.3) << "snapping off keeps a positive length";
    // A zero length is still snapped: the end never stays on the start (a sixteenth at
    // 120 bpm is 0.125 s).
    EXPECT_NEAR(view->snapLength(1.0, 0.0), 0.125, 1e-9);
    setSnap(true);
    EXPECT_NEAR(view->snapLength(1.0, 0.3), 0.25, 1e-9);
    EXPECT_NEAR(view->snapLength(1.0, 0.32), 0.375, 1e-9);
    TTime unit(scale->getDomain(), 0.0);
    EXPECT_TRUE(view->getSnapUnit(unit));
    EXPECT_NEAR(unit.getValue(), 120.0, 1e-9);
    TTime inSeconds(gSecondsDomain, 0.0);
    EXPECT_TRUE(view->getSnapUnit(inSeconds));
    EXPECT_NEAR(inSeconds.getValue(), 0.125, 1e-9);
}

TEST_F(MidiViewerTest, DraggingOverOwnNotesPlaysOnlyOnceTheKeyChanges)
{
    MMidiNote* grabbed = note(1.0, 0.5, 60, 88);
    view->setFeedbackNote(grabbed);
    auto* drag = new UDragPack(grabbed, view, 0);
    int32_t y60 = 0, y61 = 0;
    view->valueToY(60, y60);
    view->valueToY(61, y61);
    view->onDragEnter(UPoint(40, y60 + 1), drag);
    EXPECT_TRUE(view->getState() & PMidiViewer::kDragOnGrabbedKey);
    view->onDragOver(UPoint(40, y60 + 1), drag);
    EXPECT_TRUE(heard.heard.empty()) << "still on the grabbed key";
    view->onDragOver(UPoint(40, y61), drag);
    view->onDragOver(UPoint(40, y60), drag);
    view->onDragOver(UPoint(40, y60 + 2), drag);
    view->onDragLeave(UPoint(40, y60), drag);
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const Heard& h : heard.heard)
        events.push_back({h.status & 0xF0, h.key});
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{0x90, 61}, {0x80, 61}, {0x90, 60}, {0x80, 60}}));
    EXPECT_EQ(heard.heard.front().velocity, 88) << "the grabbed note's velocity";
    drag->release();
}

TEST_F(MidiViewerTest, ABroadcastFromAViewOnTheSamePartRefreshesAndIsNotSentBack)
{
    auto* other = new RowViewer(partContext);
    auto* model = new CmLinkedList();
    model->setOwnershipMode(CmContainer::kModeShared);
    model->add(partContext);
    FMessage changed("Selection Changed");
    changed.setObject("Initiator", other, 0);
    changed.setObject("Model", model, 1);
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    offerMessage(view, &changed);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    EXPECT_TRUE(view->getState() & PMidiViewer::kHandlingBroadcast) << "until the idle pass";
    view->onIdle();
    EXPECT_FALSE(view->getState() & PMidiViewer::kHandlingBroadcast);

    // Its own broadcast, and one about another part, change nothing.
    auto* elsewhere = new MMidiPartEvent("Other", TTimeDomain());
    trackEvent->getNode()->addEvent(elsewhere);
    auto* elsewhereContext = new MEditContext(trackContext, elsewhere);
    for (CmObject* initiator : {static_cast<CmObject*>(view), static_cast<CmObject*>(other)}) {
        auto* otherModel = new CmLinkedList();
        otherModel->setOwnershipMode(CmContainer::kModeShared);
        otherModel->add(initiator == view ? partContext : elsewhereContext);
        FMessage message("Selection Changed");
        message.setObject("Initiator", initiator, 0);
        message.setObject("Model", otherModel, 1);
        view->setViewerFlag(PTimeView::kRefreshPending, false);
        offerMessage(view, &message);
        EXPECT_FALSE(view->hasViewerFlag(PTimeView::kRefreshPending));
        EXPECT_FALSE(view->getState() & PMidiViewer::kHandlingBroadcast);
    }
    elsewhereContext->release();
    other->release();
}

TEST_F(MidiViewerTest, ASelectionChangeIsPostedToTheDesktopFromAnActiveWindowOnly)
{
    FMessenger* messenger = FMessenger::getMessenger();
    UDesktop* desktop = UDesktop::getDesktop();
    ASSERT_NE(messenger, nullptr);
    ASSERT_NE(desktop, nullptr);
    messenger->cancelPosted(desktop, nullptr);
    window->activate(true);
    ASSERT_TRUE(window->isActive());
    view->onDeferredRefresh();
    EXPECT_TRUE(messenger->isPosted(desktop));
    messenger->cancelPosted(desktop, nullptr);
    // A display in no window tells nobody.
    auto* loose = new RowViewer(partContext);
    loose->onDeferredRefresh();
    EXPECT_FALSE(messenger->isPosted(desktop));
    loose->release();
}

TEST_F(MidiViewerTest, PlayFeedbackSoundsTheFirstSelectedNoteAndLengthSnapTravelsWithMidiActions)
{
    MMidiNote* selected = note(1.0, 0.5, 67, 70);
    view->getSelection()->add(selected);
    FMessage play("Play Feedback");
    EXPECT_EQ(offerMessage(view, &play), 1);
    EXPECT_EQ(view->getFeedbackNote(), selected);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].key, 67);
    settings()->getEditFeedback()->setValue(0);
    EXPECT_EQ(offerMessage(view, &play), 1);
    EXPECT_EQ(heard.heard.size(), 1u) << "feedback off";

    auto* snap = new PMidiLengthSnap();
    view->setLengthSnap(snap);
    auto* action = new GAction("MIDI", "Legato");
    FMessage message{uint32_t(kActionQuery)};
    message.setObject("Action", action, 0);
    offerMessage(view, &message);
    EXPECT_EQ(action->getAttribute("Length Snap"), snap);
    action->release();
    snap->release();
}

TEST_F(MidiViewerTest, SetInsertLengthIsAnsweredWhereTheEditorHasNoLengthValue)
{
    ASSERT_EQ(editor->getNamedValue("lengthSnap"), nullptr);
    EXPECT_EQ(sendAction(view, "Set Insert Length", "1/8"), 1);
}

TEST_F(MidiViewerTest, AProjectChangeInsideAnEditedPartAnnouncesTheSelectionAtIdle)
{
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    part->getNode()->resetChangedRange();
    view->update(root, 0);
    EXPECT_FALSE(view->hasViewerFlag(PTimeView::kRefreshPending)) << "nothing changed in the part";
    part->getNode()->extendChangedRange(1.0, 2.0, true);
    view->update(root, 0);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    part->getNode()->resetChangedRange();
}

TEST_F(MidiViewerTest, MovingTheSelectionByKeysPlaysItsFirstNote)
{
    MMidiNote* moved = note(1.0, 0.5, 60);
    view->getSelection()->add(moved);
    EXPECT_TRUE(view->moveVertical(12, nullptr));
    EXPECT_EQ(moved->getKey(), 72);
    EXPECT_EQ(view->getFeedbackNote(), moved);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].key, 72);
    EXPECT_FALSE(view->moveVertical(0, nullptr));
    EXPECT_EQ(heard.heard.size(), 1u);
}

TEST_F(MidiViewerTest, EventColoursComeFromTheColourValueElsePaletteColourOne)
{
    MMidiNote* coloured = note(1.0, 0.5, 60, 127);
    EXPECT_FALSE(view->hasEventColors());
    EXPECT_EQ(view->getEventColor(coloured, partContext, 127), UColor(1));
    auto* mode = new UStringListValue();
    mode->setMin(-2);
    mode->setMax(3);
    auto* colors = new PMidiColorMenu(mode);
    view->setColorValue(colors);
    for (int32_t set : {-2, -1, 0, 3}) {
        mode->setValue(set);
        EXPECT_EQ(view->hasEventColors(), set >= 0) << set;
    }
    mode->setValue(PMidiColorMenu::kVelocity);
    EXPECT_EQ(view->getEventColor(coloured, partContext, 127), colors->getEventColor(coloured, partContext, 127));
    view->setColorValue(nullptr);
    colors->release();
    mode->release();
}

TEST_F(MidiViewerTest, ScrollingToNoNotesCentresKey63AndToNotesTheirMiddle)
{
    URect visible;
    view->getVisibleRect(visible);
    ASSERT_EQ(visible.getHeight(), 100);
    auto centred = [](int32_t key) { return std::max(0, (127 - key) * RowViewer::kRow - 50); };
    view->scrollToNotes();
    EXPECT_EQ(unit->scroll->getVScrollPosition(), centred(63));
    MMidiNote* low = note(1.0, 0.5, 100);
    MMidiNote* high = note(2.0, 0.5, 110);
    view->scrollToNotes();
    EXPECT_EQ(unit->scroll->getVScrollPosition(), centred(105));
    // Keys 124 and 126 lie in the rows the top 100 pixels show.
    unit->scroll->setVScrollPosition(0);
    run();
    for (MMidiNote* gone : {low, high})
        if (part->getNode()->removeEvent(gone))
            gone->release();
    note(3.0, 0.5, 126);
    note(4.0, 0.5, 124);
    view->scrollToNotes();
    EXPECT_EQ(unit->scroll->getVScrollPosition(), 0) << "keys 124 and 126 are in view: no scroll";
}

}} // namespace
} // namespace lumetra::testing
