// Panels on the headless window server: the kinds of window openWindow makes, the kind
// stored per class under "State", the move onto the screen, the own-window operations of a
// panel alone in its window and of one that shares it, "Always on Top", the pane cycling
// that asks the skin wizard for one rebuild, and the messages passed to the controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Panel = ::lumetra::UBaseView;

// A panel class of its own, so that its "State" section is the test's.
class MixerPanel : public Panel {
    LUMETRA_DECLARE_CLASS(MixerPanel, UBaseView)
public:
    using Panel::Panel;
};

// Notes the messages posted to it.
class WizardProbe : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message->is("ChangeTemplate"))
            selections.push_back(message->getInt("Selection"));
        return true;
    }
    std::vector<int32_t> selections;
};
WizardProbe* gWizard = nullptr;

// A controller whose message target is itself; notes what it hears and answers as told.
class Controller : public CmObject, public UDescriptionClient {
public:
    CmObject* getObject() override { return this; }
    UValue* getValue(const char*) override { return nullptr; }
    bool handleMessage(FMessage* message) override
    {
        heard.push_back(message->getID());
        if (reply != 0)
            setMessageAnswer(message, reply);
        return answer || reply != 0;
    }
    std::vector<uint32_t> heard;
    bool answer = false;
    int32_t reply = 0; // an answer of its own, 0 for none
};

int32_t storedState(const char* section)
{
    int32_t kind = -1;
    return FDefaultPool::lookupInt(section, "State", kind) ? kind : -1;
}

class Panels : public WindowTest {
protected:
    Panels()
    {
        FDefaultPool::resetForTesting();
        Panel::setWizardHook([]() -> CmObject* { return gWizard; });
        gWizard = &wizard;
    }
    ~Panels() override
    {
        gWizard = nullptr;
        Panel::setWizardHook(nullptr);
        FDefaultPool::resetForTesting();
    }
    static void deliver()
    {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
    }
    // A panel of 200 x 100 at the frame's place, embedded nowhere; one reference, which
    // the first window it opens takes over.
    MixerPanel* makePanel(const URect& frame = URect(40, 60, 240, 160))
    {
        auto* panel = new MixerPanel(frame, UWindow::kStyleCloseBox, "Mixer");
        panel->setController(&controller);
        return panel;
    }
    WizardProbe wizard;
    Controller controller;
};

TEST_F(Panels, KindFourWithoutStoredStateOpensADocumentWindowOnTheScreen)
{
    ASSERT_EQ(storedState("MixerPanel"), -1);
    // Far off every screen: without a position set, the window is moved onto one.
    MixerPanel* panel = makePanel(URect(9000, 9000, 9200, 9100));
    ASSERT_TRUE(panel->openWindow(Panel::kStoredKind, false));
    run();
    UWindow* window = panel->getOwnWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isA("UDocWindow"));
    EXPECT_EQ(panel->getWindowKind(), Panel::kDocumentWindow);
    EXPECT_TRUE(panel->isRestorable());
    EXPECT_EQ(storedState("MixerPanel"), 1);
    URect screen;
    desktop->getScreenRect(desktop->getMainScreenIndex(), screen);
    EXPECT_TRUE(screen.contains(window->getFrame())) << window->getFrame().left << "," << window->getFrame().top;
    EXPECT_EQ(window->getWidth(), 200);
    EXPECT_EQ(window->getHeight(), 100);
    EXPECT_STREQ(window->getSettingsKey().text(), "MixerPanel");
    EXPECT_EQ(panel->getFrame(), URect(0, 0, 200, 100));
    EXPECT_EQ(panel->getSizeMode(), 0xF00u);
    panel->closeWindow();
    run();
}

TEST_F(Panels, EachKindMakesItsWindowAndKindTwoReplacesADocumentWindow)
{
    struct Case {
        int32_t kind;
        const char* windowClass;
    } cases[] = {{1, "UDocWindow"}, {2, "UPanel"}, {3, "UPopupWindow"}, {5, "UDialog"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MixerPanel* panel = makePanel();
        panel->setPosition(UPoint(300, 200));
        ASSERT_TRUE(panel->openWindow(c.kind, false));
        run();
        ASSERT_NE(panel->getOwnWindow(), nullptr);
        EXPECT_TRUE(panel->getOwnWindow()->isA(c.windowClass)) << panel->getOwnWindow()->getClassName();
        EXPECT_EQ(storedState("MixerPanel"), c.kind);
        panel->closeWindow();
        run();
    }
    // From a document window to a floating panel: the old window goes, the content keeps
    // its size, the settings hold 2, and kind 4 now reopens a floating panel.
    MixerPanel* panel = makePanel();
    panel->setPosition(UPoint(300, 200));
    panel->openWindow(Panel::kDocumentWindow, false);
    run();
    UWindow* first = panel->getOwnWindow();
    ASSERT_NE(first, nullptr);
    const UPoint at = first->getPosition();
    panel->openWindow(Panel::kFloatingPanel, false);
    run();
    UWindow* second = panel->getOwnWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isA("UPanel"));
    EXPECT_EQ(second->getPosition(), at);
    EXPECT_EQ(second->getWidth(), 200);
    EXPECT_EQ(second->getHeight(), 100);
    EXPECT_EQ(desktop->getFrontDocumentWindow() == first, false);
    EXPECT_EQ(storedState("MixerPanel"), 2);
    panel->openWindow(Panel::kStoredKind, false);
    run();
    EXPECT_TRUE(panel->getOwnWindow()->isA("UPanel"));
    // An unknown kind opens nothing and takes the panel out of its window: the window's
    // reference comes back to the caller.
    panel->openWindow(9, false);
    run();
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_EQ(storedState("MixerPanel"), 2);
    panel->release();
}

TEST_F(Panels, APanelSharingItsWindowHasNoOwnWindow)
{
    auto* window = new ::lumetra::UDocWindow(URect(100, 100, 500, 400), UWindow::kStyleCloseBox, "Shared");
    window->show();
    MixerPanel* panel = makePanel();
    window->addChild(panel);
    window->addChild(new UView(URect(300, 0, 400, 50), "other"));
    run();
    EXPECT_EQ(panel->getOwnWindow(), nullptr);
    window->setHelpKey("window");
    panel->setHelpKey("mixer");
    EXPECT_STREQ(panel->getHelpKey().text(), "mixer");
    EXPECT_STREQ(window->getHelpKey().text(), "window");
    panel->setPosition(UPoint(10, 20));
    EXPECT_EQ(panel->getFrame(), URect(10, 20, 210, 120));
    EXPECT_EQ(window->getFrame(), URect(100, 100, 500, 400));
    panel->setContentSize(UPoint(50, 30));
    EXPECT_EQ(panel->getFrame(), URect(10, 20, 60, 50));
    window->close();
    run();

    // Alone in its window, the same calls act on the window.
    MixerPanel* alone = makePanel();
    alone->setPosition(UPoint(200, 150));
    alone->openWindow(Panel::kDocumentWindow, false);
    run();
    UWindow* own = alone->getOwnWindow();
    ASSERT_NE(own, nullptr);
    alone->setHelpKey("mixer");
    EXPECT_STREQ(own->getHelpKey().text(), "mixer");
    alone->setContentSize(UPoint(260, 140));
    EXPECT_EQ(own->getWidth(), 260);
    alone->setName("Mixer 2");
    EXPECT_STREQ(own->getName().text(), "Mixer 2");
    alone->closeWindow();
    run();
}

TEST_F(Panels, AlwaysOnTopIsOfferedToRestorablePanelsAndSwitchesTheirWindow)
{
    auto offer = [](Panel* panel, bool& checked) {
        UContextMenu menu("Popup Menu", panel);
        auto* message = new FMessage(UContextMenu::kContextMenuMessage);
        message->setObject("ContextMenu", &menu, 0);
        const int32_t answer = offerMessage(panel, message);
        message->release();
        checked = menu.countItems() == 1 && menu.getMenu()->getItem(0)->isChecked();
        if (menu.countItems() == 1) {
            EXPECT_EQ(menu.getMenu()->getItem(0)->getTag(), Panel::kAlwaysOnTopTag);
            EXPECT_EQ(menu.getMenu()->getItem(0)->getTitle(), "Always on Top");
        }
        return std::make_pair(answer, menu.countItems());
    };
    bool checked = false;
    // Opened with kind 1: not restorable, nothing offered.
    MixerPanel* plain = makePanel();
    plain->openWindow(Panel::kDocumentWindow, false);
    run();
    EXPECT_EQ(offer(plain, checked), std::make_pair(0, 0));
    plain->closeWindow();
    run();

    MixerPanel* panel = makePanel();
    panel->openWindow(Panel::kStoredKind, false);
    run();
    EXPECT_EQ(offer(panel, checked), std::make_pair(2, 1));
    EXPECT_FALSE(checked);
    // The item chosen: a floating panel, ticked; chosen again: a document window.
    auto* chosen = new FMessage(UController::kMenuCommandMessage);
    chosen->setInt("Tag", Panel::kAlwaysOnTopTag);
    EXPECT_TRUE(panel->handleMessage(chosen));
    run();
    EXPECT_TRUE(panel->getOwnWindow()->isA("UPanel"));
    EXPECT_EQ(offer(panel, checked), std::make_pair(2, 1));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(panel->handleMessage(chosen));
    run();
    EXPECT_TRUE(panel->getOwnWindow()->isA("UDocWindow"));
    chosen->setInt("Tag", 5);
    EXPECT_FALSE(panel->handleMessage(chosen));
    chosen->release();
    // The controller heard both messages first (it answered 0 each time).
    EXPECT_GE(controller.heard.size(), 4u);
    panel->closeWindow();
    run();
}

TEST_F(Panels, MessagesGoToTheControllerUnlessItOwnsTheWindow)
{
    MixerPanel* panel = makePanel();
    auto* ask = new FMessage("Custom");
    EXPECT_FALSE(panel->handleMessage(ask)); // other messages: 0
    auto* item = new FMessage(UController::kMenuCommandMessage);
    item->setInt("Tag", 42);
    controller.answer = true;
    EXPECT_TRUE(panel->handleMessage(item));
    EXPECT_EQ(controller.heard, std::vector<uint32_t>{UController::kMenuCommandMessage});
    controller.answer = false;
    EXPECT_FALSE(panel->handleMessage(item));
    // A menu item's question reaches its menu with the controller's own answer, so that
    // only 1 enables the item.
    auto* enable = new FMessage(UController::kMenuEnableMessage);
    enable->setInt("Tag", 42);
    for (int32_t reply : {1, 2, -1, 0}) {
        controller.reply = reply;
        EXPECT_EQ(offerMessage(panel, enable), reply);
    }
    enable->release();
    // "SetActivePane" gives the window the help key and answers 1.
    auto* window = new ::lumetra::UDocWindow(URect(100, 100, 500, 400), UWindow::kStyleCloseBox, "Pane");
    window->show();
    window->addChild(panel);
    window->addChild(new UView(URect(300, 0, 400, 50), "other"));
    panel->setHelpKey("strip");
    EXPECT_STREQ(window->getHelpKey().text(), "");
    auto* active = new FMessage("SetActivePane");
    EXPECT_TRUE(panel->handleMessage(active));
    EXPECT_STREQ(window->getHelpKey().text(), "strip");
    ask->release();
    item->release();
    active->release();
    window->close();
    run();
}

TEST_F(Panels, PaneCyclingAsksTheWizardForOneRebuildAndWraps)
{
    MixerPanel* panel = makePanel();
    int dummy[3];
    auto* panes = new Panel::Alternatives{reinterpret_cast<UIElement*>(&dummy[0]),
                                          reinterpret_cast<UIElement*>(&dummy[1]),
                                          reinterpret_cast<UIElement*>(&dummy[2])};
    panel->setAlternatives(panes);
    panel->setCurrentTemplate((*panes)[2]);
    ASSERT_TRUE(panel->hasPanes());
    panel->activateNextPane();
    deliver();
    EXPECT_EQ(wizard.selections, std::vector<int32_t>{0});
    panel->setCurrentTemplate((*panes)[0]);
    panel->activateNextPane();
    deliver();
    EXPECT_EQ(wizard.selections, (std::vector<int32_t>{0, 1}));
    // Without a wizard nothing is posted.
    gWizard = nullptr;
    panel->selectPane(1);
    deliver();
    EXPECT_EQ(wizard.selections.size(), 2u);
    panel->clearPanes();
    EXPECT_FALSE(panel->hasPanes());
    panel->activateNextPane();
    panel->release();
}

}} // namespace
} // namespace lumetra::testing
