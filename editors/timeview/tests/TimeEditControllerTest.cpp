// The time edit controller in an editor window on the headless server: the visible range
// and its margins, zooming around an anchor, the transport cursor with autoscroll, the
// insert position, the editor settings and the window layout attributes.

#include "editors/timeview/tests/TimeEditorFixture.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "editors/timeview/PTimeScale.h"
#include "ui/windows/UView.h"

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using TimeEditControllerTest = TimeEditorTest;

// The numbers in these tests rest on the fixture's start: a view 400 pixels wide at scroll 0, with
// 0.1 s to a pixel, so that 60 s lies at pixel 600. A visible range sets both figures at once: 20
// s over 400 pixels gives 0.05 s a pixel, and a start of 100 s then lies at pixel 2000. Messages
// offered to the editor answer 1 when handled and -1 when refused.
TEST_F(TimeEditControllerTest, VisibleRangeSetsResolutionAndScroll)
{
    // The expected value goes through float because the resolution carries float precision. The
    // plain double 0.1 is about 1.5e-9 away from it and would miss the tolerance of 1e-12.
    EXPECT_NEAR(scale->getResolution(), double(float(0.1)), 1e-12);
    EXPECT_EQ(scrollPosition(), 0);
    ASSERT_TRUE(editor->setVisibleRange(seconds(100.0), seconds(120.0), true, false));
    EXPECT_NEAR(scale->getResolution(), double(float(0.05)), 1e-12);
    EXPECT_EQ(scrollPosition(), 2000);
    EXPECT_NEAR(visibleStart(), 100.0, 1e-4);
    EXPECT_NEAR(visibleEnd(), 120.0, 1e-4);
    EXPECT_NEAR(editor->getVisibleStartValue()->getTime().convertInto(gSecondsDomain), 100.0, 1e-4);
    // Empty or reversed ranges are refused and change nothing.
    for (double end : {100.0, 99.0}) {
        EXPECT_FALSE(editor->setVisibleRange(seconds(100.0), seconds(end), true, false));
        EXPECT_NEAR(scale->getResolution(), double(float(0.05)), 1e-12);
    }
    // The changing bit must be off again after accepted and refused calls alike.
    EXPECT_FALSE(editor->getState() & PTimeEditController::kChanging);
}

TEST_F(TimeEditControllerTest, WithoutAScrollViewNothingChanges)
{
    // A controller made outside the fixture has a time scale but no view to take a width from.
    // Both ways of zooming and the range query answer false, and the scale stays at its initial
    // resolution.
    PTimeEditController lone;
    EXPECT_FALSE(lone.setVisibleRange(seconds(0.0), seconds(10.0), true, false));
    EXPECT_FALSE(lone.zoomAround(seconds(1.0), true, true, 0.5f));
    TTime start, end;
    EXPECT_FALSE(lone.getVisibleRange(start, end));
    EXPECT_EQ(lone.getTimeScale()->getResolution(), PTimeScale::kInitialResolution);
}

TEST_F(TimeEditControllerTest, AScrollViewWithoutWidthRefusesARange)
{
    // Left and right are both 0, so 10 s would have to be spread over no pixels at all and no
    // resolution can follow from that.
    auto* narrow = new lumetra::UScrollView(URect(0, 0, 0, 100), 0, nullptr, 16);
    editor->setScrollView(narrow);
    const double before = scale->getResolution();
    EXPECT_FALSE(editor->setVisibleRange(seconds(0.0), seconds(10.0), true, false));
    EXPECT_EQ(scale->getResolution(), before);
    // The fixture's scroll view goes back in before the narrow one is released, so the editor is
    // not left with a view the test has given up.
    editor->setScrollView(unit->scroll);
    narrow->release();
}

TEST_F(TimeEditControllerTest, ASliderDragRunsTheInteractiveZoom)
{
    PTimeScaleValue* zoom = scale->getZoomValue();
    // Beginning an edit on the slider's value is what puts the editor into zooming, and ending it
    // takes the editor out again. In between, the slider leads and the scale follows, so a
    // resolution set from elsewhere must not move the slider under the user's hand.
    zoom->beginEdit();
    EXPECT_TRUE(editor->isZooming());
    EXPECT_TRUE(zoom->isEditing());
    const int32_t shown = zoom->getValue();
    scale->setResolution(scale->getResolution() * 2); // not written back while edited
    EXPECT_EQ(zoom->getValue(), shown);
    zoom->endEdit();
    EXPECT_FALSE(editor->isZooming());
}

TEST_F(TimeEditControllerTest, ANotifiedInsertPositionScrollsIntoViewWithTheMargin)
{
    editor->setInsertPositionEnabled(true);
    editor->getInsertPositionValue()->setTimeAndNotify(seconds(60.0)); // 600 px, right of 0 .. 400
    // The cursor is placed 39 pixels from the left edge: 600 - 39 gives scroll 561.
    EXPECT_EQ(scrollPosition(), 600 - 39);
    EXPECT_EQ(editor->getInsertCursorPixel(), 600);
    editor->getInsertPositionValue()->setTimeAndNotify(seconds(20.0)); // left of the view
    // Coming from the right, the cursor is placed 39 pixels from the right edge instead: 200 - 400
    // + 39 is -161, which is held at 0.
    EXPECT_EQ(scrollPosition(), 0);
}

TEST_F(TimeEditControllerTest, ZoomFullLeavesMarginsAndNeverStartsBelowZero)
{
    scale->setStart(seconds(0.0));
    scale->setEnd(seconds(200.0));
    // With the extra true the command is only asked whether it can run; the next line runs it.
    EXPECT_EQ(perform("Zoom", "Zoom Full", true), 1);
    EXPECT_EQ(perform("Zoom", "Zoom Full"), 1);
    // Margin 10 s each side; the start stays at 0: 0 .. 210 over 400 px.
    EXPECT_NEAR(scale->getResolution(), double(float(210.0 / 400)), 1e-9);
    EXPECT_EQ(scrollPosition(), 0);
    // The margin is a twentieth of the range on each side: 20 s between the locators gives 1 s, so
    // 99 to 121 s are shown, 22 s over 400 pixels. The 200 s above gave 10 s in the same way.
    TGTransport::instance().setLocators(seconds(100.0), seconds(120.0));
    EXPECT_EQ(perform("Zoom", "Zoom to Locators"), 1);
    EXPECT_NEAR(scale->getResolution(), double(float(22.0 / 400)), 1e-9);
    EXPECT_NEAR(visibleStart(), 99.0, 0.1);
}

TEST_F(TimeEditControllerTest, ZoomInCentresTheAnchorOrTheMiddle)
{
    ASSERT_TRUE(editor->setVisibleRange(seconds(100.0), seconds(140.0), true, false));
    const double before = scale->getResolution();
    // The transport position (0) lies outside: the middle of the view is the anchor.
    EXPECT_EQ(perform("Zoom", "Zoom In"), 1);
    EXPECT_NEAR(scale->getResolution(), double(float(before * PTimeEditController::kZoomInFactor)), 1e-12);
    // The tolerance leaves room for the scroll position, which is a whole number of pixels.
    EXPECT_NEAR((visibleStart() + visibleEnd()) / 2, 120.0, 0.2);
    // An anchor inside the view lands in its middle.
    editor->setTransportPosition(seconds(110.0));
    editor->zoomStep(true);
    EXPECT_NEAR((visibleStart() + visibleEnd()) / 2, 110.0, 0.2);
    // Without centre the anchor keeps its place on screen.
    int32_t xBefore = 0;
    // The place on screen is the pixel on the scale less the scroll position. Both change with the
    // zoom, and only their difference has to stay, within a pixel for rounding.
    scale->timeToPixel(seconds(112.0), xBefore);
    const int32_t offset = xBefore - scrollPosition();
    editor->zoomBy(seconds(112.0), 2.0f, true, false);
    int32_t xAfter = 0;
    scale->timeToPixel(seconds(112.0), xAfter);
    EXPECT_NEAR(xAfter - scrollPosition(), offset, 1);
}

TEST_F(TimeEditControllerTest, AutoscrollPagesJumpsBackAndStaysCentredWhenStationary)
{
    // The running transport device tells its listeners every position ("Locate").
    device.running = true;
    ASSERT_EQ(device.listeners, std::vector<CmObject*>{editor});
    // Width 400: margin 39. Visible 0..400 px; a cursor at 361 px (400 - 39) is still visible.
    locate(36.1);
    EXPECT_EQ(scrollPosition(), 0);
    locate(36.2); // 362 > 400 - 39: pages
    // Paging puts the cursor the margin from the left edge, at scroll 323, so that nearly the
    // whole width lies ahead of it before the next page.
    EXPECT_EQ(scrollPosition(), 362 - 39);
    EXPECT_EQ(editor->getTransportCursorPixel(), 362);
    EXPECT_EQ(unit->view->getCursorX(), 362);
    // Jumping back before the view: the cursor lands the margin from the right edge, never
    // below scroll 0.
    locate(20.0);
    EXPECT_EQ(scrollPosition(), 0); // 200 - 400 + 39 lies below 0
    // 600 pixels lie right of the view, so this pages to scroll 561 and sets up a jump back that
    // does not end at 0.
    locate(60.0);
    const int32_t paged = scrollPosition();
    locate(50.0); // 500 px lies left of the view
    EXPECT_LT(scrollPosition(), paged);
    // Scroll 139 shows the cursor at 361 pixels in the view, the last place that counts as
    // visible, so the next forward step over the margin pages again.
    EXPECT_EQ(scrollPosition(), 500 - 400 + 39);

    // The switch is static and so belongs to the class, not to this editor. With it on, the cursor
    // stays at 200, half of the 400 pixels, and the content moves under it: half a second later
    // the scroll is 5 pixels further, without paging.
    PTimeEditController::setStationaryCursors(true);
    locate(70.0);
    EXPECT_EQ(scrollPosition(), 700 - 200);
    locate(70.5);
    EXPECT_EQ(scrollPosition(), 705 - 200);
}

TEST_F(TimeEditControllerTest, AUserScrollDuringPlaybackStopsAutoscrollUntilAStoppedLocate)
{
    device.running = true;
    FMessage scroll("HorizontalScroll");
    offerMessage(editor, &scroll);
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 0);
    // The state bit records that a scroll, and not the autoscroll switch, turned autoscroll off.
    // It goes together with the value: the locate on the stopped transport below clears the bit
    // and sets the value back to 1.
    EXPECT_TRUE(editor->getState() & PTimeEditController::kAutoscrollStopped);
    // 80 s lies at pixel 800, far outside the view, and would page if autoscroll were on.
    editor->setTransportPosition(seconds(80.0)); // no paging while stopped by the user
    EXPECT_EQ(scrollPosition(), 0);
    device.running = false;
    locate(10.0);
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 1);
    EXPECT_FALSE(editor->getState() & PTimeEditController::kAutoscrollStopped);
    // A scroll while stopped leaves autoscroll alone.
    offerMessage(editor, &scroll);
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 1);
    // Locate is refused while the user scrolls and while detached.
    editor->setUserScrolling(true);
    FMessage message("Locate");
    message.setObject("Time", new TTime(gSecondsDomain, 5.0), 1);
    // The refusal comes from the user scrolling flag alone here, as the editor is still attached.
    EXPECT_EQ(offerMessage(editor, &message), -1);
    editor->setUserScrolling(false);
}

TEST_F(TimeEditControllerTest, InsertPositionDisablesAutoscrollAndStaysInTheRange)
{
    scale->setEnd(seconds(100.0));
    editor->getInsertPositionValue()->setTime(seconds(150.0));
    // The 150 s set before lie past the range end of 100 s. Enabling does not keep them and does
    // not pull them to the end either: the position reads 0.
    editor->setInsertPositionEnabled(true);
    EXPECT_FALSE(editor->getAutoscrollValue()->isEnabled());
    // Only the enabled state of autoscroll changes, not its value, so the user's choice is still
    // there when the insert position is switched off again.
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 1);
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 0.0);
    // A click in the view moves it, snapped while snap is on; one left of the range start
    // gives 0.
    unit->view->onMouseUp(UPoint(127, 10));
    // Pixel 127 is 12.7 s. The snapped click goes down to 12, where the nearest whole second would
    // be 13.
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 12.0);
    editor->getSnapValue()->setValue(0);
    unit->view->onMouseUp(UPoint(123, 10));
    EXPECT_NEAR(editor->getInsertPosition().convertInto(gSecondsDomain), 12.3, 1e-4);
    EXPECT_EQ(editor->getInsertCursorPixel(), 123);
    // The range now begins at 1 s, yet a click left of it gives 0 and not the new start.
    scale->setStart(seconds(1.0));
    unit->view->onMouseUp(UPoint(-50, 10));
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 0.0);
    // The ruler's flag keeps clicks from moving it.
    unit->view->setViewerFlag(PTimeView::kNoInsertClick, true);
    unit->view->onMouseUp(UPoint(200, 10));
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 0.0);
    editor->setInsertPositionEnabled(false);
    EXPECT_TRUE(editor->getAutoscrollValue()->isEnabled());
}

TEST_F(TimeEditControllerTest, SnapQueryAnswersWithoutToggling)
{
    EXPECT_EQ(editor->getSnapValue()->getValue(), 1); // "Snap State" defaults to on
    // The query answers 1 for a command that is available, and the value must still be 1 after it.
    // The same call without the extra true flips the value and passes the new state on to the
    // unit.
    EXPECT_EQ(perform("Edit", "Snap On/Off", true), 1);
    EXPECT_EQ(editor->getSnapValue()->getValue(), 1);
    perform("Edit", "Snap On/Off");
    EXPECT_EQ(editor->getSnapValue()->getValue(), 0);
    EXPECT_EQ(unit->snapStatus, 0) << "the units hear the switch";
    perform("Edit", "Snap On/Off");
    EXPECT_EQ(unit->snapStatus, 1);
    EXPECT_EQ(perform("Edit", "Autoscroll", true), 1);
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 1);
    perform("Edit", "Autoscroll");
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 0);
}

TEST_F(TimeEditControllerTest, SettingsRoundTripAndStoredZoomFactors)
{
    // The test works on a section object of its own and hands it to the editor for both writing
    // and reading.
    FDefaults section("PTimeEditController", 1);
    PTimeEditController::initSettingsDefaults(section, true);
    EXPECT_EQ(section.getInt("Show Info"), 1);
    EXPECT_EQ(section.getInt("Display Format"), -1);
    EXPECT_EQ(section.getInt("Snap State"), 1);
    EXPECT_EQ(section.getInt("Scale Mode Seconds"), 3);

    // Zoomed out fully stores -1.0, within 1e-07.
    scale->setResolution(scale->getMaxResolution());
    editor->writeSettings(section);
    EXPECT_EQ(section.getDouble("Window Zoom Factor"), -1.0);
    // Any resolution other than the largest is stored as it is: 20 s over 400 pixels gives 0.05.
    ASSERT_TRUE(editor->setVisibleRange(seconds(0.0), seconds(20.0), true, false));
    editor->writeSettings(section);
    EXPECT_NEAR(section.getDouble("Window Zoom Factor"), double(float(0.05)), 1e-12);
    EXPECT_EQ(section.getInt("Display Format"), kDomainSeconds);

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Of the negative numbers only -1.0 has a meaning, the largest resolution, here 100000. Zero,
    // NaN, both infinities and -0.5 are not usable resolutions, and the editor fits the range
    // instead.
    const struct {
        double stored;
        double resolution; // 0: fits the range
    } cases[] = {{-1.0, 100000.0}, {0.0, 0.0}, {0.2, 0.2}, {nan, 0.0}, {inf, 0.0}, {-inf, 0.0}, {-0.5, 0.0}};
    // 400 s over 400 pixels makes the fitted resolution exactly 1.0.
    scale->setEnd(seconds(400.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        section.setDouble("Window Zoom Factor", c.stored);
        // Each case starts from the same resolution, so that the 100000 or 0.2 of an earlier one
        // cannot carry over.
        scale->setResolution(1.0);
        editor->readSettings(section);
        EXPECT_NEAR(scale->getResolution(), c.resolution == 0.0 ? 1.0 : c.resolution, 1e-9);
    }
    section.setInt("Display Format", kDomain25fps);
    section.setInt("Snap State", 0);
    section.setInt("Auto Scroll OnOff", 0);
    editor->readSettings(section);
    EXPECT_EQ(scale->getDisplayDomain().getId(), kDomain25fps);
    EXPECT_EQ(editor->getSnapValue()->getValue(), 0);
    EXPECT_EQ(editor->getAutoscrollValue()->getValue(), 0);
}

TEST_F(TimeEditControllerTest, ClosingWritesTheEditorKindsSettings)
{
    FDefaults* settings = editor->getSettings();
    ASSERT_NE(settings, nullptr);
    editor->getInsertPositionValue()->setTime(seconds(7.5));
    scale->setDisplayFormat(kDomain25fps);
    // The settings are written on this message, so everything they should hold has to be set on
    // the editor before it. Insert time, display format and resolution are all taken from their
    // state at that moment.
    FMessage close("Before Close");
    offerMessage(editor, &close);
    EXPECT_EQ(settings->getDouble("Insert Time"), 7.5);
    EXPECT_EQ(settings->getInt("Display Format"), kDomain25fps);
    EXPECT_NEAR(settings->getDouble("Window Zoom Factor"), double(float(0.1)), 1e-12);
    EXPECT_EQ(settings->getInt("PPQ Linear"), 0);
    // The next window of the kind opens as the defaults say.
    settings->setInt("Display Format", -1);
    // A stored factor of 0.0 makes the next reader fit its range instead of taking over this
    // test's zoom.
    settings->setDouble("Window Zoom Factor", 0.0);
    settings->setDouble("Insert Time", 0.0);
}

TEST_F(TimeEditControllerTest, LayoutAttributesOnlyWhileALayoutIsCapturedOrRestored)
{
    ASSERT_TRUE(editor->setVisibleRange(seconds(50.0), seconds(70.0), true, false));
    scale->getSnapValue()->setValue(1);
    FAttributes outside;
    editor->saveAttributes(outside);
    double value = 0;
    // Outside a layout the call leaves the attributes without the entry, so the lookup itself
    // fails, rather than finding a 0.
    EXPECT_FALSE(outside.getDouble("Zoom Left", value));

    // The flag is set on the window manager and not on the editor, and it stays on for the loading
    // below.
    UWindowManager::setLayoutInProgress(true);
    FAttributes layout;
    editor->saveAttributes(layout);
    ASSERT_TRUE(layout.getDouble("Zoom Left", value));
    EXPECT_NEAR(value, 50.0, 1e-3);
    int32_t snapMode = -1;
    EXPECT_TRUE(layout.getInt32("SnapMode", snapMode));
    EXPECT_EQ(snapMode, 1);

    // Range and snap choice are both moved away from the captured ones, so that the checks after
    // loading can only pass if the attributes were applied.
    ASSERT_TRUE(editor->setVisibleRange(seconds(0.0), seconds(300.0), true, false));
    scale->getSnapValue()->setValue(3);
    editor->loadAttributes(layout);
    EXPECT_NEAR(visibleStart(), 50.0, 1e-3);
    EXPECT_NEAR(visibleEnd(), 70.0, 0.01);
    EXPECT_EQ(scale->getSnapValue()->getValue(), 1);
    EXPECT_TRUE(editor->getState() & PTimeEditController::kRestored);

    // A stored range that is no range leaves the view as it is.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own cases on either side: every ordered comparison with it is false, so a
    // plain test for left not below right would let it through.
    for (const auto& [left, right] : {std::pair{nan, 10.0}, {5.0, nan}, {20.0, 20.0}, {30.0, 10.0}}) {
        FAttributes broken;
        broken.setFloat("Zoom Left", left);
        broken.setFloat("Zoom Right", right);
        editor->loadAttributes(broken);
        EXPECT_NEAR(visibleStart(), 50.0, 1e-3) << left << " " << right;
    }
}

TEST_F(TimeEditControllerTest, LaneRedrawsWaitForTheZoomToRestOnTheVirtualClock)
{
    // Work already waiting is run off first, so that the clock steps below measure only the redraw
    // asked for here.
    run();
    editor->setZooming(true);
    editor->setStateBits(PTimeEditController::kRedrawAfterZoom, true); // a lane skipped drawing
    host.hold(250);
    run();
    EXPECT_TRUE(editor->getState() & PTimeEditController::kRedrawAfterZoom) << "under 300 ms";
    // 250 + 100 makes 350 ms, past the limit of 300. The lanes are redrawn while the zoom is still
    // on, because it is the pause in zooming that counts, not its end.
    host.hold(100);
    run();
    EXPECT_FALSE(editor->getState() & PTimeEditController::kRedrawAfterZoom);
    EXPECT_TRUE(editor->isZooming());
    editor->setStateBits(PTimeEditController::kRedrawAfterZoom, true);
    editor->setZooming(false); // ending the zoom redraws at once
    // No clock step and no run come in between: the pending redraw has to be settled inside
    // setZooming itself.
    EXPECT_FALSE(editor->isRedrawPending());

    // A zoom step turns a pending zoom redraw into one after 200 ms.
    editor->setStateBits(PTimeEditController::kRedrawAfterZoom, true);
    editor->zoomStep(false);
    // Both bits are masked and compared with one, which shows that the step bit has replaced the
    // zoom bit and not merely joined it. The delay of 200 ms is then met from both sides, at 150
    // and at 250.
    EXPECT_EQ(editor->getState() & (PTimeEditController::kRedrawAfterZoom | PTimeEditController::kRedrawAfterStep),
              PTimeEditController::kRedrawAfterStep);
    host.hold(150);
    run();
    EXPECT_TRUE(editor->isRedrawPending());
    host.hold(100);
    run();
    EXPECT_FALSE(editor->isRedrawPending());
}

TEST_F(TimeEditControllerTest, ZoomSliderZoomsAroundTheInsertPosition)
{
    // 40 s over 400 pixels keeps 0.1 s a pixel, so the anchor at 10 s starts 100 pixels from the
    // left edge, the figure checked at the end.
    ASSERT_TRUE(editor->setVisibleRange(seconds(0.0), seconds(40.0), true, false));
    editor->getInsertPositionValue()->setTime(seconds(10.0));
    editor->setInsertPositionEnabled(true);
    // Set once more after enabling, as enabling can change the position; the anchor has to be 10 s
    // when the slider moves.
    editor->getInsertPositionValue()->setTime(seconds(10.0));
    PTimeScaleValue* zoom = scale->getZoomValue();
    const double lo = scale->getLowResolution(), hi = scale->getMaxResolution();
    // The exponent, about 5.13, bends the slider's course so that its middle lies 1/35 of the way
    // from the lowest to the largest resolution, since 0.5 to this power is 1/35. Most of the
    // slider's travel is thus left for the fine resolutions.
    const double k = std::log(1.0 / 35.0) / std::log(0.5);
    // 990 counts as 0.99 of the travel. The remaining 0.01 to the power 5.13 is about 5.5e-11,
    // which even with a largest resolution of 100000 adds only some 0.0000055 to the lowest one.
    zoom->changeValue(990);
    const double r = lo + (hi - lo) * std::pow(1.0 - 0.99, k);
    EXPECT_NEAR(scale->getResolution(), double(float(r)), 1e-9);
    int32_t x = 0;
    scale->timeToPixel(seconds(10.0), x);
    EXPECT_NEAR(x - scrollPosition(), 100, 1) << "the anchor keeps its place on screen";
}

TEST_F(TimeEditControllerTest, WorkAreaInsetsKeepNegativeOnesAndIgnoreNoChange)
{
    // An empty optional leaves the attribute out of the message altogether, which the editor
    // treats differently from a negative number.
    auto insets = [&](std::optional<int32_t> left, std::optional<int32_t> right) {
        FMessage message("WorkArea Insets");
        if (left)
            message.setInt("InsetLeft", *left);
        if (right)
            message.setInt("InsetRight", *right);
        return offerMessage(editor, &message);
    };
    // The rows run in order on one editor, so each builds on the one before. A negative inset
    // keeps that side's present value: -1 and 10 after 120 and 30 give 120 and 10. A missing one
    // counts as 0, which is how the fifth row clears the left side while its -1 keeps the right.
    const struct {
        std::optional<int32_t> left, right;
        int32_t expectLeft, expectRight;
    } cases[] = {
        {120, 30, 120, 30}, {-1, -5, 120, 30}, {120, 30, 120, 30}, {-1, 10, 120, 10}, {std::nullopt, -1, 0, 10},
        {std::nullopt, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        // The answer is 1 even for the third row, which repeats the insets already in force.
        EXPECT_EQ(insets(c.left, c.right), 1);
        EXPECT_EQ(editor->getLeftInset(), c.expectLeft);
        EXPECT_EQ(editor->getRightInset(), c.expectRight);
    }
}

TEST_F(TimeEditControllerTest, ADisplayFormatChangeReachesTheInsertPositionAndTheMouseTime)
{
    auto* mouse = static_cast<TTimeValue*>(editor->getNamedValue("mouseTimeValue"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->isEnabled());
    EXPECT_GE(0.0, mouse->getMinRaw()) << "the mouse time may be negative";
    EXPECT_EQ(editor->getNamedValue("unknown"), nullptr);
    // The format is set on the scale alone; the two time values of the editor have to follow it by
    // themselves.
    scale->setDisplayFormat(kDomain25fps);
    EXPECT_EQ(editor->getInsertPositionValue()->getDomain().getId(), kDomain25fps);
    EXPECT_EQ(mouse->getDomain().getId(), kDomain25fps);
}

TEST_F(TimeEditControllerTest, SnapRangeAndSnapperFollowTheSnapChoice)
{
    scale->getSnapValue()->setValue(2); // 100 ms
    FMessage message("GetSnapRange");
    // The sender puts a time object into the message, and the editor writes its answer into
    // "Result", here the 0.1 s of the chosen 100 ms.
    message.setObject("Result", new TTime(gSecondsDomain, 0.0), 1);
    EXPECT_EQ(offerMessage(editor, &message), 1);
    EXPECT_NEAR(static_cast<TTime*>(message.getObject("Result"))->convertInto(gSecondsDomain), 0.1, 1e-12);
    editor->getSnapValue()->setValue(0);
    EXPECT_EQ(offerMessage(editor, &message), -1) << "refused with snap off";

    PTimeSnapper snapper(unit);
    TTime t(gSecondsDomain, 1.26);
    // Snap was switched off above, yet a time is still snapped: 1.26 s goes to 1.3, the nearest
    // tenth. Only the snapping of points below heeds the switch.
    EXPECT_TRUE(snapper.snapTime(t, nullptr, 7)); // no direction: nearest
    EXPECT_NEAR(t.convertInto(gSecondsDomain), 1.3, 1e-12);
    int32_t x = 127;
    // The answer is true although the point stays where it is, so a caller cannot take it as a
    // sign that x was changed.
    EXPECT_TRUE(snapper.snapPoint(x, nullptr));
    EXPECT_EQ(x, 127) << "snap off leaves the point";
    editor->getSnapValue()->setValue(1);
    scale->getSnapValue()->setValue(3); // whole seconds: 10 px
    EXPECT_TRUE(snapper.snapPoint(x, nullptr));
    // The same pixel now moves: 127 lies between the whole seconds at 120 and 130, and 130 is
    // nearer.
    EXPECT_EQ(x, 130);
    PTimeSnapper loose;
    EXPECT_FALSE(loose.snapTime(t, nullptr, 0)) << "no unit, no scale";
}

TEST_F(TimeEditControllerTest, PreviewSwitchesFallBackWhenTheUnitDoesNotPreview)
{
    UValue* preview = editor->getNamedValue("preview");
    ASSERT_NE(preview, nullptr);
    // The switch takes the 1 and has to be back at 0 when changeValue returns, so that it does not
    // show a preview that is not running.
    preview->changeValue(1);
    EXPECT_EQ(preview->getValue(), 0);
    UValue* loop = editor->getNamedValue("previewLoop");
    loop->changeValue(1);
    EXPECT_EQ(loop->getValue(), 0);
}

TEST_F(TimeEditControllerTest, DetachingStopsListeningAndReattachingTakesTheDisplayedPosition)
{
    EXPECT_EQ(device.listeners.size(), 1u);
    EXPECT_TRUE(editor->setDetached(true));
    // The answer tells whether the state changed, so detaching an editor a second time gives
    // false.
    EXPECT_FALSE(editor->setDetached(true));
    EXPECT_TRUE(device.listeners.empty());
    // Nobody listens to the device at this moment, so the editor can only learn of 12.5 s by
    // asking for the displayed position when it is attached again.
    device.locate(seconds(12.5));
    EXPECT_TRUE(editor->setDetached(false));
    EXPECT_EQ(device.listeners.size(), 1u);
    EXPECT_EQ(editor->getTransportPosition().convertInto(gSecondsDomain), 12.5);
    // A locate reaching a detached editor is refused and ends its listening.
    editor->setDetached(true);
    // The editor is put back on the list by hand, as detaching has already taken it off. This is
    // the only way a locate can reach it in this state.
    device.addListener(editor);
    FMessage locateMessage("Locate");
    locateMessage.setObject("Time", new TTime(gSecondsDomain, 3.0), 1);
    EXPECT_EQ(offerMessage(editor, &locateMessage), -1);
    EXPECT_TRUE(device.listeners.empty());
    editor->setDetached(false);
    // The range clamp sets the insert position.
    scale->setEnd(seconds(100.0));
    // Unlike enabling with a position past the end, limiting holds it at the nearer border: 150 s
    // becomes 100, and -3 s becomes 0.
    editor->limitToRange(seconds(150.0));
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 100.0);
    editor->limitToRange(seconds(-3.0));
    EXPECT_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 0.0);
}

TEST_F(TimeEditControllerTest, AWiderWindowFitsARangeThatIsNowNarrower)
{
    scale->setEnd(seconds(30.0)); // 300 px at 0.1 s a pixel: narrower than the 400 of the client
    editor->onWindowResized(URect(0, 0, 300, 100), URect(0, 0, 400, 100));
    // The 30 s would leave 100 of the 400 pixels empty, so they are spread over the full width,
    // which gives 0.075 s a pixel.
    EXPECT_NEAR(scale->getResolution(), double(float(30.0 / 400)), 1e-12);
    const double before = scale->getResolution();
    editor->onWindowResized(URect(0, 0, 400, 100), URect(0, 0, 400, 120)); // height only
    EXPECT_EQ(scale->getResolution(), before);
}

TEST_F(TimeEditControllerTest, InfoLineAndOverviewArePlacedAboveTheLanes)
{
    // The root view begins with only the lanes at its top. Each strip that is shown pushes them
    // down by its own height: 15 for the info line and 20 for the overview, 35 together.
    auto* root = new UView(URect(0, 0, 400, 300), "root");
    auto* lanes = new UView(URect(0, 0, 400, 300), "lanes");
    root->addChild(lanes);
    auto* info = new UView(URect(0, 0, 400, 15), "info");
    auto* overview = new UView(URect(0, 0, 400, 20), "overview");
    editor->setRootView(root);
    editor->setInfoView(info);
    editor->setOverviewView(overview);
    UValue* showInfo = editor->getShowInfoValue();
    UValue* showOverview = editor->getShowOverviewValue();

    showInfo->changeValue(1);
    EXPECT_EQ(info->getParent(), root);
    EXPECT_EQ(lanes->getFrame().top, 15);
    EXPECT_TRUE(unit->view->hasViewerFlag(PTimeView::kRefreshPending));
    showOverview->changeValue(1);
    EXPECT_EQ(overview->getFrame().top, 15) << "below the info line";
    EXPECT_EQ(lanes->getFrame().top, 35);
    // A second 1 must not push the lanes down by another 20 pixels.
    showOverview->changeValue(1); // no change of the attached state: nothing moves
    EXPECT_EQ(lanes->getFrame().top, 35);
    // The command flips the switch, which was on, so the info line leaves the root and its value
    // falls to 0 with it.
    EXPECT_EQ(perform("Editors", "Show/Hide Infoview"), 1);
    EXPECT_EQ(info->getParent(), nullptr);
    EXPECT_EQ(showInfo->getValue(), 0);
    showOverview->changeValue(0);
    EXPECT_EQ(lanes->getFrame().top, 0);

    // Both strips are hidden by now, so the editor drops its pointers to them, and the test can
    // release its own references at the end.
    FMessage close("Before Close"); // strips not shown are let go
    offerMessage(editor, &close);
    EXPECT_EQ(editor->getInfoView(), nullptr);
    EXPECT_EQ(editor->getOverviewView(), nullptr);
    // Closing has written this test's state into the settings of the editor kind, so the starting
    // values are put back for the next window.
    FDefaults* settings = editor->getSettings();
    settings->setInt("Display Format", -1);
    settings->setDouble("Window Zoom Factor", 0.0);
    settings->setInt("Show Info", 1);
    settings->setInt("Show Overview", 0);
    // The editor is parted from the root before the root is released.
    editor->setRootView(nullptr);
    info->release();
    overview->release();
    root->release();
}

TEST_F(TimeEditControllerTest, StartUpHookRegistersTheDefaultKeys)
{
    // The start-up hook has to succeed first, as the lookups below expect the commands with their
    // keys already registered.
    ASSERT_TRUE(startTimeEditors());
    const struct {
        const char* category;
        const char* name;
        char key;
    } cases[] = {{"Edit", "Autoscroll", 'f'}, {"Edit", "Snap On/Off", 'j'}, {"Zoom", "Zoom In", 'h'}, {"Zoom", "Zoom Out", 'g'}};
    for (const auto& c : cases) {
        GCommand* command = GCommandManager::instance().findCommand(c.category, c.name);
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->getKey(0).character, c.key) << c.name;
        // The default keys are plain letters, so the first key of each command must carry no
        // modifier.
        EXPECT_EQ(command->getKey(0).modifiers, 0) << c.name;
    }
}

}} // namespace
} // namespace lumetra::testing
