// The SDL2 twin of AutoTrackViewSeenTest: the two lanes, before and after a point is
// dragged, on the SDL2 backend show in the host window the pixels the headless server
// captures.

#include "project/tracks/automation/PAutoTrackView.h"
#include "project/tracks/automation/PDeviceTrackView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editors/timeview/PTimeScale.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "devices/core/PortReference.h"
#include "model/MContext.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/automation/tests/AutomationTestSupport.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A volume and a pan lane of one track at 100 pixels a second, in a window of their own;
// with the group row, a group channel's plain row under them.
class LaneScene : protected test::AutomatedProject {
public:
    // The scene is complete when the constructor returns: project, window, views, the optional
    // drag and a last repaint. Failed checks here are EXPECTs, since gtest's ASSERT macros return
    // from the function and cannot be used in a constructor.
    LaneScene(UController& controller, bool dragged, bool groupRow = false)
    {
        // The transport is reset before the project is built and again in the destructor, so a
        // scene neither starts from the state of an earlier one nor leaves its own behind.
        TGTransport::resetForTesting();
        build();
        automation().setReadEnabled(true);
        EXPECT_TRUE(trackEvent->activate());
        // One scale serves both lanes and the group row, so a given time falls at the same x in
        // each. At 0.01 seconds a pixel, the volume points at 1, 2 and 3 seconds lie at x 100, 200
        // and 300.
        scale_ = new PTimeScale();
        scale_->setEnd(TTime(gSecondsDomain, 3600.0));
        scale_->setMinResolution(0.0001);
        scale_->setResolution(0.01);
        MAutomationTrackEvent* volume = node->createTrackEvent(1);
        MAutomationTrackEvent* pan = node->createTrackEvent(PAutoTrackView::kPanTag);
        test::addPoints(volume->getNode(), {{1.0, 0.0f}, {2.0, 0.5f}, {3.0, 1.0f}});
        test::addPoints(pan->getNode(), {{0.5, 0.5f}, {2.5, 0.25f}});
        // The content is 400 wide and 100 high, enough for lanes ending at 94. The group row ends
        // at 119, so with it the window's bottom moves to 170, which gives 130 rows.
        window_ = new UDocWindow(URect(40, 40, 440, groupRow ? 170 : 140), UWindow::kStyleCloseBox, "lanes");
        controller.addDocumentWindow(window_);
        window_->show();
        lanes_[0] = lane(volume, URect(0, 0, 400, 44));
        lanes_[1] = lane(pan, URect(0, 50, 400, 94));
        // The first lane alone gets a tool, because the drag below looks up its manipulator
        // through that lane's tool.
        lanes_[0]->setTool(new GSelectTool());
        if (groupRow) {
            PortReference connection;
            connection.initNamed("Group 1");
            group_ = new MDeviceTrackEvent(root, connection, MDeviceTrackEvent::kGroupType);
            context_ = new MEditContext(root, group_->getNode());
            // The factory returns the base type, so the class is checked by name before the static
            // cast relies on it.
            CmObject* made = PDeviceTrackView::create(group_, context_);
            EXPECT_TRUE(made && made->isA("PDeviceTrackView"));
            row_ = static_cast<PDeviceTrackView*>(made);
            row_->setTimeScale(scale_);
            row_->setFrame(URect(0, 100, 400, 119), false);
            window_->addChild(row_);
        }
        if (dragged) {
            // The point at 2 seconds with value 0.5 is at x = 2 / 0.01 = 200 and, in a lane 44
            // high, at y = 22. The lane is at the window's origin, so lane and window coordinates
            // agree here.
            GManipulator* drag = lanes_[0]->findObjectAt(lanes_[0]->getTool(), UPoint(200, 22));
            EXPECT_TRUE(drag && drag->isA("GDirectManipulator"));
            if (drag) {
                // The state is set before each step, so the lane sees a start, a move and an end
                // in that order. The end repeats the position of the move, leaving the point at x
                // 250, which is 2.5 seconds.
                for (auto [state, where] : {std::pair{GManipulator::kStarting, UPoint(200, 22)},
                                            std::pair{GManipulator::kDragging, UPoint(250, 12)},
                                            std::pair{GManipulator::kEnding, UPoint(250, 12)}}) {
                    drag->setState(state);
                    EXPECT_TRUE(lanes_[0]->manipulationStep(drag, where));
                }
                // The manipulator found above is the caller's to release, once the ending step has
                // been taken.
                drag->release();
            }
        }
        settle(controller, 10);
        // The whole window is invalidated after the first settling, so the captured picture comes
        // from a full repaint and not just from the areas the drag touched.
        window_->invalidateAll();
        settle(controller, 30);
    }
    // Views go first, then the row's context and track, then the scale, and the project last,
    // since each of these is used by what was released before it.
    ~LaneScene()
    {
        // The rows go before the project they show.
        for (PAutoTrackView* view : lanes_)
            if (window_->removeChild(view))
                view->release();
        // The row, context and group stay null in a scene built without the group row, hence the
        // checks.
        if (row_ && window_->removeChild(row_))
            row_->release();
        if (context_)
            context_->release();
        if (group_)
            group_->release();
        scale_->release();
        destroy();
        TGTransport::resetForTesting();
    }
    UWindow* window() const { return window_; }

private:
    PAutoTrackView* lane(MAutomationTrackEvent* event, const URect& frame)
    {
        auto* view = new PAutoTrackView(event, nullptr);
        view->setTimeScale(scale_);
        view->setFrame(frame, false);
        window_->addChild(view);
        return view;
    }

    PTimeScale* scale_ = nullptr;
    UDocWindow* window_ = nullptr;
    // Top to bottom: volume, then pan. Both are set by the constructor.
    PAutoTrackView* lanes_[2] = {nullptr, nullptr};
    MDeviceTrackEvent* group_ = nullptr;
    MEditContext* context_ = nullptr;
    PDeviceTrackView* row_ = nullptr;
};

raster::PixelMap showLanes(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen, bool dragged,
                           bool groupRow = false)
{
    // The scene is made inside the callback because it needs the controller handed to it. The
    // flags are captured by value, and the unique_ptr passes the scene's lifetime to the capture
    // helper.
    return captureTwinWindow(server, screen, [dragged, groupRow](UController& controller) {
        return std::make_unique<LaneScene>(controller, dragged, groupRow);
    });
}

TEST(AutoTrackViewSeenSdlTwin, TheLanesBeforeAndAfterADragShowAsTheHeadlessServerCapturesThem)
{
    // Each pass has its own twin and builds its own scene, so the dragged picture does not depend
    // on the pass before it.
    for (bool dragged : {false, true}) {
        SdlTwin twin;
        LUMETRA_NEED_SDL_DISPLAY(twin);
        UserFolders folders;
        twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
            return showLanes(server, screen, dragged);
        });
        // The two captures are compared after the run has filled them. The "-sdl" ending keeps
        // these golden names apart from those of AutoTrackViewSeenTest.
        expectGolden(twin.hostCapture(), twin.headlessCapture(),
                     dragged ? "automation-lanes-after-sdl" : "automation-lanes-before-sdl", 0);
    }
}

TEST(AutoTrackViewSeenSdlTwin, TheGroupChannelsRowUnderTheLanesShowsAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // No drag, with the group row: the picture differs from the undragged lanes by the row and
        // the taller window.
        return showLanes(server, screen, false, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "automation-group-row-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
