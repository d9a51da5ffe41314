// The drawn title bar: its frame buttons' layout by size, their clicks reported to the
// window's owner (posted, with the kind-4/8 button alternating), the pane menu, sizing
// and activation; scripted on the headless window server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UTitleBar.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Message 2's "Control" kinds as the owner hears them.
class KindOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message->isID(UTitleBar::kControlMessage))
            kinds.push_back(message->getInt("Control"));
        return 1;
    }
    std::vector<int32_t> kinds;
};

struct PaneMenuCall {
    ::lumetra::UBaseView* view = nullptr;
    UPoint where;
    int32_t calls = 0;
};
PaneMenuCall gPaneMenu;

bool recordPaneMenu(::lumetra::UBaseView* view, const UPoint& where)
{
    gPaneMenu.view = view;
    gPaneMenu.where = where;
    ++gPaneMenu.calls;
    return true;
}

class TitleBars : public GestureTest {
protected:
    TitleBars() { window->setOwner(&owner); }
    ~TitleBars() override
    {
        window->setOwner(nullptr);
        ::lumetra::UBaseView::setPaneMenuHook(nullptr);
    }
    KindOwner owner;
};

TEST_F(TitleBars, TheButtonsOfTheMaskLineUpFromTheRightMarginAndAreCentred)
{
    struct Row {
        int32_t style, width, height, margin;
    };
    for (const Row& row : {Row{0, 16, 14, 3}, Row{UTitleBar::kSmall, 11, 10, 2}}) {
        SCOPED_TRACE(row.style);
        UTitleBar bar(URect(0, 0, 200, 25), row.style, 0x15);
        EXPECT_EQ(bar.getButtonMargin(), row.margin);
        ASSERT_EQ(bar.getChildCount(), 3);
        int32_t right = 200 - row.margin;
        for (int32_t kind : {1, 4, 16}) {
            UFrameControl* button = bar.findFrameControl(kind);
            ASSERT_NE(button, nullptr) << kind;
            const int32_t top = 25 / 2 - row.height / 2;
            EXPECT_EQ(button->getFrame(), URect(right - row.width, top, right, top + row.height)) << kind;
            EXPECT_EQ(button->getValue()->getTag(), kind);
            right -= row.width;
        }
        EXPECT_EQ(bar.findFrameControl(2), nullptr);
        EXPECT_EQ(bar.findFrameControl(8), nullptr);
    }
    // Laid out from the left with spacing.
    UTitleBar bar(URect(0, 0, 200, 20), 0, 0x3);
    bar.layoutButtons(0, 4, 3);
    EXPECT_EQ(bar.findFrameControl(1)->getFrame().left, 3);
    EXPECT_EQ(bar.findFrameControl(2)->getFrame().left, 3 + 16 + 4);
    // Made by name: style, mask and kind 0, no buttons.
    CmObject* made = FClassRegistry::getRegistry().createObject("UTitleBar");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<UTitleBar*>(made)->getButtonMask(), 0);
    EXPECT_EQ(static_cast<UView*>(made)->getChildCount(), 0);
    made->release();
    made = FClassRegistry::getRegistry().createObject("UFrameControl");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<UFrameControl*>(made)->getFrameKind(), 0);
    made->release();
}

TEST_F(TitleBars, AClickIsReportedToTheOwnerAndTheFourEightButtonAlternates)
{
    auto* bar = place(new UTitleBar(URect(10, 10, 210, 30), 0, 0x15));
    run();
    UFrameControl* toggle = bar->findFrameControl(4);
    ASSERT_NE(toggle, nullptr);
    const UPoint at(toggle->getFrame().left + 5, toggle->getFrame().top + 5);
    for (int32_t expected : {4, 8, 4}) {
        SCOPED_TRACE(expected);
        host.hold(100).press(global(bar, at.x, at.y)).hold(40).release();
        EXPECT_TRUE(take(bar, at.x, at.y));
        run(); // the report is delivered from the idle loop
        ASSERT_FALSE(owner.kinds.empty());
        EXPECT_EQ(owner.kinds.back(), expected);
        EXPECT_EQ(toggle->getFrameKind(), expected == 4 ? 8 : 4);
        EXPECT_EQ(toggle->getValue()->getTag(), toggle->getFrameKind());
    }
    EXPECT_EQ(owner.kinds, (std::vector<int32_t>{4, 8, 4}));
    // The right-most button reports kind 1 and changes no kind.
    UFrameControl* close = bar->findFrameControl(1);
    host.hold(100).press(global(close, 4, 4)).hold(40).release();
    take(bar, close->getFrame().left + 4, close->getFrame().top + 4);
    run();
    EXPECT_EQ(owner.kinds.back(), 1);
    EXPECT_EQ(toggle->getFrameKind(), 8);
    // A report still waiting when the bar goes is dropped with it.
    toggle->getValue()->changeValue(1);
    ASSERT_TRUE(FMessenger::getMessenger()->isPosted(bar));
    window->removeChild(bar);
    bar->release();
    run();
    EXPECT_EQ(owner.kinds.size(), 4u);
}

TEST_F(TitleBars, AContextClickOrTheStripOpensThePaneMenuOfTheBaseView)
{
    ::lumetra::UBaseView::setPaneMenuHook(&recordPaneMenu);
    gPaneMenu = {};
    auto* base = new ::lumetra::UBaseView(URect(0, 0, 300, 200), 0, "base");
    auto* bar = new UTitleBar(URect(0, 0, 300, 20), UTitleBar::kPaneStrip, 0x1);
    base->addChild(bar);
    place(base);
    run();
    // Without panes nothing opens and the click is not the bar's.
    EXPECT_FALSE(click(bar, 8, 8));
    EXPECT_EQ(gPaneMenu.calls, 0);
    int placeholder = 0;
    auto* panes = new ::lumetra::UBaseView::Alternatives{reinterpret_cast<UIElement*>(&placeholder)};
    base->setAlternatives(panes);
    base->setCurrentTemplate(panes->front());
    // In the strip: at the strip's bottom-left corner on the screen.
    EXPECT_TRUE(click(bar, 8, 8));
    ASSERT_EQ(gPaneMenu.calls, 1);
    EXPECT_EQ(gPaneMenu.view, base);
    const raster::Point corner = global(bar, 0, 20);
    EXPECT_EQ(gPaneMenu.where, UPoint(corner.h, corner.v));
    // Elsewhere a plain click is not handled; a context click opens it at the mouse.
    EXPECT_FALSE(click(bar, 100, 8));
    host.hold(100).press(global(bar, 100, 8), 2).hold(40).release(2);
    controller->setClickButton(4);
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    EXPECT_TRUE(bar->onMouseDown(UPoint(100, 8)));
    run();
    ASSERT_EQ(gPaneMenu.calls, 2);
    const raster::Point mouse = global(bar, 100, 8);
    EXPECT_EQ(gPaneMenu.where, UPoint(mouse.h, mouse.v));
    controller->setClickButton(1);
    base->setCurrentTemplate(nullptr);
    base->setAlternatives(nullptr);
}

TEST_F(TitleBars, SizingGrowsToTheTitleHeightAndAMinimumWidthAndActivationMarksTheStyle)
{
    UTitleBar small(URect(0, 0, 20, 5), UTitleBar::kSmall, 0x1);
    small.sizeToChildren(0, 0);
    EXPECT_EQ(small.getFrame(), URect(0, 0, 55, 15));
    EXPECT_EQ(small.findFrameControl(1)->getFrame(), URect(55 - 2 - 11, 2, 55 - 2, 12));
    // Large enough already: left alone.
    UTitleBar wide(URect(0, 0, 300, 30), 0, 0);
    wide.sizeToChildren(0, 0);
    EXPECT_EQ(wide.getFrame(), URect(0, 0, 300, 30));
    // Inside a parent: at least as wide as the parent from the bar's left edge.
    auto* bar = place(new UTitleBar(URect(40, 10, 60, 15), 0, 0));
    bar->sizeToChildren(0, 0);
    EXPECT_EQ(bar->getFrame(), URect(40, 10, window->getWidth(), 30));
    bar->activate(true);
    EXPECT_TRUE(bar->getStyle() & UTitleBar::kActive);
    bar->activate(false);
    EXPECT_FALSE(bar->getStyle() & UTitleBar::kActive);
}

}} // namespace
} // namespace lumetra::testing
