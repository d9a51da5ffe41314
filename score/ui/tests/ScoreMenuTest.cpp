// The score menu's receiver: it answers only while a score window is the front document
// window, turns performed actions into notices to its dependents and answers ruler queries
// with its enabled state; hiding and showing take the menu out of the server's menus and
// back.
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "platform/ui/Toolbox.h"
#include "score/ui/ScoreMenu.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ScoreWindow : public lumetra::UDocWindow {
    LUMETRA_DECLARE_CLASS(ScoreWindow, lumetra::UDocWindow)
public:
    using lumetra::UDocWindow::UDocWindow;
};

class Listener : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { heard.push_back(hint); }
    std::vector<int32_t> heard;
};

class ScoreMenuTest : public WindowTest {
protected:
    ScoreMenuTest() { menu.addDependent(&listener); }
    ~ScoreMenuTest() override { menu.removeDependent(&listener); }

    void openScoreWindow()
    {
        auto* window = new ScoreWindow(URect(100, 100, 400, 300), UWindow::kStyleCloseBox, "score");
        registerWindow(window);
        window->show();
    }
    // The receiver's answer, as a menu asks it.
    bool send(uint32_t id, const char* category, const char* name)
    {
        FMessage message{id};
        message.setObject("Action", new GAction(category, name), 1);
        return menu.handleMessage(&message);
    }

    ScoreMenu menu;
    Listener listener;
};

TEST_F(ScoreMenuTest, NothingIsAnsweredWithoutAScoreWindowInFront)
{
    EXPECT_FALSE(send(kActionPerform, "Scores", "Toggle Mode"));
    EXPECT_FALSE(send(kActionQuery, "Scores", "Toggle Mode"));
    open<UDocWindow>(URect(100, 100, 400, 300), "document");
    EXPECT_FALSE(send(kActionPerform, "Scores", "Toggle Mode")) << "a document window of another class";
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ScoreMenuTest, EachActionAnnouncesItsNoticeAndRulerQueriesAnswerTheEnabledState)
{
    openScoreWindow();
    struct Case {
        const char* category;
        const char* name;
        int32_t notice; // 0: not handled
        bool queryFollowsEnabled;
    };
    const Case cases[] = {
        {"Scores", "Toggle Mode", 1000, false},
        {"Score Meter Scale", "rulerOFF", 1002, true},
        {"Score Meter Scale", "rulerPT", 1003, true},
        {"Score Meter Scale", "rulerIN", 1004, true},
        {"Score Meter Scale", "rulerCM", 1005, true},
        {"Scores", "rulerCM", 0, false},
        {"Scores", "staff set", 0, false},
        {"Score Meter Scale", "Toggle Mode", 0, false},
        {"Edit", "Toggle Mode", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "/" + c.name);
        for (bool enabled : {false, true}) {
            menu.setEnabled(enabled);
            listener.heard.clear();
            const bool expectedQuery = c.notice != 0 && (c.queryFollowsEnabled ? enabled : true);
            EXPECT_EQ(send(kActionQuery, c.category, c.name), expectedQuery) << enabled;
            EXPECT_TRUE(listener.heard.empty()) << "a query announces nothing";
            // Performing does not depend on the enabled state.
            EXPECT_EQ(send(kActionPerform, c.category, c.name), c.notice != 0) << enabled;
            EXPECT_EQ(listener.heard, c.notice ? std::vector<int32_t>{c.notice} : std::vector<int32_t>{});
        }
    }
    // Other messages are not the menu's.
    FMessage execute{uint32_t(kActionExecute)};
    execute.setObject("Action", new GAction("Scores", "Toggle Mode"), 1);
    EXPECT_FALSE(menu.handleMessage(&execute));
}

TEST_F(ScoreMenuTest, HidingAndShowingTakeTheScoreWindowsItemsOutAndBack)
{
    ScoreMenu::hideScoreMenu(); // no menu yet: nothing happens
    ScoreMenu::showScoreMenu();
    EXPECT_FALSE(ScoreMenu::isScoreMenuShown());
    auto* scores = new UMenu("Scores");
    scores->addItem("Open Scores", 1);
    scores->addItem("Staff Settings...", 2);
    scores->addItem("Page Mode", 3);
    scores->addItem("Ruler", 4);
    scores->install(0);
    const auto titles = [scores] {
        std::vector<std::string> out;
        for (int32_t i = 0; i < scores->countItems(); ++i)
            out.push_back(scores->getItem(i)->getTitle());
        return out;
    };
    // The items from the third on are the score window's.
    ScoreMenu::setMenu(scores, 2);
    EXPECT_TRUE(ScoreMenu::isScoreMenuShown());
    ScoreMenu::hideScoreMenu();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Open Scores", "Staff Settings..."}));
    EXPECT_EQ(ui::server().menu(scores->getIdentity())->countItems(), 2) << "the server's copy follows";
    ScoreMenu::hideScoreMenu(); // twice: nothing more goes
    EXPECT_EQ(scores->countItems(), 2);
    ScoreMenu::showScoreMenu();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Open Scores", "Staff Settings...", "Page Mode", "Ruler"}));
    ScoreMenu::showScoreMenu(); // twice: nothing doubles
    EXPECT_EQ(scores->countItems(), 4);
    // A new receiver forgets the handle; the menu keeps what it shows.
    ScoreMenu::hideScoreMenu();
    {
        ScoreMenu other;
        EXPECT_EQ(ScoreMenu::getMenu(), nullptr);
        ScoreMenu::showScoreMenu();
        EXPECT_EQ(scores->countItems(), 2);
    }
    scores->remove();
    scores->release();
}

}} // namespace
} // namespace lumetra::testing
