// Group views on the headless window server: the sharing of space as groups dock, undock
// and the view resizes, the splitter bars dragged in outline and live modes, the context
// menu, the close box, the stored state of the groups, and groups dragged within a view,
// to another group view, out onto the desktop and back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Makes a plain view of the size noted for each name; none for other names.
class SizedFactory : public UViewFactory {
public:
    UView* createView(const char* name, CmObject*) override
    {
        const auto it = sizes.find(name);
        if (it == sizes.end())
            return nullptr;
        ++made;
        return new UView(URect(0, 0, it->second.x, it->second.y), name);
    }
    std::map<std::string, UPoint> sizes;
    int made = 0;
};

class GroupViews : public WindowTest {
protected:
    ~GroupViews() override
    {
        if (factory)
            factory->release();
        UCursor::releaseAll();
    }
    // A group view of the size at (0, 0) of a window at (100, 100).
    void make(uint16_t style, int32_t width, int32_t height)
    {
        window = open<UDocWindow>(URect(100, 100, 100 + width, 100 + height), "groups");
        view = new UGroupView(URect(0, 0, width, height), "gv", style);
        window->addChild(view);
        run();
    }
    // A group whose content has that size, docked with that largest width; its limits
    // then become the given ones.
    UGroup* add(const char* name, int32_t width, int32_t height, URect dockLimits, URect limits)
    {
        factory->sizes[name] = UPoint(width, height);
        UGroup* group = view->addGroup(name, factory, false);
        group->setSizeLimits(dockLimits);
        group->show();
        group->setSizeLimits(limits);
        return group;
    }
    // Three docked groups of 100 (smallest 60) side by side, with bars.
    void makeThree(uint16_t extra = 0)
    {
        make(UGroupView::kHorizontal | UGroupView::kSplitterBars | extra, 316, 120);
        for (const char* name : {"A", "B", "C"})
            add(name, 100, 120, URect(1, 1, 100, 1000), URect(60, 1, 1000, 1000));
    }
    std::vector<int32_t> lefts() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < view->countGroups(); ++i)
            if (UGroupBorder* border = view->getGroup(i)->getDockedView())
                out.push_back(border->getFrame().left);
        return out;
    }
    std::vector<int32_t> widths() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < view->countGroups(); ++i)
            if (UGroupBorder* border = view->getGroup(i)->getDockedView())
                out.push_back(border->getFrame().getWidth());
        return out;
    }
    std::string order() const
    {
        std::string out;
        for (int32_t i = 0; i < view->countGroups(); ++i)
            out += view->getGroup(i)->getName().text();
        return out;
    }
    void dragBar(int32_t x, int32_t to, bool live)
    {
        if (live)
            host.keyDown(ui::kKeyShift);
        host.hold(20).press(at(window, x, 60)).moveTo(at(window, x + 4, 60), 30).moveTo(at(window, to, 60), 60);
        host.hold(40).release().hold(40);
        if (live)
            host.keyUp(ui::kKeyShift);
        run();
    }
    // A drag of a group's title band (8 px into its band, left of the buttons).
    void dragGroupTo(const UGroup* group, raster::Point to, int32_t holdMs = 40)
    {
        UPoint band(20, 14);
        group->getDockedView()->frameToGlobal(band);
        host.hold(20).press(raster::pt(band.x, band.y)).moveTo(raster::pt(band.x + 6, band.y + 4), 30);
        host.moveTo(to, 80).hold(holdMs).release().hold(40);
        run();
    }

    SizedFactory* factory = new SizedFactory;
    UDocWindow* window = nullptr;
    UGroupView* view = nullptr;
};

TEST_F(GroupViews, DockedGroupsWithBarsLieAtTheirOffsetsAndFitTheView)
{
    makeThree();
    EXPECT_EQ(lefts(), (std::vector<int32_t>{0, 108, 216}));
    EXPECT_EQ(widths(), (std::vector<int32_t>{100, 100, 100}));
    // The last group has no bar; the others have one of 8 right after them.
    URect bar;
    EXPECT_TRUE(view->getBarRect(view->getGroup(0), bar));
    EXPECT_EQ(bar, URect(100, 0, 108, 120));
    EXPECT_FALSE(view->getBarRect(view->getGroup(2), bar));
    EXPECT_EQ(view->findBarAt(UPoint(99, 5)), nullptr);
    EXPECT_EQ(view->findBarAt(UPoint(100, 5)), view->getGroup(0));
    EXPECT_EQ(view->findBarAt(UPoint(107, 5)), view->getGroup(0));
    EXPECT_EQ(view->findBarAt(UPoint(108, 5)), nullptr);
    EXPECT_EQ(view->findBarAt(UPoint(316, 5)), nullptr);
    // Every border has the view's height.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(view->getGroup(i)->getDockedView()->getFrame().getHeight(), 120);
}

TEST_F(GroupViews, AGroupShownIntoFreeRoomTakesItUpToItsLargestSize)
{
    make(UGroupView::kHorizontal | UGroupView::kSplitterBars, 400, 100);
    UGroup* a = add("A", 50, 100, URect(1, 1, 1000, 1000), URect(1, 1, 1000, 1000));
    EXPECT_EQ(widths(), std::vector<int32_t>{400});
    a->hide();
    EXPECT_FALSE(a->isShown());
    EXPECT_EQ(a->getLastRect().getWidth(), 400);
    UGroup* b = add("B", 50, 100, URect(1, 1, 150, 1000), URect(1, 1, 150, 1000));
    EXPECT_EQ(widths(), std::vector<int32_t>{150});
    // Showing A again: its remembered 400 is asked of B, which can give 149 (down to its
    // smallest 1), and what is not found comes off A itself.
    a->show();
    EXPECT_EQ(widths(), (std::vector<int32_t>{391, 1}));
    EXPECT_EQ(lefts(), (std::vector<int32_t>{0, 399}));
    // B hides: its width and the bar go back to A, up to A's largest.
    b->hide();
    EXPECT_EQ(widths(), std::vector<int32_t>{400});
}

TEST_F(GroupViews, GroupsDockedIntoAFullViewAskForTheirBarsAndEndAtItsEdge)
{
    make(UGroupView::kHorizontal | UGroupView::kSplitterBars, 316, 100);
    const URect free(1, 1, 1000, 1000);
    add("A", 100, 100, free, free);
    EXPECT_EQ(widths(), std::vector<int32_t>{316});
    add("B", 100, 100, free, free);
    EXPECT_EQ(widths(), (std::vector<int32_t>{208, 100}));
    // The third one asks for its width and its bar, so the groups and both bars fill the
    // view exactly.
    add("C", 100, 100, free, free);
    const std::vector<int32_t> w = widths();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2], 100);
    EXPECT_EQ(w[0] + w[1] + w[2] + 2 * UGroupView::kBarWidth, 316);
    EXPECT_EQ(view->getGroup(2)->getDockedView()->getFrame().right, 316);
}

TEST_F(GroupViews, GrowingAndShrinkingTheViewSharesInRoundsAndSkipsFixedGroups)
{
    const struct {
        int32_t change;
        bool secondFixed;
        std::vector<int32_t> widths;
    } cases[] = {
        {10, false, {105, 105}}, {11, false, {106, 105}}, {-11, false, {94, 95}},
        {10, true, {110, 100}},  {-30, true, {70, 100}},  {-200, false, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        make(UGroupView::kHorizontal | UGroupView::kSplitterBars, 208, 80);
        add("A", 100, 80, URect(1, 1, 100, 1000), URect(1, 1, 1000, 1000));
        UGroup* b = add("B", 100, 80, URect(1, 1, 100, 1000), URect(1, 1, 1000, 1000));
        ASSERT_EQ(widths(), (std::vector<int32_t>{100, 100}));
        if (c.secondFixed)
            b->setFlags(b->getFlags() | UGroup::kFixedSize);
        view->setFrame(URect(0, 0, 208 + c.change, 90), true);
        EXPECT_EQ(widths(), c.widths);
        // The cross size follows the view.
        EXPECT_EQ(b->getDockedView()->getFrame().getHeight(), 90);
        window->removeChild(view);
        view->release();
        desktop->removeWindow(window);
        window->release();
    }
    view = nullptr;
}

TEST_F(GroupViews, SplitterDragsStopAtTheNeighboursSmallestSizesInBothModes)
{
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "outline");
        makeThree();
        dragBar(104, 304, live);
        // A grows by what B and C can give down to 60 each.
        EXPECT_EQ(widths(), (std::vector<int32_t>{180, 60, 60}));
        EXPECT_EQ(lefts(), (std::vector<int32_t>{0, 188, 256}));
        dragBar(184, 0, live);
        EXPECT_EQ(widths(), (std::vector<int32_t>{60, 180, 60}));
        desktop->removeWindow(window);
        window->release();
    }
}

TEST_F(GroupViews, EscapeDuringAnOutlineSplitterDragChangesNothing)
{
    makeThree();
    host.hold(20).press(at(window, 104, 60)).moveTo(at(window, 150, 60), 60).hold(30).key(ui::kKeyEscape);
    host.hold(30).release().hold(40);
    run();
    EXPECT_EQ(widths(), (std::vector<int32_t>{100, 100, 100}));
}

TEST_F(GroupViews, TheCursorShowsTheBarsDirection)
{
    UCursor* across = UCursor::createStandard();
    UCursor* down = UCursor::createStandard();
    UCursor::setThemeCursor(UGroupView::kHorizontalBarCursor, across);
    UCursor::setThemeCursor(UGroupView::kVerticalBarCursor, down);
    makeThree();
    view->onMouseMove(UPoint(103, 20));
    EXPECT_EQ(controller->getCursor(), across);
    view->onMouseMove(UPoint(200, 20));
    EXPECT_NE(controller->getCursor(), across);

    auto* column = new UGroupView(URect(0, 0, 100, 120), "column", UGroupView::kSplitterBars | UGroupView::kVerticalFit);
    window->addChild(column);
    factory->sizes["T"] = UPoint(100, 50);
    factory->sizes["U"] = UPoint(100, 50);
    column->addGroup("T", factory, false)->setSizeLimits(URect(1, 1, 1000, 50));
    column->getGroup(0)->show();
    column->addGroup("U", factory, true);
    column->onMouseMove(UPoint(10, 53));
    EXPECT_EQ(controller->getCursor(), down);
    across->release();
    down->release();
}

TEST_F(GroupViews, ResizeRequestsOfABorderAreTriedAsSplitterMoves)
{
    makeThree();
    UGroupBorder* a = view->getGroup(0)->getDockedView();
    view->setChildFrame(a, URect(0, 0, 130, 120), true);
    EXPECT_EQ(widths(), (std::vector<int32_t>{130, 70, 100}));
    // More than the others can give is refused as a whole.
    view->setChildFrame(a, URect(0, 0, 300, 120), true);
    EXPECT_EQ(widths(), (std::vector<int32_t>{130, 70, 100}));
}

TEST_F(GroupViews, AGroupThatMayNotBeHiddenSnapsBackAndHasNoMenuItem)
{
    makeThree();
    UGroup* b = view->getGroup(1);
    b->setFlags(b->getFlags() & ~UGroup::kMayHide);
    b->hide();
    EXPECT_TRUE(b->isShown());
    EXPECT_EQ(b->getVisibleValue()->getValue(), 1);

    UContextMenu menu;
    auto* message = new FMessage(UContextMenu::kContextMenuMessage);
    message->setObject("ContextMenu", &menu, 0);
    EXPECT_EQ(offerMessage(view, message), 1);
    EXPECT_EQ(menu.countItems(), 2);

    // A group view inside a group of another one hands the menu on to the outer one.
    auto* inner = new UGroupView(URect(0, 0, 50, 50), "inner", 0);
    view->getGroup(0)->getContent()->addChild(inner);
    EXPECT_EQ(offerMessage(inner, message), 2);
    message->release();
}

TEST_F(GroupViews, ContextMenuClicksHideAndShowGroups)
{
    makeThree();
    // The menu opens at the click with one item per group: A, B, C.
    auto choose = [&](int32_t item) {
        const raster::Point press = at(window, 250, 60);
        host.hold(20).press(press, 2);
        host.moveTo(raster::pt(press.h + 30, press.v + 8 + item * ui::kMenuItemHeight), 100).hold(50).release(2);
        host.hold(60);
        run();
    };
    choose(1);
    EXPECT_FALSE(view->getGroup(1)->isShown());
    EXPECT_EQ(view->getGroup(1)->getVisibleValue()->getValue(), 0);
    // A and C share B's 100 and its bar.
    EXPECT_EQ(widths(), (std::vector<int32_t>{154, 154}));
    choose(1);
    EXPECT_TRUE(view->getGroup(1)->isShown());
    EXPECT_EQ(lefts().size(), 3u);
}

TEST_F(GroupViews, TheCloseBoxHidesTheGroupAndTheSecondButtonDoesNothing)
{
    makeThree();
    UGroupBorder* b = view->getGroup(1)->getDockedView();
    const URect close = b->getButtonRect(UGroupBorder::kCloseTag);
    const URect second = b->getButtonRect(UGroupBorder::kSecondTag);
    // Buttons of 12 from the right end of the strip, 22 apart, at the band's top.
    EXPECT_EQ(close, URect(78, 10, 90, 22));
    EXPECT_EQ(second, URect(56, 10, 68, 22));
    UPoint p(second.left + 6, second.top + 6);
    b->frameToGlobal(p);
    host.hold(20).click(raster::pt(p.x, p.y)).hold(60);
    run();
    EXPECT_TRUE(view->getGroup(1)->isShown());
    p = UPoint(close.left + 6, close.top + 6);
    b->frameToGlobal(p);
    host.hold(20).click(raster::pt(p.x, p.y)).hold(60);
    run();
    EXPECT_FALSE(view->getGroup(1)->isShown());
    // A "HideGroup" for a view that is no group's border is refused.
    auto* message = new FMessage("HideGroup");
    message->setObject("View", window, 0);
    EXPECT_EQ(offerMessage(view, message), -1);
    message->release();
}

TEST_F(GroupViews, DropsReorderByTheHalvesOfTheGroupsUnderThePoint)
{
    makeThree(UGroupView::kReorder);
    EXPECT_EQ(view->indexForPoint(UPoint(10, 50), nullptr), 0);
    EXPECT_EQ(view->indexForPoint(UPoint(50, 50), nullptr), 0);
    EXPECT_EQ(view->indexForPoint(UPoint(51, 50), nullptr), 1);
    EXPECT_EQ(view->indexForPoint(UPoint(266, 50), nullptr), 1);
    EXPECT_EQ(view->indexForPoint(UPoint(267, 50), nullptr), 2);
    EXPECT_EQ(view->indexForPoint(UPoint(104, 50), nullptr), 0); // on a bar
    EXPECT_EQ(view->indexForPoint(UPoint(230, 50), view->getGroup(2)), 2);

    // C dropped on the left half of A goes first; A on the left half of the third goes
    // second; a group dropped on itself stays.
    dragGroupTo(view->getGroup(2), at(window, 20, 60));
    EXPECT_EQ(order(), "CAB");
    dragGroupTo(view->getGroup(1), at(window, 230, 60));
    EXPECT_EQ(order(), "CAB");
    dragGroupTo(view->getGroup(0), at(window, 230, 60));
    EXPECT_EQ(order(), "ACB");
    dragGroupTo(view->getGroup(0), at(window, 30, 60));
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(lefts(), (std::vector<int32_t>{0, 108, 216}));
}

TEST_F(GroupViews, LiveDragsCarryTheGroupsPictureAndDropAsOutlinesDo)
{
    makeThree(UGroupView::kReorder | UGroupView::kLiveDrag);
    dragGroupTo(view->getGroup(2), at(window, 20, 60));
    EXPECT_EQ(order(), "CAB");
    UGroup* a = view->getGroup(1);
    a->setFlags(a->getFlags() | UGroup::kMayFloat);
    dragGroupTo(a, raster::pt(900, 600));
    ASSERT_NE(a->getFloatingWindow(), nullptr);
    EXPECT_EQ(a->getFloatingWindow()->getFrame().topLeft(), UPoint(900 - 20, 600 - 14));
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(widths(), (std::vector<int32_t>{154, 154}));
}

TEST_F(GroupViews, WithoutTheReorderStyleADropInsideTheViewChangesNothing)
{
    makeThree();
    dragGroupTo(view->getGroup(2), at(window, 20, 60));
    EXPECT_EQ(order(), "ABC");
}

TEST_F(GroupViews, EscapeDuringAGroupDragChangesNothing)
{
    makeThree(UGroupView::kReorder);
    UGroup* c = view->getGroup(2);
    c->setFlags(c->getFlags() | UGroup::kMayFloat);
    UPoint band(20, 14);
    c->getDockedView()->frameToGlobal(band);
    host.hold(20).press(raster::pt(band.x, band.y)).moveTo(raster::pt(band.x + 6, band.y), 30);
    host.moveTo(raster::pt(900, 700), 60).hold(30).key(ui::kKeyEscape).hold(30).release().hold(40);
    run();
    EXPECT_EQ(order(), "ABC");
    EXPECT_TRUE(c->isDocked());
    EXPECT_EQ(c->getPlacement(), UGroup::kDocks);
}

TEST_F(GroupViews, DroppedOnTheDesktopAGroupFloatsOnlyWhenItMay)
{
    makeThree();
    UGroup* c = view->getGroup(2);
    dragGroupTo(c, raster::pt(900, 600));
    EXPECT_TRUE(c->isDocked());
    EXPECT_EQ(c->getPlacement(), UGroup::kDocks);

    c->setFlags(c->getFlags() | UGroup::kMayFloat);
    dragGroupTo(c, raster::pt(900, 600));
    EXPECT_FALSE(c->isDocked());
    ASSERT_NE(c->getFloatingWindow(), nullptr);
    EXPECT_EQ(c->getPlacement(), UGroup::kFloats);
    EXPECT_EQ(c->getVisibleValue()->getValue(), 1);
    // The window's corner lies where the band's grab point went: the band was taken at
    // (20, 14) of the border.
    const URect floating = c->getFloatingWindow()->getFrame();
    EXPECT_EQ(floating.left, 900 - 20);
    EXPECT_EQ(floating.top, 600 - 14);
    EXPECT_EQ(floating.getWidth(), 100);
    EXPECT_EQ(floating.getHeight(), 120);
    // A and B took C's room.
    EXPECT_EQ(widths(), (std::vector<int32_t>{154, 154}));

    // Closing the window hides the group; showing it opens the window at the same place.
    c->getFloatingWindow()->requestClose();
    run();
    EXPECT_EQ(c->getFloatingWindow(), nullptr);
    EXPECT_FALSE(c->isShown());
    EXPECT_EQ(c->getVisibleValue()->getValue(), 0);
    EXPECT_EQ(c->getLastFloatingRect(), floating);
    c->show();
    ASSERT_NE(c->getFloatingWindow(), nullptr);
    EXPECT_EQ(c->getFloatingWindow()->getFrame(), floating);
}

TEST_F(GroupViews, AFloatingGroupDroppedOnItsViewDocksThereAndStaysVisible)
{
    makeThree(UGroupView::kReorder);
    UGroup* c = view->getGroup(2);
    c->setFlags(c->getFlags() | UGroup::kMayFloat);
    dragGroupTo(c, raster::pt(900, 600));
    UFloatingGroup* floating = c->getFloatingWindow();
    ASSERT_NE(floating, nullptr);
    // Dragged by its content onto the left half of A.
    const raster::Point from = raster::pt(floating->getFrame().left + 30, floating->getFrame().top + 30);
    host.hold(20).press(from).moveTo(raster::pt(from.h + 6, from.v), 30).moveTo(at(window, 20, 60), 80);
    host.hold(40).release().hold(80);
    run();
    EXPECT_TRUE(c->isDocked());
    EXPECT_EQ(c->getFloatingWindow(), nullptr);
    EXPECT_EQ(c->getPlacement(), UGroup::kDocks);
    EXPECT_EQ(c->getVisibleValue()->getValue(), 1);
    EXPECT_EQ(order(), "CAB");
    run();
    // The window's end, whenever it came, left the docked group visible.
    EXPECT_TRUE(c->isDocked());
    EXPECT_EQ(c->getVisibleValue()->getValue(), 1);
}

TEST_F(GroupViews, AFloatingGroupDraggedOverTheDesktopMovesItsWindowAndElsewhereStays)
{
    makeThree();
    UGroup* c = view->getGroup(2);
    c->setFlags(c->getFlags() | UGroup::kMayFloat);
    dragGroupTo(c, raster::pt(900, 600));
    UFloatingGroup* floating = c->getFloatingWindow();
    ASSERT_NE(floating, nullptr);
    const URect before = floating->getFrame();
    auto dragWindow = [&](raster::Point to) {
        const raster::Point from = raster::pt(floating->getFrame().left + 30, floating->getFrame().top + 30);
        host.hold(20).press(from).moveTo(raster::pt(from.h + 6, from.v), 30).moveTo(to, 80);
        host.hold(40).release().hold(60);
        run();
    };
    // Over the bare desktop: the window follows, its content's grab point under the mouse.
    dragWindow(raster::pt(700, 300));
    ASSERT_EQ(c->getFloatingWindow(), floating);
    EXPECT_EQ(floating->getFrame().topLeft(), UPoint(700 - 30, 300 - 30));
    EXPECT_EQ(floating->getFrame().getWidth(), before.getWidth());
    // Over a window without a group view: nothing moves.
    auto* plain = open<UDocWindow>(URect(300, 450, 500, 600), "plain");
    run();
    dragWindow(at(plain, 100, 80));
    EXPECT_EQ(c->getFloatingWindow(), floating);
    EXPECT_EQ(floating->getFrame().topLeft(), UPoint(670, 270));
    EXPECT_EQ(order(), "ABC");
}

TEST_F(GroupViews, AGroupDroppedOnAnotherGroupViewMovesThere)
{
    makeThree();
    auto* other = open<UDocWindow>(URect(600, 100, 900, 300), "other");
    auto* target = new UGroupView(URect(0, 0, 300, 200), "target", UGroupView::kHorizontal | UGroupView::kSplitterBars);
    other->addChild(target);
    factory->sizes["D"] = UPoint(100, 200);
    UGroup* d = target->addGroup("D", factory, false);
    d->setSizeLimits(URect(1, 1, 150, 1000));
    d->show();
    run();
    UGroup* b = view->getGroup(1);
    // Onto the right half of D, the last group: it goes in at D's index.
    dragGroupTo(b, at(other, 120, 100));
    EXPECT_EQ(order(), "AC");
    ASSERT_EQ(target->countGroups(), 2);
    EXPECT_EQ(target->getGroup(0), b);
    EXPECT_TRUE(b->isDocked());
    EXPECT_EQ(b->getDockedView()->getParent(), target);
    EXPECT_EQ(b->getVisibleValue()->getOwner(), target);
    // A floating group dragged onto the other view by its window docks there too, and its
    // window goes.
    UGroup* c = view->getGroup(1);
    c->setFlags(c->getFlags() | UGroup::kMayFloat);
    dragGroupTo(c, raster::pt(900, 650));
    ASSERT_NE(c->getFloatingWindow(), nullptr);
    const URect floating = c->getFloatingWindow()->getFrame();
    const raster::Point from = raster::pt(floating.left + 30, floating.top + 30);
    host.hold(20).press(from).moveTo(raster::pt(from.h + 6, from.v), 30).moveTo(at(other, 20, 100), 80);
    host.hold(40).release().hold(60);
    run();
    EXPECT_EQ(c->getFloatingWindow(), nullptr);
    EXPECT_TRUE(c->isDocked());
    EXPECT_EQ(c->getDockedView()->getParent(), target);
    EXPECT_EQ(c->getVisibleValue()->getValue(), 1);
    EXPECT_EQ(target->countGroups(), 3);
    EXPECT_EQ(order(), "A");
    c->hide();
    // Hiding it now is the target's business.
    b->hide();
    EXPECT_FALSE(b->isShown());
    EXPECT_EQ(widths(), std::vector<int32_t>{316});
}

TEST_F(GroupViews, TheStoredStateComesBackByNameAndIgnoresWhatDoesNotFit)
{
    makeThree();
    UGroup* b = view->getGroup(1);
    b->setLastFloatingRect(URect(300, 300, 420, 380));
    b->hide();
    auto* saved = new FAttributes();
    ASSERT_TRUE(view->saveAttributes(*saved));

    // A second view of the same groups (and one more) reads it back.
    auto* again = new UGroupView(URect(0, 0, 316, 120), "again", view->getStyle());
    window->addChild(again);
    for (const char* name : {"C", "B", "A", "Z"}) {
        factory->sizes[name] = UPoint(100, 120);
        again->addGroup(name, factory, true);
    }
    ASSERT_TRUE(again->loadAttributes(*saved));
    EXPECT_FALSE(again->findGroup("B")->isShown());
    EXPECT_TRUE(again->findGroup("A")->isShown());
    EXPECT_TRUE(again->findGroup("Z")->isShown());
    EXPECT_EQ(again->findGroup("B")->getLastFloatingRect(), URect(300, 300, 420, 380));
    EXPECT_EQ(again->findGroup("B")->getLastRect().getWidth(), 100);
    saved->release();

    // Unknown names, a placement out of range and rectangles off the desktop or empty.
    auto* odd = new FAttributes();
    auto record = [&](const char* name, int64_t visible, int64_t state, URect last) {
        auto* r = new FAttributes();
        r->setCString("Name", name);
        r->setInt("visible", visible);
        r->setInt("state", state);
        for (const char* which : {"LastRect", "LastFloatingRect"}) {
            auto* edges = new FAttributes();
            edges->setInt("left", last.left);
            edges->setInt("top", last.top);
            edges->setInt("right", last.right);
            edges->setInt("bottom", last.bottom);
            r->setAttributes(which, edges, true);
        }
        odd->appendAttributes("Groups", r);
    };
    record("Nobody", 0, 0, URect(0, 0, 10, 10));
    record("A", 1, 7, URect(0, 0, 200000, 100));
    record("C", 1, 0, URect(10, 10, 5, 5));
    record("B", 0, 1, URect(-5000, -5000, -4900, -4900)); // off the desktop: only its size is kept
    record("A", 0, 1, URect(0, 0, 10, 10)); // a second record of A is not read
    const URect aRect = again->findGroup("A")->getLastRect();
    ASSERT_TRUE(again->loadAttributes(*odd));
    EXPECT_EQ(again->findGroup("A")->getPlacement(), UGroup::kDocks);
    EXPECT_TRUE(again->findGroup("A")->isShown());
    EXPECT_EQ(again->findGroup("A")->getLastRect(), aRect);
    EXPECT_EQ(again->findGroup("C")->getLastFloatingRect(), URect());
    EXPECT_EQ(again->findGroup("B")->getLastFloatingRect(), URect(300, 300, 420, 380));
    EXPECT_EQ(again->findGroup("B")->getLastRect(), URect(-5000, -5000, -4900, -4900));
    EXPECT_EQ(again->findGroup("B")->getPlacement(), UGroup::kFloats);
    odd->release();
}

TEST_F(GroupViews, TheStoredStateTravelsThroughTheXmlForm)
{
    makeThree();
    view->getGroup(0)->hide();
    view->getGroup(2)->setPlacement(UGroup::kFloats);
    view->getGroup(2)->setLastFloatingRect(URect(500, 400, 600, 520));
    view->getGroup(2)->hide();
    auto* saved = new FAttributes();
    view->saveAttributes(*saved);
    FMemoryStream stream;
    {
        FXmlArchive writer(&stream, true);
        ASSERT_TRUE(writer.writeElement("GroupView", *saved));
    }
    saved->release();
    stream.seek(0, 0);
    auto* read = new FAttributes();
    {
        FXmlArchive reader(&stream, false);
        ASSERT_TRUE(reader.parseElement("GroupView", *read));
    }
    auto* again = new UGroupView(URect(0, 0, 316, 120), "again", view->getStyle());
    window->addChild(again);
    for (const char* name : {"A", "B", "C"})
        again->addGroup(name, factory, true);
    ASSERT_TRUE(again->loadAttributes(*read));
    read->release();
    EXPECT_FALSE(again->findGroup("A")->isShown());
    EXPECT_TRUE(again->findGroup("B")->isDocked());
    EXPECT_FALSE(again->findGroup("C")->isShown());
    EXPECT_EQ(again->findGroup("C")->getPlacement(), UGroup::kFloats);
    EXPECT_EQ(again->findGroup("C")->getLastFloatingRect(), URect(500, 400, 600, 520));
    // Shown again it floats where it was.
    again->findGroup("C")->show();
    ASSERT_NE(again->findGroup("C")->getFloatingWindow(), nullptr);
    EXPECT_EQ(again->findGroup("C")->getFloatingWindow()->getFrame().topLeft(), UPoint(500, 400));
}

TEST_F(GroupViews, AFactoryWithoutContentLeavesTheGroupHidden)
{
    make(UGroupView::kHorizontal, 200, 100);
    UGroup* none = view->addGroup("Missing", factory, true);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isShown());
    EXPECT_EQ(none->getVisibleValue()->getValue(), 0);
    EXPECT_EQ(view->addGroup("", factory, true), nullptr);
    EXPECT_EQ(view->addGroup("X", nullptr, true), nullptr);
    // The skin reaches the visible value by name.
    EXPECT_EQ(none->getClient()->getValue("visible"), none->getVisibleValue());
    EXPECT_EQ(none->getClient()->getValue("other"), nullptr);
}

}} // namespace
} // namespace lumetra::testing
