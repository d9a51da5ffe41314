// The "Window Layout" commands: registered with their default keys when the layouts are
// initialised, bound to the layout menu's items, and performed as actions on the manager.

#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/application/tests/ApplicationTestSupport.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The window manager is a singleton, so it is destroyed before and after each test to keep layouts
// from passing between them. The destructor's body runs before that of ApplicationTest, so the
// manager goes while the base fixture still stands.
class WindowLayoutCommands : public ApplicationTest {
protected:
    WindowLayoutCommands() { UWindowManager::destroyInstance(); }
    ~WindowLayoutCommands() override { UWindowManager::destroyInstance(); }

    // Sends the manager a perform message for the named action and returns its answer: 1 when
    // handled, 0 when the category is not its own, -1 when refused.
    int32_t act(const char* category, const char* name)
    {
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(UWindowManager::getInstance(), &message);
        // The action is held until the message has been answered, since the manager reads it from
        // there.
        action->release();
        return answer;
    }
};

TEST_F(WindowLayoutCommands, TheCommandsCarryTheirKeysAndTheMenuShowsThem)
{
    UWindowManager::initLayouts();
    GCommandManager& commands = GCommandManager::instance();
    struct Row {
        const char* name;
        UKeyCode key;
    };
    // The numbered layouts are sampled at both ends: Layout 1 has key 25 and Layout 9 has key 33,
    // eight further on, with the same modifier.
    for (const Row& row : {Row{"New", UKeyCode(0, 24, 4)}, Row{"Recapture", UKeyCode(0, 24, 2)},
                           Row{"Organize", UKeyCode('W', 0, 0)}, Row{"Layout 1", UKeyCode(0, 25, 2)},
                           Row{"Layout 9", UKeyCode(0, 33, 2)}}) {
        GCommand* command = commands.findCommand("Window Layout", row.name);
        ASSERT_NE(command, nullptr) << row.name;
        EXPECT_TRUE(command->getKey(0).equals(row.key)) << row.name;
    }
    UWindowManager* manager = UWindowManager::getInstance();
    manager->enableLayouts();
    // A layout exists before the menu is built, so there is an item with kFirstLayoutTag to look
    // up below.
    manager->newLayout(false);
    UMenu* menu = manager->createLayoutMenu();
    EXPECT_EQ(menu->findItemByTag(UWindowManager::kNewTag)->getTarget(), commands.findCommand("Window Layout", "New"));
    EXPECT_TRUE(menu->findItemByTag(UWindowManager::kNewTag)->getKey().equals(UKeyCode(0, 24, 4)));
    EXPECT_EQ(menu->findItemByTag(UWindowManager::kFirstLayoutTag)->getTarget(),
              commands.findCommand("Window Layout", "Layout 1"));
    manager->removeLayoutMenu(menu);
    menu->release();
}

TEST_F(WindowLayoutCommands, ActionsAreRefusedWithoutAProjectAndActivateByNumber)
{
    UWindowManager* manager = UWindowManager::getInstance();
    // Layouts have not been enabled yet, so even a command of the right category is refused.
    EXPECT_EQ(act("Window Layout", "Layout 1"), -1);
    EXPECT_EQ(act("Edit", "Copy"), 0); // not its category
    manager->enableLayouts();
    manager->newLayout(false);
    manager->newLayout(false);
    // With no layout active, the index checked next must come from the action.
    manager->setActiveLayout(nullptr);
    EXPECT_EQ(act("Window Layout", "Layout 2"), 1);
    // The command's number counts from 1 and the index from 0, so "Layout 2" gives index 1.
    EXPECT_EQ(manager->getActiveLayoutIndex(), 1);
    EXPECT_EQ(act("Window Layout", "Layout 3"), 1); // no such layout: handled, nothing done
    EXPECT_EQ(manager->getActiveLayoutIndex(), 1);
    manager->disableLayouts();
    // Disabling brings the refusal back but leaves the active layout as it was.
    EXPECT_EQ(act("Window Layout", "Layout 1"), -1);
    EXPECT_EQ(manager->getActiveLayoutIndex(), 1);
}

}} // namespace
} // namespace lumetra::testing
