// The range selection panel beside a range in an editor window: its fields follow the
// range, the display format and the offset; edits of each field change the range; the
// track boxes step the other way.

#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/tests/RangeScene.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TTime seconds(double s) { return TTime(gSecondsDomain, s); }

// Fixture with a range of 10 s to 12 s over track indices 4 to 6 and a separate, still empty
// window. Each test makes its own panel, so that it can choose the range and the offset.
class RangePanelTest : public WindowTest {
protected:
    RangePanelTest()
    {
        scene = std::make_unique<RangeScene>();
        range().setRange(seconds(10), seconds(12));
        range().setTracks(4, 6);
        panelWindow = open<UDocWindow>(URect(40, 300, 440, 340), "panel");
    }
    // The panel is linked to the range inside the scene, so it has to close while the scene still
    // stands.
    ~RangePanelTest() override
    {
        closePanel();
        scene.reset();
    }
    PRangeSelection& range() { return *scene->range(); }
    // Holds one panel at a time: a test that wants a second one calls closePanel first, or the
    // pointer to the first is lost.
    PRangeSelectionView* makePanel(PRangeSelection* of, double offset = 0.0)
    {
        panel = PRangeSelectionView::create(URect(0, 0, 400, 40), of, offset);
        panelWindow->addChild(panel);
        return panel;
    }
    // May run twice, since a test can close the panel before the destructor does; the null pointer
    // makes the second call do nothing.
    void closePanel()
    {
        if (panel) {
            panelWindow->removeChild(panel);
            panel->release();
            panel = nullptr;
        }
    }
    // Converted to seconds, so the result can be compared whatever domain the field displays.
    double startField() { return panel->getStartValue()->getTime().convertInto(gSecondsDomain); }
    double endField() { return panel->getEndValue()->getTime().convertInto(gSecondsDomain); }
    // The length value holds two times, start and end, not a single difference; both come back in
    // seconds.
    void lengthField(double& s, double& e)
    {
        TTime a, b;
        panel->getLengthValue()->getTimes(a, b);
        s = a.convertInto(gSecondsDomain);
        e = b.convertInto(gSecondsDomain);
    }

    std::unique_ptr<RangeScene> scene;
    UWindow* panelWindow = nullptr;
    PRangeSelectionView* panel = nullptr;
};

TEST_F(RangePanelTest, FieldsShowTheRangeWithItsOffsetAndFollowIt)
{
    makePanel(&range(), 100.0);
    // The panel's own link is the one counted here; closing the panel at the end must bring the
    // count back to 0.
    EXPECT_EQ(PRangeSelection::countLinks(&range()), 1);
    // The offset is added for display: 10 + 100 gives 110, while the range itself stays at 10 s.
    EXPECT_EQ(startField(), 110.0);
    EXPECT_EQ(endField(), 112.0);
    double s = 0, e = 0;
    lengthField(s, e);
    EXPECT_EQ(s, 110.0);
    EXPECT_EQ(e, 112.0);
    // The boxes count tracks from 1, so index 4 reads 5 and index 6 reads 7.
    EXPECT_EQ(panel->getFirstTrackValue()->getValue(), 5);
    EXPECT_EQ(panel->getLastTrackValue()->getValue(), 7);

    range().setRange(seconds(1), seconds(3));
    EXPECT_EQ(startField(), 101.0);
    EXPECT_EQ(endField(), 103.0);
    range().setFlag(PRangeSelection::kAllTracks, true);
    range().setStart(seconds(2));
    EXPECT_EQ(panel->getFirstTrackValue()->getValue(), 1) << "all tracks start at the first";
    // With the flag set the boxes show the scene's whole span, 1 to 8, instead of the indices 4
    // and 6 set earlier.
    EXPECT_EQ(panel->getLastTrackValue()->getValue(), 8);

    // Emptied, the time fields read 0; the track boxes are set to 0, which their range
    // (1 .. 10000) holds as 1.
    range().removeAll();
    // The offset of 100 is not added to an emptied range: the field reads 0, not 100.
    EXPECT_EQ(startField(), 0.0);
    EXPECT_EQ(endField(), 0.0);
    lengthField(s, e);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(panel->getFirstTrackValue()->getValue(), 1);
    EXPECT_EQ(panel->getLastTrackValue()->getValue(), 1);

    closePanel();
    EXPECT_EQ(PRangeSelection::countLinks(&range()), 0) << "the panel unlinks when it goes";
}

TEST_F(RangePanelTest, EditsOfEachFieldChangeTheRange)
{
    // No offset here, so a time typed into a field is the time the range gets.
    makePanel(&range());
    // A start of 5 s into 10 .. 12 s keeps the length.
    panel->getStartValue()->setTimeAndNotify(seconds(5));
    EXPECT_EQ(range().getStart().getValue(), 5.0);
    // The length was 12 - 10 = 2 s, so the end lands on 5 + 2 = 7.
    EXPECT_EQ(range().getEnd().getValue(), 7.0);
    EXPECT_TRUE(range().isShown());
    // A later start moves the whole range too.
    panel->getStartValue()->setTimeAndNotify(seconds(20));
    EXPECT_EQ(range().getStart().getValue(), 20.0);
    EXPECT_EQ(range().getEnd().getValue(), 22.0);
    // An end before the start makes a position at the typed time.
    panel->getEndValue()->setTimeAndNotify(seconds(3));
    // The end typed at 3 s lies before the start at 20 s; the range collapses to 3 s instead of
    // turning round.
    EXPECT_EQ(range().getState(), PRangeSelection::kPosition);
    EXPECT_EQ(range().getStart().getValue(), 3.0);
    EXPECT_EQ(startField(), 3.0) << "the fields follow";
    // The length's two times become the range.
    panel->getLengthValue()->setTimes(seconds(4), seconds(9));
    // The test delivers the notification itself, calling update with the length value as the
    // sender.
    panel->update(panel->getLengthValue(), 1);
    EXPECT_EQ(range().getStart().getValue(), 4.0);
    EXPECT_EQ(range().getEnd().getValue(), 9.0);

    // Tracks: a last track of 3 while the first is 5 gives 3 .. 3; a first of 7 raises the
    // last to it; the all-tracks flag goes.
    range().setTracks(4, 6);
    // A typed 3 is index 2. The first track, at index 4, would then lie after the last, so it is
    // pulled down to 2 as well.
    panel->getLastTrackValue()->changeValue(3);
    EXPECT_EQ(range().firstTrack(), 2);
    EXPECT_EQ(range().lastTrack(), 2);
    range().setFlag(PRangeSelection::kAllTracks, true);
    // A typed 7 is index 6, above the last track's index 2, which is raised to 6 to keep first <=
    // last.
    panel->getFirstTrackValue()->changeValue(7);
    EXPECT_FALSE(range().hasFlag(PRangeSelection::kAllTracks));
    EXPECT_EQ(range().firstTrack(), 6);
    EXPECT_EQ(range().lastTrack(), 6);
    // 8 is index 7 and already lies after the first track, so the first stays at 6.
    panel->getLastTrackValue()->changeValue(8);
    EXPECT_EQ(range().firstTrack(), 6);
    EXPECT_EQ(range().lastTrack(), 7);

    // The upward step of a track box goes to the track above: a lower number.
    panel->getFirstTrackValue()->increment();
    // From 7 the upward step gives 6, which is index 5; the decrement below returns to 7, index 6.
    EXPECT_EQ(panel->getFirstTrackValue()->getValue(), 6);
    EXPECT_EQ(range().firstTrack(), 5);
    panel->getFirstTrackValue()->decrement();
    EXPECT_EQ(range().firstTrack(), 6);
}

// Switching the editor's time scale to samples must reach the panel's values, yet leave the range
// at exactly 10 s and 12 s.
TEST_F(RangePanelTest, TheDisplayFormatChangesTheTextsNotTheRange)
{
    makePanel(&range());
    run();
    CmStr before, after;
    panel->getStartValue()->getString(before);
    scene->editor()->getTimeScale()->setDisplayFormat(kDomainSamples);
    panel->getStartValue()->getString(after);
    EXPECT_EQ(panel->getStartValue()->getTime().getDomain().getId(), kDomainSamples);
    EXPECT_EQ(panel->getLengthValue()->getDomain().getId(), kDomainSamples);
    // The same instant is written in two formats, so differing texts show that the field took over
    // the new one.
    EXPECT_NE(before.compare(after.text()), 0) << before.text() << " / " << after.text();
    EXPECT_EQ(range().getStart().getValue(), 10.0);
    EXPECT_EQ(range().getEnd().getValue(), 12.0);
}

// The loose range is built on the view with no second argument object, and its panel has the three
// time fields but neither track box; the track getters then answer null.
TEST_F(RangePanelTest, WithoutRowsNoTrackBoxes)
{
    PRangeSelection loose(scene->view(), nullptr);
    loose.setRange(seconds(1), seconds(2));
    makePanel(&loose);
    EXPECT_EQ(panel->getFirstTrackValue(), nullptr);
    EXPECT_EQ(panel->getLastTrackValue(), nullptr);
    std::vector<UView*> children;
    panel->getChildren(children);
    EXPECT_EQ(children.size(), 3u);
    // Closed here because loose is a local of this test and is destroyed before the fixture's
    // destructor could close the panel.
    closePanel();
    // Without a range the panel stays empty.
    makePanel(nullptr);
    children.clear();
    panel->getChildren(children);
    EXPECT_TRUE(children.empty());
    // No expectation follows: the call has to get through with neither a range nor a sender.
    panel->update(nullptr, 1);
}

// UInverseIntValue swaps the two steps: increment lowers the number and decrement raises it, while
// setValue works as usual.
TEST(InverseIntValueTest, StepsRunTheOtherWayAndTheRegistryMakesOne)
{
    UInverseIntValue value(1, 10);
    value.setValue(5);
    value.increment();
    EXPECT_EQ(value.getValue(), 4);
    value.decrement();
    value.decrement();
    // From 4, two decrements go up through 5 to 6.
    EXPECT_EQ(value.getValue(), 6);
    value.setValue(1);
    value.increment();
    // The limits swap roles too: increment stops at the minimum 1, decrement at the maximum 10.
    EXPECT_EQ(value.getValue(), 1) << "nothing past the limit";
    value.setValue(10);
    value.decrement();
    EXPECT_EQ(value.getValue(), 10);
    // Made by class name, the object gets the default range 0 to 1. The isA check comes first
    // because the casts below are unchecked.
    CmObject* made = FClassRegistry::getRegistry().createObject("UInverseIntValue");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("UIntValue"));
    EXPECT_EQ(static_cast<UIntValue*>(made)->getMin(), 0);
    EXPECT_EQ(static_cast<UIntValue*>(made)->getMax(), 1);
    CmObject* copy = made->clone();
    ASSERT_NE(copy, nullptr);
    // The clone must keep the derived class, or a copied track box would step the ordinary way. It
    // has a reference of its own and is released separately.
    EXPECT_STREQ(copy->getClassName(), "UInverseIntValue");
    copy->release();
    made->release();
}

}} // namespace
} // namespace lumetra::testing
