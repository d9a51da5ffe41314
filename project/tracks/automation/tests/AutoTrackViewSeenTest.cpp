// Two automation lanes in a window as the headless server shows them, compared with each
// lane drawn alone at its rect, before and after a point is dragged with the select tool.

#include "project/tracks/automation/PAutoTrackView.h"
#include "project/tracks/automation/PDeviceTrackView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "devices/core/PortReference.h"
#include "model/MContext.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/automation/tests/AutomationTestSupport.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/draw/UColor.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Builds a small automated project with one shared time scale, shows its views in a window and
// compares the capture with a picture of the same views painted one by one in a scratch window.
// Each test adds points, places the views, captures the window through seenOf and then calls
// expectedOf with the same views and rects. Both pictures come from live views, so the expected
// one has to be made before the model changes again. Single pixels are also checked, because two
// equally blank pictures would match each other. The scale and project outlive the test body, so a
// test closes its windows before it ends.
class AutoTrackViewSeen : public WindowTest, protected test::AutomatedProject {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        build();
        automation().setReadEnabled(true);
        ASSERT_TRUE(trackEvent->activate());
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setMinResolution(0.0001);
        scale->setResolution(0.01);
    }
    // Runs after the test body has closed its windows. The scale goes before the project, and the
    // transport is reset last so the next test starts afresh.
    void TearDown() override
    {
        scale->release();
        destroy();
        TGTransport::resetForTesting();
    }
    // The frame is in window coordinates and the view is not yet in a window; the test adds it.
    // Sharing the scale keeps equal times at equal x in both lanes.
    PAutoTrackView* laneView(MAutomationTrackEvent* lane, const URect& frame)
    {
        auto* view = new PAutoTrackView(lane, nullptr);
        view->setTimeScale(scale);
        view->setFrame(frame, false);
        return view;
    }
    raster::PixelMap expectedOf(UWindow* scratch, const std::vector<Piece>& pieces)
    {
        return paintPiecesAlone(host, scratch, [&] { run(); }, pieces);
    }
    // Invalidates everything and runs the pending work before capturing, so the picture shows the
    // current model and not an earlier paint.
    raster::PixelMap seenOf(UWindow* window)
    {
        window->invalidateAll();
        run();
        return windowContentOf(host, window);
    }

    PTimeScale* scale = nullptr;
};

TEST_F(AutoTrackViewSeen, TwoLanesBeforeAndAfterAPointIsDragged)
{
    MAutomationTrackEvent* volume = node->createTrackEvent(1);
    MAutomationTrackEvent* pan = node->createTrackEvent(PAutoTrackView::kPanTag);
    ASSERT_TRUE(volume && pan);
    test::addPoints(volume->getNode(), {{1.0, 0.0f}, {2.0, 0.5f}, {3.0, 1.0f}});
    test::addPoints(pan->getNode(), {{0.5, 0.5f}, {2.5, 0.25f}});
    const URect frame(40, 40, 440, 140);
    UDocWindow* window = open<UDocWindow>(frame, "lanes");
    // Beside the scene's window, so that neither covers the other.
    UDocWindow* scratch = open<UDocWindow>(URect(480, 40, 880, 140), "alone");
    PAutoTrackView* first = laneView(volume, URect(0, 0, 400, 44));
    PAutoTrackView* second = laneView(pan, URect(0, 50, 400, 94));
    first->setTool(new GSelectTool());
    window->addChild(first);
    window->addChild(second);
    // Each rect repeats the frame its view was given, so the piece painted alone lands where the
    // window shows it. Changing a frame means changing its rect here too.
    const std::vector<Piece> pieces = {{first, URect(0, 0, 400, 44)}, {second, URect(0, 50, 400, 94)}};

    const raster::PixelMap before = seenOf(window);
    // With the variable set, its value is the start of the file name: "run1" gives
    // "run1-automation-lanes-before.png". Unset, getenv returns null and nothing is written.
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(before, std::string(dump) + "-automation-lanes-before.png");
    // The middle point's square where the mapping puts it: (200, 22).
    const uint32_t black = raster::Rgb::fromPacked(UColor::getNamedRGB(UColor::kBlack)).packed();
    EXPECT_EQ(before.color(200, 22).packed(), black);
    // Has to come before the drag: the pieces point at the live views, which would otherwise paint
    // the moved point.
    expectGolden(before, expectedOf(scratch, pieces), "automation-lanes-before");

    // The middle point dragged 50 pixels right and 10 rows up.
    GManipulator* drag = first->findObjectAt(first->getTool(), UPoint(200, 22));
    ASSERT_TRUE(drag && drag->isA("GDirectManipulator"));
    // Each step needs its state set first. The ending step stays at (250, 12), so it finishes the
    // drag without moving the point further.
    drag->setState(GManipulator::kStarting);
    ASSERT_TRUE(first->manipulationStep(drag, UPoint(200, 22)));
    drag->setState(GManipulator::kDragging);
    ASSERT_TRUE(first->manipulationStep(drag, UPoint(250, 12)));
    drag->setState(GManipulator::kEnding);
    ASSERT_TRUE(first->manipulationStep(drag, UPoint(250, 12)));
    drag->release();
    // x 250 at 0.01 seconds a pixel is 2.5 seconds. That is still between the neighbours at 1 and
    // 3, so the dragged point keeps index 1.
    EXPECT_DOUBLE_EQ(test::pointAt(volume->getNode(), 1)->getStart(), 2.5);

    const raster::PixelMap after = seenOf(window);
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(after, std::string(dump) + "-automation-lanes-after.png");
    EXPECT_EQ(after.color(250, 12).packed(), black);
    EXPECT_NE(after.color(200, 22).packed(), black) << "the square left its old place";
    // Guards against a repaint that shows the old picture: the two captures have to differ
    // somewhere.
    EXPECT_GT(compareImages(after, before, 0).count, 0);
    expectGolden(after, expectedOf(scratch, pieces), "automation-lanes-after");

    // Both windows are closed and the closing is run through before TearDown releases the scale
    // and the project that the views use.
    window->close();
    scratch->close();
    run();
}

TEST_F(AutoTrackViewSeen, AGroupChannelsPlainRowUnderTheLanes)
{
    MAutomationTrackEvent* volume = node->createTrackEvent(1);
    MAutomationTrackEvent* pan = node->createTrackEvent(PAutoTrackView::kPanTag);
    ASSERT_TRUE(volume && pan);
    test::addPoints(volume->getNode(), {{1.0, 0.25f}, {3.0, 0.75f}});
    test::addPoints(pan->getNode(), {{0.5, 0.5f}, {2.5, 0.25f}});
    // A group channel track whose device offers the row no parameter: the plain row.
    PortReference connection;
    connection.initNamed("Group 1");
    auto* group = new MDeviceTrackEvent(root, connection, MDeviceTrackEvent::kGroupType);
    // The row's context is over the track's own (empty) node, as the project window makes it.
    auto* context = new MEditContext(root, group->getNode());
    // The result has the base type, so its class is checked before the cast; the ASSERT ends the
    // test if creation gave null or another class.
    CmObject* made = PDeviceTrackView::create(group, context);
    ASSERT_TRUE(made && made->isA("PDeviceTrackView"));
    auto* row = static_cast<PDeviceTrackView*>(made);
    row->setTimeScale(scale);
    row->setFrame(URect(0, 100, 400, 119), false);

    UDocWindow* window = open<UDocWindow>(URect(40, 40, 440, 170), "rows");
    UDocWindow* scratch = open<UDocWindow>(URect(480, 40, 880, 170), "alone");
    // Neither lane gets a tool here, since nothing is dragged.
    PAutoTrackView* first = laneView(volume, URect(0, 0, 400, 44));
    PAutoTrackView* second = laneView(pan, URect(0, 50, 400, 94));
    window->addChild(first);
    window->addChild(second);
    window->addChild(row);
    const std::vector<Piece> pieces = {
        {first, URect(0, 0, 400, 44)}, {second, URect(0, 50, 400, 94)}, {row, URect(0, 100, 400, 119)}};
    const raster::PixelMap shown = seenOf(window);
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(shown, std::string(dump) + "-automation-group-row.png");
    // Without a skin colour the row is the palette's colour 6 all over.
    const uint32_t fill = raster::Rgb::fromPacked(UColor::getNamedRGB(PDeviceTrackView::kFallbackColour)).packed();
    // The samples lie at the row's top edge, near its left, in its middle and near its bottom
    // right corner, within the frame from (0, 100) to (400, 119).
    EXPECT_EQ(shown.color(10, 100).packed(), fill);
    EXPECT_EQ(shown.color(10, 105).packed(), fill);
    EXPECT_EQ(shown.color(390, 117).packed(), fill);
    EXPECT_EQ(shown.color(200, 110).packed(), fill);
    // y 40 is inside the first lane, which ends at 44, so this shows that the fill has not spread
    // over the lanes.
    EXPECT_NE(shown.color(10, 40).packed(), fill);
    expectGolden(shown, expectedOf(scratch, pieces), "automation-group-row");

    window->close();
    scratch->close();
    run();
    // Released after the windows are closed, because the row was made from both, and before
    // TearDown destroys the project whose root they were built on.
    context->release();
    group->release();
}

}} // namespace
} // namespace lumetra::testing
