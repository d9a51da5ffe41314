/*
 * Checks how a separator opens a gap between two views, moves it within the panes' minimums and
 * shows its cursors. The plain tests call the separator directly on views without a window. The
 * SeparatorDrag tests mostly build panes with stack(), play a scripted mouse through drag() and
 * then compare the frames as strings. The window writes manipulation messages to the shared
 * journal and the panes count their resizes, so a test can tell a live drag from one that moves
 * the panes once at the release.
 */
#include "ui/windows/USeparatorView.h"

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Journal;

// A document window that writes the manipulation messages into the journal.
class SplitWindow : public testing::UDocWindow {
public:
    using UDocWindow::UDocWindow;
    // The two manipulation messages end here with true and do not reach the base class; their
    // order in the journal is the order in which they arrived. Anything else goes on to the base
    // class.
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {"Begin Manipulation", "End Manipulation"})
            if (message->is(name)) {
                journal->push_back(name);
                return true;
            }
        return UDocWindow::handleMessage(message);
    }
};

// A pane that counts how often its frame changes.
class Pane : public UView {
public:
    explicit Pane(const URect& frame) : UView(frame, "pane") {}
    // The count runs from the pane's creation and is not reset, so a test that wants the changes
    // of one drag reads it beforehand and compares. The base call keeps the view's own resize
    // handling.
    void onResized(const URect& old) override
    {
        ++resizes;
        UView::onResized(old);
    }
    int resizes = 0;
};

std::string text(const URect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Without 0x08 or 0x10 a distance below 4 is replaced by a gap reaching 2 to either side of a
// centre: the second view's near edge less half the distance, rounded toward zero. Overlap 11
// counts as -11: 95 + 5 = 100, so 98 and 102. Distance 3: 103 - 1 = 102, so 100 and 104. A
// distance of 4 or more stays whole and the separator fills it.
TEST(USeparatorView, ConstructionOpensAGapOfTheThickness)
{
    constexpr uint32_t H = USeparatorView::kHorizontal;
    struct Case {
        const char* what;
        uint32_t flags;
        URect first, second;
        const char* firstAfter;
        const char* secondAfter;
        const char* separator;
    } cases[] = {
        {"overlap 10: 5 each, then 2 each", H, URect(0, 0, 200, 105), URect(0, 95, 200, 300), "0,0,200,98",
         "0,102,200,300", "0,98,200,102"},
        {"touching: 2 each", H, URect(0, 0, 200, 100), URect(0, 100, 200, 300), "0,0,200,98", "0,102,200,300",
         "0,98,200,102"},
        {"odd overlap 11: halves toward zero, then the gap around the second's edge", H, URect(0, 0, 200, 106),
         URect(0, 95, 200, 300), "0,0,200,98", "0,102,200,300", "0,98,200,102"},
        {"gap 3 around half the gap before the second", H, URect(0, 0, 200, 100), URect(0, 103, 200, 300),
         "0,0,200,100", "0,104,200,300", "0,100,200,104"},
        {"gap 4 kept", H, URect(0, 0, 200, 100), URect(0, 104, 200, 300), "0,0,200,100", "0,104,200,300",
         "0,100,200,104"},
        {"gap 6 kept whole", H, URect(0, 0, 200, 100), URect(0, 106, 200, 300), "0,0,200,100", "0,106,200,300",
         "0,100,200,106"},
        {"0x08: the first stays, the second gives way", H | 0x08, URect(0, 0, 200, 105), URect(0, 95, 200, 300),
         "0,0,200,105", "0,109,200,300", "0,105,200,109"},
        {"0x10: the second stays, the first gives way", H | 0x10, URect(0, 0, 200, 105), URect(0, 95, 200, 300),
         "0,0,200,91", "0,95,200,300", "0,91,200,95"},
        {"across: larger start to smaller end", H, URect(10, 0, 200, 100), URect(0, 100, 180, 300), "10,0,200,98",
         "0,102,180,300", "10,98,180,102"},
        {"vertical, touching", 0, URect(0, 0, 100, 300), URect(100, 10, 300, 290), "0,0,98,300", "102,10,300,290",
         "98,10,102,290"},
    };
    for (const Case& c : cases) {
        auto* first = new UView(c.first, "first");
        auto* second = new UView(c.second, "second");
        auto* separator = new USeparatorView(first, second, c.flags);
        EXPECT_EQ(text(first->getFrame()), c.firstAfter) << c.what;
        EXPECT_EQ(text(second->getFrame()), c.secondAfter) << c.what;
        EXPECT_EQ(text(separator->getFrame()), c.separator) << c.what;
        // The first view and the separator get 0xF00 less one bit, 0x800 when horizontal and 0x400
        // when vertical; the second view alone has the full mask.
        const uint32_t fixed = (c.flags & H) ? 0x700 : 0xB00;
        EXPECT_EQ(first->getSizeMode(), fixed) << c.what;
        EXPECT_EQ(separator->getSizeMode(), fixed) << c.what;
        EXPECT_EQ(second->getSizeMode(), 0xF00u) << c.what;
        EXPECT_EQ(separator->getFirstView(0), first);
        EXPECT_EQ(separator->getSecondView(0), second);
        // One view per side was given, so index 1 lies past the end of the list and answers null.
        EXPECT_EQ(separator->getFirstView(1), nullptr);
        separator->release();
        first->release();
        second->release();
    }
}

TEST(USeparatorView, MinimumsListsAndViewsThatGo)
{
    EXPECT_EQ(USeparatorView::getDefaultMinSize(), 35);
    EXPECT_EQ(USeparatorView::getThickness(), 4);
    {
        auto* first = new UView(URect(0, 0, 120, 100), "first");
        auto* second = new UView(URect(120, 0, 300, 100), "second");
        // Both separators list the same two views. Here the second view's minimum comes from the
        // first view's width, 120; the other flag takes the first view's minimum from the second.
        // A minimum gained this way ignores its setter, while the opposite one starts at 35 and
        // can be set.
        USeparatorView fromFirst(first, second, USeparatorView::kSecondMinFromFirst);
        USeparatorView fromSecond(first, second, USeparatorView::kFirstMinFromSecond);
        EXPECT_EQ(fromFirst.getSecondMinimum(), 120); // the width before the gap opened
        EXPECT_EQ(fromFirst.getFirstMinimum(), 35);
        fromFirst.setSecondMinimum(10);
        fromFirst.setFirstMinimum(40);
        EXPECT_EQ(fromFirst.getSecondMinimum(), 120);
        EXPECT_EQ(fromFirst.getFirstMinimum(), 40);
        EXPECT_EQ(fromSecond.getSecondMinimum(), 35);
        fromSecond.setFirstMinimum(10);
        EXPECT_NE(fromSecond.getFirstMinimum(), 10);

        // A listed view that is destroyed leaves every list of every separator.
        auto* mover = new UView(URect(0, 0, 5, 5), "mover");
        fromFirst.addMovingView(mover);
        fromFirst.addFirstView(mover);
        EXPECT_TRUE(fromFirst.containsView(mover));
        // One call takes the view out of one list only, so the moving list still has it for the
        // release() below.
        EXPECT_TRUE(fromFirst.removeView(mover)); // from the first list
        EXPECT_EQ(fromFirst.getFirstView(1), nullptr);
        EXPECT_EQ(fromFirst.getMovingView(0), mover);
        mover->release();
        EXPECT_EQ(fromFirst.getMovingView(0), nullptr);
        // The lists hold no reference of their own: giving up the creator's one destroys the view,
        // and it vanishes from both separators.
        second->release();
        EXPECT_EQ(fromFirst.getSecondView(0), nullptr);
        EXPECT_EQ(fromSecond.getSecondView(0), nullptr);
        // The view is listed once, so a second removal finds nothing and the two calls cannot both
        // answer true. The other separator still lists it until its release below.
        EXPECT_FALSE(fromFirst.removeView(first) && fromFirst.removeView(first));
        first->release();
        EXPECT_EQ(fromSecond.getFirstView(0), nullptr);
    }
}

TEST(USeparatorView, MovingCarriesEdgesAndMovingViewsAndShortensAtTheTopPane)
{
    auto* parent = new UView(URect(0, 0, 400, 300), "parent");
    auto* top = new UView(URect(0, 0, 400, 100), "top");
    auto* middle = new UView(URect(0, 100, 400, 200), "middle");
    auto* bottom = new UView(URect(0, 200, 400, 300), "bottom");
    auto* badge = new UView(URect(10, 96, 30, 104), "badge");
    for (UView* v : {top, middle, bottom, badge})
        parent->addChild(v);
    // Each separator takes 2 from either neighbour, so the panes start at 0-98, 102-198 and
    // 202-300.
    auto* upper = new USeparatorView(top, middle, USeparatorView::kHorizontal);
    auto* lower = new USeparatorView(middle, bottom, USeparatorView::kHorizontal);
    parent->addChild(upper);
    parent->addChild(lower);
    upper->addMovingView(badge);
    // The result tells whether the move was cut short; here all 10 fit. The badge is in the moving
    // list, so it shifts as a whole and keeps its height of 8.
    EXPECT_FALSE(upper->moveBy(-10, false, false));
    EXPECT_EQ(text(top->getFrame()), "0,0,400,88");
    EXPECT_EQ(text(middle->getFrame()), "0,92,400,198");
    EXPECT_EQ(text(badge->getFrame()), "10,86,30,94");
    // The lower one pulls the upper one along, until the top pane is at its minimum.
    EXPECT_TRUE(lower->moveBy(-100, false, true));
    // Of the 100 asked for, 53 are possible, since the top pane can only go from 88 to 35. The
    // lower separator therefore goes from 198 to 145, and the middle pane keeps its height of 106.
    EXPECT_EQ(text(top->getFrame()), "0,0,400,35");
    EXPECT_EQ(text(middle->getFrame()), "0,39,400,145");
    EXPECT_EQ(text(lower->getFrame()), "0,145,400,149");
    EXPECT_EQ(text(badge->getFrame()), "10,33,30,41");
    EXPECT_FALSE(lower->moveBy(20, false, true));
    EXPECT_EQ(text(top->getFrame()), "0,0,400,55");
    EXPECT_EQ(text(bottom->getFrame()), "0,169,400,300");
    parent->release();
}

class SeparatorDrag : public testing::WindowTest {
protected:
    SeparatorDrag()
    {
        // The window gets the fixture's journal, which is where the tests read the manipulation
        // messages.
        window = new SplitWindow(URect(100, 100, 500, 400), UWindow::kStyleCloseBox, "split", &journal);
        registerWindow(window);
        window->show();
        controller->setDragDelay(0);
    }
    ~SeparatorDrag() override { UCursor::releaseAll(); }
    // Panes stacked from the given tops down to 300 with a separator between each pair.
    void stack(std::vector<int32_t> tops, uint32_t flags)
    {
        // The closing 300 gives the last pane its bottom: tops of 0 and 100 become panes 0-100 and
        // 100-300.
        tops.push_back(300);
        for (size_t i = 0; i + 1 < tops.size(); ++i) {
            panes.push_back(new Pane(URect(0, tops[i], 400, tops[i + 1])));
            window->addChild(panes.back());
        }
        for (size_t i = 0; i + 1 < panes.size(); ++i) {
            // Construction already changes both panes, so an inner pane loses 2 at each end:
            // 60-100 becomes 62-98. Tests that state positions start from these narrowed frames.
            separators.push_back(new USeparatorView(panes[i], panes[i + 1], flags));
            separators.back()->show();
            window->addChild(separators.back());
        }
    }
    // Presses at the separator's left end, moves through the points and releases there.
    void drag(USeparatorView* separator, std::vector<int32_t> ys)
    {
        const int32_t x = separator->getFrame().left + 10;
        // The press lands 1 below the separator's top and the later points add the same 1, so each
        // y is the wanted top of the separator, not the mouse position. Nothing is checked until
        // run() has played the script.
        host.hold(20).press(at(window, x, separator->getFrame().top + 1));
        for (int32_t y : ys)
            host.moveTo(at(window, x, y + 1), 30);
        host.hold(30).release().hold(50);
        run();
    }
    std::vector<std::string> tops() const
    {
        std::vector<std::string> out;
        for (const Pane* pane : panes)
            out.push_back(std::to_string(pane->getFrame().top) + "-" + std::to_string(pane->getFrame().bottom));
        return out;
    }

    SplitWindow* window = nullptr;
    std::vector<Pane*> panes;
    std::vector<USeparatorView*> separators;
};

TEST_F(SeparatorDrag, LiveDragsFollowTheMouseWithinTheLimits)
{
    stack({0, 100}, USeparatorView::kHorizontal | USeparatorView::kLiveDrag);
    USeparatorView* separator = separators[0];
    host.runTicks(5);
    // Clears what opening the window may have written, so that the journal holds the messages of
    // this drag alone.
    journal.clear();
    drag(separator, {120, 150});
    EXPECT_EQ(tops(), (std::vector<std::string>{"0-150", "154-300"}));
    EXPECT_EQ(text(separator->getFrame()), "0,150,400,154");
    EXPECT_GE(panes[1]->resizes, 2); // live: one move per step
    EXPECT_EQ(journal, (std::vector<std::string>{"Begin Manipulation", "End Manipulation"}));
    EXPECT_FALSE(separator->getSeparatorFlags() & USeparatorView::kDragging);

    // The lower limit is the first view's start + its minimum; one past it and far past it.
    for (int32_t y : {34, 5}) {
        // The first pane starts at 0 and its minimum is 35, so 34 and 5 both end at 35, while 36
        // below is reached exactly.
        drag(separator, {y});
        EXPECT_EQ(separator->getFrame().top, 35) << y;
    }
    drag(separator, {36});
    EXPECT_EQ(separator->getFrame().top, 36);
    // The upper limit is the second view's end - its minimum (for the separator's top).
    for (int32_t y : {266, 290}) {
        drag(separator, {y});
        // 300 - 35 = 265, so 266 and 290 are both held there; the separator's thickness is not
        // part of this sum.
        EXPECT_EQ(separator->getFrame().top, 265) << y;
    }
}

TEST_F(SeparatorDrag, WithoutLiveDraggingThePanesMoveOnceAtTheRelease)
{
    stack({0, 100}, USeparatorView::kHorizontal);
    USeparatorView* separator = separators[0];
    // Taken after stack(), because the separator's construction has already changed the pane's
    // frame.
    const int before = panes[0]->resizes;
    std::vector<std::string> during;
    // Four points are passed but one resize is expected, straight to the last point, 180.
    drag(separator, {110, 130, 160, 180});
    EXPECT_EQ(panes[0]->resizes, before + 1);
    EXPECT_EQ(tops(), (std::vector<std::string>{"0-180", "184-300"}));
    // A drag that ends where it began moves nothing.
    drag(separator, {200, 180});
    EXPECT_EQ(panes[0]->resizes, before + 1);
}

TEST_F(SeparatorDrag, VerticalSeparatorsMoveSideways)
{
    auto* left = new Pane(URect(0, 0, 200, 300));
    auto* right = new Pane(URect(200, 0, 400, 300));
    window->addChild(left);
    window->addChild(right);
    auto* separator = new USeparatorView(left, right, USeparatorView::kLiveDrag);
    separator->show();
    window->addChild(separator);
    // The separator lies at 198-202, so the press at 199 is 1 inside it. The mouse goes 52 to the
    // right, which takes the edge from 198 to 250; the 10 downward have no effect.
    host.hold(20).press(at(window, 199, 50)).moveTo(at(window, 251, 60), 30).hold(30).release().hold(50);
    run();
    EXPECT_EQ(text(left->getFrame()), "0,0,250,300");
    EXPECT_EQ(text(right->getFrame()), "254,0,400,300");
}

TEST_F(SeparatorDrag, StackedSeparatorsPushEachOther)
{
    stack({0, 60, 100, 200}, USeparatorView::kHorizontal | USeparatorView::kLiveDrag);
    ASSERT_EQ(tops(), (std::vector<std::string>{"0-58", "62-98", "102-198", "202-300"}));
    // Down: the two above move along; the panes between keep their heights.
    drag(separators[2], {218});
    // The lowest separator goes from 198 to 218, and the two above it also move by 20. The top
    // pane takes up the growth and the bottom one gives way.
    EXPECT_EQ(tops(), (std::vector<std::string>{"0-78", "82-118", "122-218", "222-300"}));
    // Up: the move stops when the top-most pane reaches its minimum.
    drag(separators[2], {150});
    // Going from 218 to 150 would take 68, but the top pane has only 78 - 35 = 43 to give. All
    // three separators move by 43, so the dragged one stops at 175.
    EXPECT_EQ(tops(), (std::vector<std::string>{"0-35", "39-75", "79-175", "179-300"}));
    // A pane that stretches vertically is where the cascade starts: the one above stays.
    panes[1]->setSizeMode(0xF00);
    drag(separators[2], {195});
    // The drag adds 20 to 175. The second pane now stretches and takes them, 39-75 becoming 39-95,
    // so the separator above it has no need to move and the top pane stays at 35.
    EXPECT_EQ(tops(), (std::vector<std::string>{"0-35", "39-95", "99-195", "199-300"}));
}

TEST_F(SeparatorDrag, ShrinkingTheParentKeepsTheSecondPaneAtItsMinimum)
{
    auto* holder = new UView(URect(0, 0, 400, 300), "holder");
    window->addChild(holder);
    auto* first = new Pane(URect(0, 0, 400, 100));
    auto* second = new Pane(URect(0, 100, 400, 300));
    holder->addChild(first);
    holder->addChild(second);
    auto* separator = new USeparatorView(first, second, USeparatorView::kHorizontal);
    holder->addChild(separator);
    holder->setFrame(URect(0, 0, 400, 120), true);
    // The second pane starts at 102 and would be left with 18 of its 35. It is placed at 120 - 35
    // = 85 instead, the separator goes to 81-85 and the first pane shrinks to 81.
    EXPECT_EQ(text(second->getFrame()), "0,85,400,120");
    EXPECT_EQ(text(first->getFrame()), "0,0,400,81");
    EXPECT_EQ(text(separator->getFrame()), "0,81,400,85");
    // Too small for both: the separator stays.
    holder->setFrame(URect(0, 0, 400, 60), true);
    // Room for the second pane would put the separator at 60 - 35 - 4 = 21, below the first pane's
    // minimum of 35, so it is left at 81 even though that lies outside the holder.
    EXPECT_EQ(text(first->getFrame()), "0,0,400,81");
    EXPECT_EQ(separator->getFrame().top, 81);
}

TEST_F(SeparatorDrag, TheSplitCursorsShowOverTheSeparator)
{
    stack({0, 100}, USeparatorView::kHorizontal);
    // This vertical separator is never added to the window; the mouse calls below are made on it
    // directly. Its two views have no other variable, so they are reached through the separator at
    // the end.
    auto* side = new USeparatorView(new UView(URect(0, 0, 10, 10), "a"), new UView(URect(10, 0, 20, 10), "b"), 0);
    // Stand-ins that can show, in place of the numbered cursors 8 and 9.
    UCursor* split[2] = {UCursor::createStandard(), UCursor::createStandard()};
    UCursor::setThemeCursor(8, split[0]);
    UCursor::setThemeCursor(9, split[1]);
    separators[0]->onMouseEnter(UPoint());
    // A horizontal separator takes cursor 9 and a vertical one cursor 8; leaving must give the
    // cursor up again.
    EXPECT_EQ(controller->getCursor(), split[1]);
    EXPECT_EQ(controller->getCursorOwner(), separators[0]);
    separators[0]->onMouseLeave(UPoint());
    EXPECT_NE(controller->getCursor(), split[1]);
    side->onMouseEnter(UPoint());
    EXPECT_EQ(controller->getCursor(), split[0]);
    // Kept while a drag is in progress: a drag over the other pane ends with the cursor reset.
    side->onMouseLeave(UPoint());
    EXPECT_NE(controller->getCursor(), split[0]);
    split[0]->release();
    split[1]->release();
    // The views go before the separator, because its lists are the only way to reach them.
    side->getFirstView(0)->release();
    side->getSecondView(0)->release();
    side->release();
}

}} // namespace
} // namespace lumetra
