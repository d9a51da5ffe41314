// Context menus built from nested views on the headless window server: one separator
// between the groups of different views and none at either end, the answers that end the
// walk or veto the menu, "Where" in each asked view's own coordinates, and an item drawn
// in the menu that names an action sending 2000 to the owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Adds its titles when asked and answers as told; notes where it was asked and what it
// heard.
class Contributor : public UView {
public:
    Contributor(const URect& frame, std::vector<std::string> titles, int32_t answer)
        : UView(frame, "contributor"), titles_(std::move(titles)), answer_(answer)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(UContextMenu::kContextMenuMessage)) {
            ++asked;
            auto* menu = static_cast<UContextMenu*>(message->getObject("ContextMenu"));
            if (auto* point = dynamic_cast<UPoint*>(message->getObject("Where")))
                where = *point;
            clicked = static_cast<UView*>(message->getObject("BaseView"));
            int32_t tag = 10;
            for (const std::string& title : titles_)
                menu->appendItem(title.c_str(), tag++, this);
            setMessageAnswer(message, answer_);
            return answer_ != 0;
        }
        if (message->isID(UController::kMenuCommandMessage))
            chosen.push_back(message->getInt("Tag"));
        if (message->isID(2000))
            performed.push_back(message->getObject("Action"));
        return true;
    }
    int asked = 0;
    UPoint where;
    UView* clicked = nullptr;
    std::vector<int32_t> chosen;
    std::vector<CmObject*> performed;

private:
    std::vector<std::string> titles_;
    int32_t answer_;
};

std::vector<std::string> titles(UContextMenu& menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.countItems(); ++i)
        out.push_back(menu.getMenu()->getItem(i)->getTitle());
    return out;
}

class ContextMenuWalk : public WindowTest {
protected:
    ContextMenuWalk()
    {
        window = open<UDocWindow>(URect(100, 100, 500, 400), "Arrangement");
        run();
    }
    // Outer (20, 20) holds middle (10, 10) holds inner (5, 5), each answering as given.
    void build(std::vector<std::string> outerTitles, int32_t outerAnswer, std::vector<std::string> middleTitles,
               int32_t middleAnswer, std::vector<std::string> innerTitles, int32_t innerAnswer)
    {
        outer = new Contributor(URect(20, 20, 320, 220), std::move(outerTitles), outerAnswer);
        middle = new Contributor(URect(10, 10, 210, 150), std::move(middleTitles), middleAnswer);
        inner = new Contributor(URect(5, 5, 105, 85), std::move(innerTitles), innerAnswer);
        middle->addChild(inner);
        outer->addChild(middle);
        window->addChild(outer);
        run();
    }
    // Pops the menu up for the inner view at its origin and closes it with Esc.
    bool popUp(UContextMenu& menu)
    {
        host.hold(200).key(ui::kKeyEscape);
        return menu.popUp(inner, false);
    }
    UDocWindow* window = nullptr;
    Contributor* outer = nullptr;
    Contributor* middle = nullptr;
    Contributor* inner = nullptr;
};

TEST_F(ContextMenuWalk, OneSeparatorBetweenContributionsAndNoneAtEitherEnd)
{
    struct Case {
        std::vector<std::string> outer, middle, inner;
        std::vector<std::string> expected;
    } cases[] = {
        {{"B"}, {}, {"A1", "A2"}, {"A1", "A2", "~-~", "B"}},    // a silent view between adds none
        {{"C"}, {"B"}, {"A"}, {"A", "~-~", "B", "~-~", "C"}},
        {{}, {}, {"A"}, {"A"}},                                // no trailing separator
        {{"B"}, {}, {}, {"B"}},                                // none at the start
    };
    for (const Case& c : cases) {
        build(c.outer, 2, c.middle, 0, c.inner, 2);
        UContextMenu menu("Popup Menu", window);
        EXPECT_TRUE(popUp(menu));
        EXPECT_EQ(titles(menu), c.expected);
        window->removeChild(outer);
        outer->release();
        run();
    }
}

TEST_F(ContextMenuWalk, OneEndsTheWalkAndMinusOneVetoes)
{
    build({"B"}, 2, {"M"}, 1, {"A"}, 2);
    UContextMenu ended("Popup Menu", window);
    EXPECT_TRUE(popUp(ended));
    EXPECT_EQ(titles(ended), (std::vector<std::string>{"A", "~-~", "M"}));
    EXPECT_EQ(outer->asked, 0);
    window->removeChild(outer), outer->release();

    // A veto above views that added items: nothing pops up.
    build({"B"}, -1, {}, 0, {"A"}, 2);
    UContextMenu vetoed("Popup Menu", window);
    EXPECT_FALSE(vetoed.popUp(inner, false));
    EXPECT_EQ(outer->asked, 1);
    window->removeChild(outer), outer->release();

    // A view that took the click without items: no menu, but true.
    build({}, 0, {}, 0, {}, 1);
    UContextMenu taken("Popup Menu", window);
    EXPECT_TRUE(taken.popUp(inner, false));
    EXPECT_EQ(taken.countItems(), 0);
    EXPECT_EQ(middle->asked, 0);
}

TEST_F(ContextMenuWalk, WhereIsTheClickInEachAskedViewsCoordinates)
{
    build({"B"}, 0, {}, 0, {"A"}, 0);
    const raster::Point click = at(window, 20 + 10 + 5 + 7, 20 + 10 + 5 + 9);
    // A secondary click on the inner view; the menu is closed with Esc.
    host.press(click, 2).hold(100).release(2).hold(200).key(ui::kKeyEscape);
    run();
    EXPECT_EQ(inner->asked, 1);
    EXPECT_EQ(inner->where, UPoint(7, 9));
    EXPECT_EQ(middle->where, UPoint(12, 14));
    EXPECT_EQ(outer->where, UPoint(22, 24));
    EXPECT_EQ(outer->clicked, inner);
}

TEST_F(ContextMenuWalk, AChosenItemOfAnActionSendsItToTheOwner)
{
    build({}, 0, {}, 0, {}, 0);
    // The owner is the outer view; the item names action 1 by its tag and targets the menu.
    UContextMenu menu("Popup Menu", outer);
    auto* first = new UPoint(1, 1);
    auto* second = new UPoint(2, 2);
    EXPECT_EQ(menu.addAction(first), 0);
    EXPECT_EQ(menu.addAction(second), 1);
    menu.appendItem("First", 0, &menu);
    menu.appendItem("Second", 1, &menu);
    menu.appendItem("Beyond", 2, &menu);
    // The user presses where the menu opens and lets go on the second item, drawn one row
    // below the first.
    UPoint origin(0, 0);
    inner->localToGlobal(origin);
    const raster::Point from = raster::pt(origin.x, origin.y);
    host.press(from).moveTo(raster::pt(origin.x + 30, origin.y + ui::kMenuItemHeight + 8), 100).hold(50).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    EXPECT_TRUE(menu.popUp(inner, false));
    EXPECT_EQ(outer->performed, std::vector<CmObject*>{second});
    // A tag past the actions sends nothing.
    auto* beyond = new FMessage(UController::kMenuCommandMessage);
    beyond->setInt("Tag", 2);
    EXPECT_FALSE(menu.handleMessage(beyond));
    beyond->release();
    EXPECT_EQ(outer->performed.size(), 1u);
}

}} // namespace
} // namespace lumetra::testing
