// Clicks and releases routed into window content through the headless server, the
// mouse-over view and its cursor, tracking pauses, and the window dragger.

#include <gtest/gtest.h>

#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowDragger.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using MouseRouting = WindowTest;

class Dragger : public WindowTest {
protected:
    // A drag whose every step an idle pass sees, held still before the release.
    void dragSlowly(raster::Point from, raster::Point to, int steps = 10)
    {
        host.press(from);
        for (int i = 1; i <= steps; ++i)
            host.hold(20).moveTo(raster::pt(from.h + (to.h - from.h) * i / steps, from.v + (to.v - from.v) * i / steps));
        // The idle passes follow the mouse every few ticks: the last one must see it still.
        host.hold(150).release();
        run();
    }
};

std::vector<std::string> only(const Journal& journal, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : journal)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

TEST_F(MouseRouting, ClicksOutsideAModalDialogAreSwallowedButTheReleaseArrives)
{
    auto* document = open<UDocWindow>(URect(100, 100, 400, 300), "document");
    auto* view = new MouseView(URect(0, 0, 300, 200), "view", false, &journal);
    document->addChild(view);
    auto* dialog = new UModalDialog(URect(600, 200, 800, 400), 0, "dialog", &journal);
    auto* button = new MouseView(URect(0, 0, 200, 200), "button", false, &journal);
    button->onDown = [&] { controller->endModal(dialog); };
    dialog->addChild(button);
    host.hold(50).press(at(document, 30, 40)).hold(50).release().hold(50).click(at(dialog, 5, 6));
    controller->runModal(dialog);
    EXPECT_EQ(only(journal, "view"), std::vector<std::string>{"view up 30,40"});
    EXPECT_EQ(only(journal, "button down"), (std::vector<std::string>{"button down 5,6"}));
    dialog->hide();
    dialog->release();

    // Within a modal session, the release goes only to the session's dialog.
    UModalDialog progress(URect(600, 200, 800, 400), 0, "progress");
    progress.retain();
    controller->beginModalSession(&progress);
    journal.clear();
    controller->mouseDown(UPoint(130, 140));
    controller->mouseUp(UPoint(130, 140));
    EXPECT_TRUE(only(journal, "view").empty());
    controller->endModalSession(&progress);
    controller->mouseUp(UPoint(130, 140));
    EXPECT_EQ(only(journal, "view"), std::vector<std::string>{"view up 30,40"});
}

TEST_F(MouseRouting, AClickInAnInactiveWindowBringsItForwardFirst)
{
    auto* back = open<UDocWindow>(URect(100, 100, 400, 300), "back");
    back->addChild(new MouseView(URect(0, 0, 300, 200), "backview", false, &journal));
    open<UDocWindow>(URect(500, 100, 800, 300), "front");
    journal.clear();
    host.click(at(back, 10, 10));
    run();
    const auto activated = std::find(journal.begin(), journal.end(), "back activated");
    const auto down = std::find(journal.begin(), journal.end(), "backview down 10,10");
    ASSERT_NE(activated, journal.end());
    ASSERT_NE(down, journal.end());
    EXPECT_LT(activated, down);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
}

TEST_F(MouseRouting, TheMouseOverViewIsFoundByDescentAndLetGoWhenLeft)
{
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "window");
    // A plain group holding a claiming view and, in front of it, a view that does not claim.
    auto* group = new UView(URect(0, 0, 200, 150), "group");
    auto* claimer = new MouseView(URect(10, 10, 110, 60), "claimer", true, &journal);
    auto* passive = new MouseView(URect(50, 30, 150, 100), "passive", false, &journal);
    group->addChild(claimer);
    group->addChild(passive);
    window->addChild(group);
    // Behind the group, in the window: never reached while the group is under the point.
    auto* behind = new MouseView(URect(0, 0, 300, 200), "behind", true, &journal);
    window->addChild(behind);
    window->bringChildToFront(group);

    controller->updateMouseOver(UPoint(100 + 20, 100 + 20));
    EXPECT_EQ(controller->getMouseOverView(), claimer);
    // Moves inside go to the view; it keeps the mouse.
    journal.clear();
    controller->updateMouseOver(UPoint(100 + 30, 100 + 25));
    EXPECT_EQ(journal, std::vector<std::string>{"claimer move 20,15"});
    // The passive view in front is passed over; behind it the claimer is found.
    controller->setMouseOverView(nullptr);
    journal.clear();
    controller->updateMouseOver(UPoint(100 + 60, 100 + 40));
    EXPECT_EQ(journal, (std::vector<std::string>{"passive enter 10,10", "claimer enter 50,30"}));
    EXPECT_EQ(controller->getMouseOverView(), claimer);

    // Leaving: the claimer hears it and the cursor it set goes back to the arrow.
    claimer->setCursor(UCursor::createStandard());
    const int arrows = controller->getArrowCursorCount();
    journal.clear();
    controller->updateMouseOver(UPoint(100 + 180, 100 + 140));
    EXPECT_EQ(journal.front(), "claimer leave 170,130");
    EXPECT_NE(controller->getMouseOverView(), claimer);
    EXPECT_GT(controller->getArrowCursorCount(), arrows);
    EXPECT_EQ(controller->getCursorOwner(), nullptr);
}

TEST_F(MouseRouting, AViewThatHoldsOnLeaveKeepsGettingMoves)
{
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "window");
    auto* dragging = new MouseView(URect(10, 10, 60, 60), "dragging", true, &journal);
    dragging->holdsOnLeave = true;
    window->addChild(dragging);
    controller->updateMouseOver(UPoint(120, 120));
    ASSERT_EQ(controller->getMouseOverView(), dragging);
    journal.clear();
    controller->updateMouseOver(UPoint(250, 250));
    EXPECT_EQ(journal, (std::vector<std::string>{"dragging leave 140,140", "dragging move 140,140"}));
    EXPECT_EQ(controller->getMouseOverView(), dragging);
}

TEST_F(MouseRouting, TheArrowIsSetOverUnclaimedContentExceptTheLastRowAndColumn)
{
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "window"); // 300 × 200
    window->addChild(new MouseView(URect(0, 0, 300, 200), "cover", false, nullptr));
    struct Case {
        int32_t x, y;
        bool arrow;
    } cases[] = {{0, 0, true}, {150, 100, true}, {298, 198, true}, {299, 100, false},
                 {100, 199, false}, {299, 199, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const int before = controller->getArrowCursorCount();
        controller->updateMouseOver(UPoint(100 + c.x, 100 + c.y));
        EXPECT_EQ(controller->getArrowCursorCount() > before, c.arrow);
    }
}

TEST_F(MouseRouting, ABusyCursorOrAPausedTrackingFreezesTheMouseOver)
{
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "window");
    auto* claimer = new MouseView(URect(0, 0, 100, 100), "claimer", true, &journal);
    window->addChild(claimer);
    UController::setBusyCursorForced(true);
    const int arrows = controller->getArrowCursorCount();
    controller->updateMouseOver(UPoint(120, 120));
    EXPECT_EQ(controller->getMouseOverView(), nullptr);
    EXPECT_EQ(controller->getArrowCursorCount(), arrows);
    UController::setBusyCursorForced(false);

    // Pausing answers the previous state; resuming looks again at once.
    EXPECT_FALSE(controller->setMouseTrackingPaused(true));
    controller->updateMouseOver(UPoint(120, 120));
    EXPECT_EQ(controller->getMouseOverView(), nullptr);
    controller->setMousePosition(UPoint(120, 120));
    host.moveTo(raster::pt(120, 120));
    run();
    EXPECT_TRUE(controller->setMouseTrackingPaused(false));
    EXPECT_EQ(controller->getMouseOverView(), claimer);
}

TEST_F(MouseRouting, ToolTipsFollowTheMouseOnlyWhileEnabled)
{
    static int tracked = 0;
    tracked = 0;
    UController::setToolTipTracker([](UWindow*, const UPoint&) { ++tracked; });
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "window");
    auto* claimer = new MouseView(URect(0, 0, 100, 100), "claimer", true, nullptr);
    window->addChild(claimer);
    controller->updateMouseOver(UPoint(120, 120));
    EXPECT_GT(tracked, 0);
    tracked = 0;
    UController::setToolTipsEnabled(false);
    controller->updateMouseOver(UPoint(130, 130));
    EXPECT_EQ(tracked, 0);
    EXPECT_EQ(controller->getMouseOverView(), claimer); // tracking goes on
    UController::setToolTipsEnabled(true);
    UController::setToolTipTracker(nullptr);
}

// --- The window dragger -----------------------------------------------------------------

TEST(WindowDraggerZones, FivePixelsInsideEachEdgeAndTheirCursors)
{
    // A 100 × 80 window: x < 5 is the left zone, x > 95 the right one; y likewise.
    struct Case {
        int32_t x, y;
        int32_t hx, hy;
        int32_t cursor;
    } cases[] = {
        {4, 40, -1, 0, 5},   {5, 40, 0, 0, 0},    {-3, 40, -1, 0, 5}, {95, 40, 0, 0, 0},
        {96, 40, 1, 0, 5},   {50, 4, 0, -1, 6},   {50, 5, 0, 0, 0},   {50, 75, 0, 0, 0},
        {50, 76, 0, 1, 6},   {0, 0, -1, -1, 7},   {99, 79, 1, 1, 7},  {99, 0, 1, -1, 8},
        {0, 79, -1, 1, 8},   {50, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t hx = 9;
        int32_t hy = 9;
        UWindowDragger::zoneAt(UPoint(c.x, c.y), 100, 80, hx, hy);
        EXPECT_EQ(hx, c.hx) << c.x << "," << c.y;
        EXPECT_EQ(hy, c.hy) << c.x << "," << c.y;
        EXPECT_EQ(UWindowDragger::cursorFor(hx, hy), c.cursor) << c.x << "," << c.y;
    }
}

using DraggerMaking = AppTest;

TEST_F(DraggerMaking, TheApplicationMakesTheOneDragger)
{
    TestApplication app;
    CmObject* made = app.createWindowDragger();
    EXPECT_TRUE(made->isA("UWindowDragger"));
    EXPECT_EQ(UWindowDragger::getInstance(), made);
    made->release();
    EXPECT_EQ(UWindowDragger::getInstance(), nullptr);
}

TEST_F(Dragger, AFramelessResizableWindowResizesFromItsEdges)
{
    UWindowDragger dragger;
    const uint32_t frameless = UWindow::kStyleFrameless | UWindow::kStyleResizable;
    auto* window = open<UDocWindow>(URect(200, 200, 400, 360), "frameless", frameless);
    // Inside the zone along the edge; the middle is no zone.
    EXPECT_TRUE(window->onMouseEnter(UPoint(2, 50)));
    EXPECT_TRUE(window->onMouseEnter(UPoint(197, 50)));
    EXPECT_FALSE(window->onMouseEnter(UPoint(50, 50)));
    // A maximized window or one with a frame is not resized from its edges.
    window->setMaximized(true);
    EXPECT_FALSE(window->onMouseEnter(UPoint(2, 50)));
    window->setMaximized(false);
    auto* framed = open<UDocWindow>(URect(500, 200, 700, 360), "framed", UWindow::kStyleResizable);
    EXPECT_FALSE(framed->onMouseEnter(UPoint(2, 50)));

    // Dragging the right edge 30 px to the right (through the server).
    dragSlowly(at(window, 198, 50), at(window, 228, 50));
    EXPECT_EQ(window->getFrame(), URect(200, 200, 430, 360));
    EXPECT_FALSE(dragger.isDragging());
}

TEST_F(Dragger, TheLeftEdgeResizesToTheMinimumKeepingTheRightEdge)
{
    UWindowDragger dragger;
    const uint32_t style = UWindow::kStyleFrameless | UWindow::kStyleResizable | UWindow::kStyleDragByBackground;
    auto* window = open<UDocWindow>(URect(200, 200, 400, 360), "frameless", style);
    window->setSizeLimits(URect(120, 60, 1000, 1000));
    // 3 px from the left edge, 150 px to the right: 50 wide would be under the minimum.
    dragSlowly(at(window, 3, 50), at(window, 153, 50));
    EXPECT_EQ(window->getFrame(), URect(280, 200, 400, 360)) << "left = right - minimum width";
    // One pixel more than the minimum is taken as it is.
    dragSlowly(at(window, 3, 50), at(window, 2, 50));
    EXPECT_EQ(window->getFrame().getWidth(), 121);
}

TEST_F(Dragger, TenPixelsInsideMovesOnlyAWindowDraggedByItsBackground)
{
    UWindowDragger dragger;
    const uint32_t frameless = UWindow::kStyleFrameless | UWindow::kStyleResizable;
    auto* plain = open<UDocWindow>(URect(200, 200, 400, 360), "plain", frameless);
    dragSlowly(at(plain, 10, 50), at(plain, 60, 90));
    EXPECT_EQ(plain->getFrame(), URect(200, 200, 400, 360)) << "neither moved nor resized";
    auto* movable = open<UDocWindow>(URect(500, 200, 700, 360), "movable", frameless | UWindow::kStyleDragByBackground);
    dragSlowly(at(movable, 10, 50), at(movable, 60, 90));
    EXPECT_EQ(movable->getFrame(), URect(550, 240, 750, 400));
}

TEST_F(Dragger, AMoveKeepsTheMouseOnTheDesktop)
{
    UWindowDragger dragger;
    auto* window = open<UDocWindow>(URect(200, 200, 400, 360), "movable",
                                    UWindow::kStyleCloseBox | UWindow::kStyleDragByBackground);
    const URect desktop = UDesktop::getDesktopRect();
    // Grabbed 40, 30 inside; the mouse goes 300 px past the desktop's right edge.
    dragSlowly(at(window, 40, 30), raster::pt(desktop.right + 300, 230));
    // The server keeps its pointer on the last column (right - 1), inside the rect.
    EXPECT_EQ(window->getPosition(), UPoint(desktop.right - 1 - 40, 200)) << "the clamped mouse";
}

TEST_F(Dragger, ABackgroundDragKeepsTheOffsetAndPlacesUnchecked)
{
    UWindowDragger dragger;
    auto* window = open<UDocWindow>(URect(200, 200, 400, 360), "movable",
                                    UWindow::kStyleCloseBox | UWindow::kStyleDragByBackground);
    // Dragged by a point 40, 30 inside it, 100 px right and 50 down.
    dragSlowly(at(window, 40, 30), at(window, 140, 80));
    EXPECT_EQ(window->getPosition(), UPoint(300, 250));
    EXPECT_FALSE(UWindow::isUncheckedPlacement());
    // Far up: unchecked placement lets the content go under the menu bar.
    dragSlowly(at(window, 40, 30), raster::pt(340, 5));
    EXPECT_EQ(window->getPosition(), UPoint(300, -25));
    // The secondary button does not drag.
    controller->setClickButton(4);
    EXPECT_FALSE(dragger.mouseDown(window));
    controller->setClickButton(1);
    window->setMaximized(true);
    const UPoint maximized = window->getPosition();
    dragSlowly(raster::pt(maximized.x + 40, maximized.y + 60), raster::pt(maximized.x + 140, maximized.y + 160));
    EXPECT_EQ(window->getPosition(), maximized);
}

}} // namespace
} // namespace lumetra::testing
