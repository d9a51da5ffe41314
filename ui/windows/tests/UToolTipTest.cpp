// Tool tips on the headless window server: the view a tip is searched for, the delay on
// the virtual clock, the held button that keeps a tip away until the mouse has left the
// view, the window under the mouse, and views that go away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/WindowServer.h"
#include "ui/windows/UController.h"
#include "ui/windows/UToolTipCollection.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

UView* tipped(UView* parent, const URect& frame, const char* name, const char* tip)
{
    auto* view = new UView(frame, name);
    if (tip)
        view->setToolTip(tip);
    parent->addChild(view);
    return view;
}

class ToolTips : public WindowTest {
protected:
    ToolTips()
    {
        UToolTipCollection::install();
        UToolTipCollection::resetForTests();
        window = open<UDocWindow>(URect(100, 100, 400, 300), "tips");
        mute = tipped(window, URect(10, 10, 60, 30), "mute", "Mute");
        solo = tipped(window, URect(70, 10, 120, 30), "solo", "Solo");
        tipped(window, URect(130, 10, 180, 30), "plain", nullptr);
        run();
    }
    ~ToolTips() override { UToolTipCollection::resetForTests(); }

    raster::Point centreOf(const UView* view) const
    {
        UPoint p(view->getWidth() / 2, view->getHeight() / 2);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    bool shown() { return host.server().helpTagShown(); }
    std::string text() { return host.server().helpTagText(); }

    UDocWindow* window = nullptr;
    UView* mute = nullptr;
    UView* solo = nullptr;
};

TEST_F(ToolTips, TheTipShowsOnceTheMouseHasRestedForTheDelay)
{
    EXPECT_EQ(UToolTipCollection::kDelayMs, 600);
    host.moveTo(centreOf(mute)).hold(500);
    run();
    EXPECT_FALSE(shown());
    EXPECT_EQ(UToolTipCollection::instance().getState(), UToolTipCollection::kWaiting);
    host.hold(200);
    run();
    ASSERT_TRUE(shown());
    EXPECT_EQ(text(), "Mute");
    UPoint topLeft(0, 0);
    mute->localToGlobal(topLeft);
    EXPECT_EQ(host.server().helpTagRect(), raster::rect(topLeft.x, topLeft.y, topLeft.x + 50, topLeft.y + 20));
    EXPECT_EQ(UToolTipCollection::instance().getState(), UToolTipCollection::kShown);

    // Onto another view with a tip: the shown one goes, the new one waits its delay.
    host.moveTo(centreOf(solo)).hold(100);
    run();
    EXPECT_FALSE(shown());
    host.hold(600);
    run();
    EXPECT_EQ(text(), "Solo");
    // Where no view has a tip, it goes.
    host.moveTo(at(window, 150, 20)).hold(100);
    run();
    EXPECT_FALSE(shown());
    // A click hides a shown tip.
    host.moveTo(centreOf(mute)).hold(700);
    run();
    ASSERT_TRUE(shown());
    host.click(centreOf(mute)).hold(50);
    run();
    EXPECT_FALSE(shown());
}

TEST_F(ToolTips, TheTipShowsOnlyOnceMoreThanSixHundredMillisecondsHavePassed)
{
    // 35, 36 and 37 ticks are 583, 600 and 616 ms on the 60 Hz clock.
    struct Case {
        uint32_t ticks;
        bool shown;
    };
    for (const Case& c : {Case{35, false}, Case{36, false}, Case{37, true}}) {
        SCOPED_TRACE(c.ticks);
        UToolTipCollection::resetForTests();
        host.moveTo(at(window, 150, 20)).hold(50);
        run();
        host.moveTo(centreOf(mute)).hold(1);
        run();
        const uint32_t start = host.backend().virtualClock().ticks();
        UToolTipCollection::instance().mouseMoved(window, UPoint(30, 20));
        host.backend().virtualClock().set(start + c.ticks);
        controller->idle();
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(ToolTips, AButtonHeldAsTheDelayRunsOutKeepsTheTipAwayUntilTheMouseLeaves)
{
    host.moveTo(centreOf(solo)).press(centreOf(solo)).moveBy(1, 0, 20).hold(700);
    run();
    EXPECT_FALSE(shown()) << "no tip while a button is held";
    host.release().hold(700);
    run();
    EXPECT_FALSE(shown());
    host.moveBy(1, 0).hold(700);
    run();
    EXPECT_FALSE(shown()) << "still on the view whose tip was passed over";
    host.moveTo(at(window, 150, 20)).hold(100).moveTo(centreOf(solo)).hold(700);
    run();
    EXPECT_TRUE(shown()) << "off and back again";
    EXPECT_EQ(text(), "Solo");
}

TEST_F(ToolTips, AViewOfAWindowThatIsNotUnderTheMouseGetsNoTip)
{
    auto* other = open<UDocWindow>(URect(100, 400, 300, 500), "other");
    run();
    host.moveTo(at(other, 10, 10)).hold(50);
    run();
    // A candidate in the first window, then the mouse moves into the second before the delay.
    UToolTipCollection::instance().mouseMoved(window, UPoint(30, 20));
    host.hold(700);
    run();
    EXPECT_FALSE(shown());
    EXPECT_EQ(UToolTipCollection::instance().getCandidate(), mute) << "the candidate stays";
}

TEST_F(ToolTips, NoTipIsLookedForWhileAnInPlaceEditIsOpen)
{
    auto* field = tipped(window, URect(10, 40, 110, 60), "field", nullptr);
    controller->setEditView(field);
    host.moveTo(centreOf(mute)).hold(700);
    run();
    EXPECT_FALSE(shown());
    EXPECT_EQ(UToolTipCollection::instance().getState(), UToolTipCollection::kIdle);
    controller->setEditView(nullptr);
    host.moveBy(1, 0).hold(700);
    run();
    EXPECT_TRUE(shown());
}

TEST_F(ToolTips, AViewThatGoesAwayTakesItsTipWithIt)
{
    host.moveTo(centreOf(mute)).hold(700);
    run();
    ASSERT_TRUE(shown());
    mute->hide();
    EXPECT_FALSE(shown());
    EXPECT_EQ(UToolTipCollection::instance().getShownView(), nullptr);

    host.moveTo(centreOf(solo)).hold(100);
    run();
    ASSERT_EQ(UToolTipCollection::instance().getCandidate(), solo);
    window->removeChild(solo);
    solo->release();
    solo = nullptr;
    EXPECT_EQ(UToolTipCollection::instance().getCandidate(), nullptr);
    host.hold(700);
    run();
    EXPECT_FALSE(shown());
}

TEST_F(ToolTips, TheSearchTakesDescendantsFirstThenTheFirstChildInListOrder)
{
    auto* root = new UView(URect(0, 0, 200, 100), "root");
    auto* group = tipped(root, URect(10, 10, 110, 90), "group", "Group");
    auto* inner = tipped(group, URect(10, 10, 40, 40), "inner", "Inner");
    auto* bare = tipped(group, URect(50, 10, 90, 40), "bare", nullptr);
    auto* deep = tipped(bare, URect(0, 0, 10, 10), "deep", "Deep");
    auto* back = tipped(root, URect(120, 10, 180, 90), "back", "Back");
    tipped(root, URect(120, 10, 180, 90), "front", "Front");
    auto* hidden = tipped(root, URect(10, 10, 110, 90), "hidden", "Hidden");
    hidden->hide();
    (void)back;
    struct Case {
        UPoint where;
        UView* found;
    };
    const std::vector<Case> cases = {
        {UPoint(25, 25), inner},  // a descendant before its parent
        {UPoint(80, 70), group},  // the parent where no descendant is
        {UPoint(62, 22), deep},   // through a view without a tip
        {UPoint(70, 40), group},  // a tipless view counts as nothing
        {UPoint(150, 50), back},  // of two overlapping siblings the first in the list
        {UPoint(5, 5), nullptr},  // on the root only
        {UPoint(110, 50), nullptr}, // right edges are outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.where.x) + "," + std::to_string(c.where.y));
        EXPECT_EQ(UToolTipCollection::findTipView(root, c.where), c.found);
    }
    root->release();
}

}} // namespace
} // namespace lumetra::testing
