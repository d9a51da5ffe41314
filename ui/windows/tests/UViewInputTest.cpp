/*
 * Sends clicks, keys, focus changes, scroll requests and tree searches through small view trees
 * and checks who answers and in what order. Target views write the calls they get into a shared
 * journal, each with the point in the coordinates the view received. Expected points therefore
 * come from subtracting frame origins, and border widths, on the way down from the window. The
 * controller carries state that the calls do not pass along, such as the click button and the
 * focus view, so a test sets it before it clicks. Where one test compares several steps, it clears
 * the journal between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TestWindow;
using testing::UScrollView;

std::string at(const UPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Logs the input it is given into a shared journal and answers as it is told.
struct Target : UView {
    // Borrowed, not owned. Targets of one test share it, so entries of different views keep their
    // order relative to each other.
    std::vector<std::string>* journal;
    // True ends a mouse call at this view, before its children see it. False hands it to UView,
    // which offers it to the children, so a container under test needs false to let clicks
    // through.
    bool takes = true;
    Target(const URect& frame, const char* name, std::vector<std::string>* into) : UView(frame, name), journal(into)
    {
    }
    void note(const std::string& what) { journal->push_back(std::string(getName().text()) + " " + what); }
    void takeContextClicks() { setFlag(kContextClicks, true); }
    bool onMouseDown(const UPoint& p) override
    {
        // Written before the base call, so a container's entry precedes those of its children:
        // "group down", then "inner down".
        note("down " + at(p));
        return takes || UView::onMouseDown(p);
    }
    bool onMouseUp(const UPoint& p) override
    {
        note("up " + at(p));
        return takes || UView::onMouseUp(p);
    }
    bool onBorderMouseDown(const UPoint& p) override
    {
        // The point is in frame coordinates here, and there is no base call: a refusal is simply
        // returned.
        note("border " + at(p));
        return takes;
    }
    bool activate(bool active) override
    {
        // The base call carries the activation on to the children, so a view is noted before its
        // descendants.
        note(active ? "active" : "inactive");
        return UView::activate(active);
    }
    void onFocusGained() override { note("gained"); }
    void onFocusLost() override { note("lost"); }
    // Journals only. The base version, which passes the frame on to an enclosing scroll view, is
    // not called.
    void drawFocusFrame(bool focused) override { note(focused ? "frame on" : "frame off"); }
};

// A view with a border of four pixels.
struct Bordered : Target {
    using Target::Target;
    // In frame coordinates: a frame of 100 x 100 gives a client area of 4, 4, 96, 96, and local
    // points count from its corner.
    void updateBounds() override { bounds_ = URect(4, 4, frame_.getWidth() - 4, frame_.getHeight() - 4); }
};

struct Fixture {
    // Declared before the window, so it is constructed first and destroyed last, and views can
    // still reach it while the window goes down.
    UController controller;
    TestWindow window{URect(0, 0, 400, 300)};
    std::vector<std::string> journal;

    template <class T = Target>
    T* add(UView* parent, const URect& frame, const char* name)
    {
        auto* view = new T(frame, name, &journal);
        // A virtual call made in the UView constructor cannot reach an override such as
        // Bordered's, so the bounds are computed once the object is complete.
        view->updateBounds();
        // The parent takes over the reference from new and releases it in its destructor; the
        // returned pointer is only borrowed.
        parent->addChild(view);
        return view;
    }
};

TEST(UViewInput, MouseDownsGoFrontToBackAndBordersApart)
{
    Fixture f;
    Target* back = f.add(&f.window, URect(10, 10, 110, 110), "back");
    // Added later, so it lies in front. The two frames share the square from 60, 60 to 110, 110.
    Target* front = f.add(&f.window, URect(60, 60, 160, 160), "front");
    f.add<Bordered>(&f.window, URect(200, 10, 300, 110), "framed");

    struct Case {
        UPoint where;
        bool frontTakes;
        std::vector<std::string> journal;
        bool taken;
    };
    // Each point loses the frame origin: 80 is 20 in front and 70 in back. In framed, 202 is 2
    // from the left edge and so in the border, while 210 is 10 from it and becomes 6 after the
    // border of 4. The point 299, 109 is the last pixel of that frame.
    const Case cases[] = {
        {{80, 80}, true, {"front down 20,20"}, true},
        {{80, 80}, false, {"front down 20,20", "back down 70,70"}, true}, // overlapping siblings
        {{20, 20}, true, {"back down 10,10"}, true},
        {{170, 170}, true, {}, false},
        {{202, 50}, true, {"framed border 2,40"}, true}, // in frame coordinates, never a down
        {{210, 50}, true, {"framed down 6,36"}, true},
        {{299, 109}, true, {"framed border 99,99"}, true},
    };
    for (const Case& c : cases) {
        f.journal.clear();
        front->takes = c.frontTakes;
        EXPECT_EQ(f.window.onMouseDown(c.where), c.taken) << at(c.where);
        EXPECT_EQ(f.journal, c.journal) << at(c.where);
    }

    // Mouse-ups go to the front-most child whose client area holds the point.
    f.journal.clear();
    front->takes = true;
    EXPECT_TRUE(f.window.onMouseUp(UPoint(80, 80)));
    EXPECT_EQ(f.journal, std::vector<std::string>{"front up 20,20"});
    f.journal.clear();
    EXPECT_FALSE(f.window.onMouseUp(UPoint(202, 50))); // a border takes no mouse-up
    EXPECT_TRUE(f.journal.empty());

    // Activation runs front-most first.
    f.journal.clear();
    EXPECT_TRUE(f.window.activate(true));
    EXPECT_EQ(f.journal, (std::vector<std::string>{"framed active", "front active", "back active"}));
    EXPECT_FALSE(back->activate(false)); // no children
}

TEST(UViewInput, SecondaryClicksReachOnlyViewsThatTakeThem)
{
    struct MenuWindow : TestWindow {
        std::vector<std::string> menus;
        using TestWindow::TestWindow;
        // Records the request instead of opening a menu; the point arrives in the coordinates of
        // the view it is for.
        bool popUpContextMenu(UView* view, const UPoint& where) override
        {
            menus.push_back(std::string(view->getName().text()) + " " + at(where));
            return true;
        }
    };
    UController controller;
    std::vector<std::string> journal;
    MenuWindow window(URect(0, 0, 400, 300));
    auto* panel = new Target(URect(10, 10, 210, 210), "panel", &journal);
    panel->takes = false;
    window.addChild(panel);
    auto* list = new Target(URect(10, 10, 110, 110), "list", &journal);
    panel->addChild(list);
    // With 4 the clicks below count as secondary, with 1 as primary. The button is read from the
    // controller, not passed to onMouseDown.
    controller.setClickButton(4);

    // Nobody on the path takes context clicks: the menu of the innermost view opens.
    EXPECT_TRUE(window.onMouseDown(UPoint(30, 30)));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(window.menus, std::vector<std::string>{"list 10,10"});
    // A view on the path that takes them gets the normal dispatch.
    panel->takeContextClicks();
    window.menus.clear();
    EXPECT_TRUE(window.onMouseDown(UPoint(30, 30)));
    EXPECT_EQ(journal, (std::vector<std::string>{"panel down 20,20", "list down 10,10"}));
    EXPECT_TRUE(window.menus.empty());
    // When nobody takes the click, the menu still opens.
    journal.clear();
    list->takes = false;
    // The point is 140, 140 in the panel, past the list's edge at 110, so the panel is the
    // innermost view and its refusal leads to the menu.
    EXPECT_TRUE(window.onMouseDown(UPoint(150, 150)));
    EXPECT_EQ(window.menus, std::vector<std::string>{"panel 140,140"});
    // Primary clicks are not affected.
    controller.setClickButton(1);
    window.menus.clear();
    journal.clear();
    // The same refusal now reaches the caller as false, as a primary click has no menu to fall
    // back on.
    EXPECT_FALSE(window.onMouseDown(UPoint(150, 150)));
    EXPECT_EQ(journal, std::vector<std::string>{"panel down 140,140"});
    EXPECT_TRUE(window.menus.empty());
}

TEST(UViewInput, ADisabledSubtreeTakesNothing)
{
    Fixture f;
    Target* group = f.add(&f.window, URect(10, 10, 210, 210), "group");
    group->takes = false;
    Target* inner = f.add(group, URect(10, 10, 50, 50), "inner");
    // Only the group is disabled; inner keeps its own flag and is cut off by its parent.
    group->setEnabled(false);

    f.journal.clear();
    EXPECT_FALSE(f.window.onMouseDown(UPoint(30, 30)));
    EXPECT_FALSE(f.window.onMouseUp(UPoint(30, 30)));
    EXPECT_TRUE(f.journal.empty());
    // The qualified call skips Target's override and tests the base handler's own check. The point
    // is in group coordinates and lies inside inner.
    EXPECT_FALSE(group->UView::onMouseDown(UPoint(20, 20)));
    EXPECT_FALSE(group->UView::activate(true));
    f.journal.clear();
    // The group itself is still told, but its base call stops there, so inner has no entry.
    EXPECT_TRUE(f.window.activate(true));
    EXPECT_EQ(f.journal, std::vector<std::string>{"group active"}); // and no further

    group->setEnabled(true);
    f.journal.clear();
    EXPECT_TRUE(f.window.onMouseDown(UPoint(30, 30)));
    EXPECT_EQ(f.journal, (std::vector<std::string>{"group down 20,20", "inner down 10,10"}));
    EXPECT_EQ(inner->getParent(), group);
}

TEST(UViewInput, PrimaryClicksFocusButNotInsideTheFocusedField)
{
    Fixture f;
    Target* container = f.add(&f.window, URect(10, 10, 210, 110), "container");
    container->setWantsFocus(true);
    container->takes = false;
    Target* field = f.add(container, URect(10, 10, 110, 30), "field");
    field->setWantsFocus(true);

    // A click on the field focuses it (the container first, then the field inside it).
    f.controller.setClickButton(1);
    EXPECT_TRUE(f.window.onMouseDown(UPoint(30, 30)));
    // The controller holds the current focus view, while the window remembers one of its own, so
    // both are checked.
    EXPECT_EQ(f.controller.getFocusView(), field);
    EXPECT_EQ(f.window.getFocusView(), field);

    // Inside the focused field the focus stays, outside it moves to the container.
    f.journal.clear();
    // The click passes through the container, which wants the focus too. It must not take it while
    // the point lies in the focused field; the missing focus entries show that the focus did not
    // even move away and back.
    f.window.onMouseDown(UPoint(40, 25));
    EXPECT_EQ(f.controller.getFocusView(), field);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"container down 30,15", "field down 20,5"}));
    f.journal.clear();
    // At 140, 70 in the container, below the field. The old view is finished before the new one
    // begins, and the focus has moved before the container sees the click.
    f.window.onMouseDown(UPoint(150, 80));
    EXPECT_EQ(f.controller.getFocusView(), container);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"field frame off", "field lost", "container gained",
                                                   "container frame on", "container down 140,70"}));

    // A secondary click never moves the focus.
    f.controller.setClickButton(4);
    f.window.onMouseDown(UPoint(30, 30));
    EXPECT_EQ(f.controller.getFocusView(), container);

    // While the window defers updates, the focus frames are left to the next update.
    f.window.setUpdateDeferred(true);
    f.journal.clear();
    f.controller.setFocusView(field);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"container lost", "field gained"}));

    // A remembered focus view that left the window is not answered.
    container->removeChild(field);
    EXPECT_EQ(f.window.getFocusView(), nullptr);
    field->release();
    EXPECT_EQ(f.controller.getFocusView(), nullptr);
}

TEST(UViewInput, TabOrderIsPostOrder)
{
    Fixture f;
    Target* a = f.add(&f.window, URect(0, 0, 10, 10), "a");
    Target* group = f.add(&f.window, URect(20, 0, 120, 50), "group");
    Target* b = f.add(group, URect(0, 0, 10, 10), "b");
    Target* c = f.add(group, URect(20, 0, 30, 10), "c");
    Target* d = f.add(&f.window, URect(200, 0, 210, 10), "d");
    // Left out of the loop below, so no search returns it, yet it can still serve as a starting
    // point.
    Target* plain = f.add(&f.window, URect(220, 0, 230, 10), "plain");
    for (Target* view : {a, group, b, c, d})
        view->setWantsFocus(true);

    const UView::Predicate focusable = &UView::canFocusNow;
    EXPECT_EQ(f.window.findFirstFocusableView(), a);
    EXPECT_EQ(f.window.findFirstDescendantIf(focusable, nullptr), a);
    EXPECT_EQ(f.window.findLastDescendantIf(focusable, nullptr), d);
    // A view is not among its own descendants, so the answer is c although group comes after it in
    // post-order.
    EXPECT_EQ(group->findLastDescendantIf(focusable, nullptr), c);

    struct Step {
        UView* from;
        UView* next;
        UView* before;
    };
    // The two directions are not mirror images. Next follows the post-order a, b, c, group, d, so
    // c leads to group. Before walks back through the pre-order a, group, b, c, d, so b leads to
    // group and d to c.
    const Step steps[] = {
        {a, b, nullptr}, {b, c, group}, {c, group, b}, {group, d, a}, {d, nullptr, c}, {plain, nullptr, d},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(f.window.findNextDescendantIf(s.from, focusable, nullptr), s.next) << s.from->getName().text();
        EXPECT_EQ(f.window.findDescendantBeforeIf(s.from, focusable, nullptr), s.before)
            << s.from->getName().text();
    }

    // Hidden, disabled or invisible views cannot take the focus now.
    c->hide();
    EXPECT_EQ(f.window.findNextDescendantIf(b, focusable, nullptr), group);
    c->show();
    c->setEnabled(false);
    EXPECT_FALSE(c->canTakeFocus());
    EXPECT_EQ(f.window.findNextDescendantIf(b, focusable, nullptr), group);
    c->setEnabled(true);
    c->setFrame(URect(500, 0, 510, 10), false); // outside the group's client area
    // Wanting the focus, being shown and being enabled suffice here; canFocusNow also needs a
    // visible part.
    EXPECT_TRUE(c->canTakeFocus());
    EXPECT_FALSE(c->canFocusNow());
    EXPECT_EQ(f.window.findFirstDescendantIf(&UView::isSameView, c), c);
}

TEST(UViewInput, ScrollingARectangleIntoView)
{
    struct Case {
        const char* what;
        // The position counts in units: 20 with a unit of 10 stands for pixel 200, and -1 means
        // the position is in pixels.
        int32_t position, unit;
        URect rect; // in the content, whose visible part is 0, 200, 100, 300
        bool scrolled;
        int32_t after;
    };
    // The distance is added to the position. Below: 370 - 300 is 70, so 200 becomes 270. Taller:
    // 150 does not fit into 100, so the tops are aligned, 250 - 200. In units, 70 and 75 both give
    // 7 steps, hence 27. At 0 nothing can move up, so the answer is false.
    const Case cases[] = {
        {"below: bottom to bottom", 200, -1, {0, 350, 10, 370}, true, 270},
        {"above: top to top", 200, -1, {0, 100, 10, 120}, true, 100},
        {"taller, lower: top to top", 200, -1, {0, 250, 10, 400}, true, 250},
        {"visible", 200, -1, {0, 210, 10, 220}, false, 200},
        {"covering", 200, -1, {0, 150, 10, 350}, false, 200},
        {"units", 20, 10, {0, 350, 10, 370}, true, 27},
        {"units truncate", 20, 10, {0, 355, 10, 375}, true, 27},
        {"clamped at the top", 0, -1, {0, 100, 10, 120}, false, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        auto* scroller = new UScrollView(URect(0, 0, 100, 100), true, false);
        f.window.addChild(scroller);
        // The frame at -200 alone decides that 200 to 300 is visible; the position set below does
        // not move it.
        auto* content = new UView(URect(0, -200, 100, 800), "content");
        scroller->addChild(content);
        scroller->axes[UScrollView::kVertical].position = c.position;
        scroller->axes[UScrollView::kVertical].unit = c.unit;
        // Taken as a difference, because building the tree may already have counted. A scroll that
        // moved adds one update, others none.
        const int32_t before = f.controller.getUpdateCount();
        EXPECT_EQ(content->scrollRectIntoView(c.rect), c.scrolled) << c.what;
        EXPECT_EQ(scroller->axes[UScrollView::kVertical].position, c.after) << c.what;
        EXPECT_EQ(f.controller.getUpdateCount() - before, c.scrolled ? 1 : 0) << c.what;
    }

    Fixture f;
    auto* scroller = new UScrollView(URect(0, 0, 100, 100), false, true);
    f.window.addChild(scroller);
    auto* content = new UView(URect(-50, 0, 950, 100), "content");
    scroller->addChild(content);
    auto* middle = new UView(URect(0, 0, 1000, 100), "middle");
    content->addChild(middle);
    auto* deep = new UView(URect(300, 0, 400, 100), "deep");
    middle->addChild(deep);
    scroller->axes[UScrollView::kHorizontal].position = 50;
    // Three levels below the scroll view the rectangle moves up into the parent first.
    EXPECT_TRUE(deep->scrollPointIntoView(UPoint(10, 10)));
    EXPECT_EQ(scroller->axes[UScrollView::kHorizontal].position, 210); // the right edge to the right edge
    EXPECT_FALSE(content->scrollPointIntoView(UPoint(60, 10))); // visible; no vertical value
    EXPECT_EQ(deep->getScrollView(), scroller); // three levels up is still found
    EXPECT_EQ(middle->getScrollView(), scroller);
    // Deferred updates are not processed at once.
    f.window.setUpdateDeferred(true);
    const int32_t before = f.controller.getUpdateCount();
    // 10 lies left of the visible 50, so this does scroll, but the update count must stay put.
    EXPECT_TRUE(content->scrollPointIntoView(UPoint(10, 10)));
    EXPECT_EQ(f.controller.getUpdateCount(), before);
    UView loose;
    EXPECT_FALSE(loose.scrollPointIntoView(UPoint()));
}

TEST(UViewInput, PageKeysAndFocusFramesReachTheScrollViewAtAnyDepth)
{
    Fixture f;
    auto* scroller = new UScrollView(URect(0, 0, 100, 100), true, false);
    f.window.addChild(scroller);
    UView* parent = scroller;
    for (int level = 0; level < 4; ++level) {
        auto* child = new UView(URect(0, 0, 100, 100), nullptr);
        parent->addChild(child);
        // After the loop, parent is the innermost view, four levels below the scroll view.
        parent = child;
    }
    UKeyCode down;
    down.virtualKey = UKeyCode::kPageDown;
    UKeyCode up;
    up.virtualKey = UKeyCode::kPageUp;
    UKeyCode other;
    other.virtualKey = UKeyCode::kReturn;
    EXPECT_EQ(parent->getScrollView(), nullptr); // four levels up
    // The key climbs from parent to parent, so it gets further than getScrollView, which gives up
    // after three levels.
    EXPECT_TRUE(parent->onKeyDown(down));
    EXPECT_TRUE(parent->onKeyDown(up));
    EXPECT_FALSE(parent->onKeyDown(other));
    EXPECT_EQ(scroller->pages, (std::vector<int32_t>{2, -2}));
    parent->drawFocusFrame(true);
    EXPECT_EQ(scroller->focusFrames, std::vector<bool>{true});
    // Without a vertical axis the scroll view has nothing to page, and the key comes back
    // unhandled.
    scroller->axes[UScrollView::kVertical].present = false;
    EXPECT_FALSE(parent->onKeyDown(down));
    EXPECT_FALSE(f.window.onKeyDown(down)); // no scroll view around the window
    EXPECT_FALSE(f.window.onKeyUp(down));
}

TEST(UViewInput, ControllerServices)
{
    Fixture f;
    struct Idler : UView {
        int idles = 0;
        bool onIdle() override
        {
            ++idles;
            return true;
        }
    };
    auto* idler = new Idler;
    f.window.addChild(idler);
    idler->enableIdle(true);
    // Enabling twice registers once: one idle pass gives one call, and a single disable ends it.
    idler->enableIdle(true);
    f.controller.idle();
    EXPECT_EQ(idler->idles, 1);
    idler->enableIdle(false);
    f.controller.idle();
    EXPECT_EQ(idler->idles, 1);

    f.controller.setMousePosition(UPoint(15, 25));
    f.controller.setMouseButtons(4);
    auto* view = new UView(URect(10, 20, 50, 50), nullptr);
    f.window.addChild(view);
    UPoint where;
    // The controller's position 15, 25 less the frame origin 10, 20; the window itself starts at
    // 0, 0.
    view->getMousePosition(where);
    EXPECT_EQ(where, UPoint(5, 5));
    EXPECT_EQ(view->getMouseButtons(), 4);
    UCursor* cursor = UCursor::createStandard();
    EXPECT_TRUE(view->setCursor(cursor));
    EXPECT_EQ(f.controller.getCursorOwner(), view);
    EXPECT_EQ(f.controller.getCursor(), cursor);
}

}} // namespace
} // namespace lumetra
