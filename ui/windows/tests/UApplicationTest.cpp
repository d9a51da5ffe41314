// The application's life on the headless window server, in virtual time: the splash,
// the start-up, the run loop's quit sequence, the exception guard, messages, menus, files,
// skins and time stamps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FException.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Toolbox.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using ui::HostInput;

// Quits on the given pass, from inside the loop.
PassReceiver* quitOnPass(UController* controller, int pass)
{
    // The caller owns the receiver and has to take it off the controller's idle list before
    // deleting it. The pass number n counts the receiver's own calls from 1, so a pass of 1 quits
    // the first time the loop goes idle.
    return new PassReceiver([controller, pass](int n) {
        if (n == pass)
            controller->quit();
    });
}

// Gathers the text of the recorded alerts in the order they were recorded, so one comparison
// checks wording, number and order together.
std::vector<std::string> alertMessages(ui::UiTestHost& host)
{
    std::vector<std::string> out;
    for (const auto& record : host.alerts().records())
        out.push_back(record.request.message);
    return out;
}

// Queues one input for a tick of the virtual clock instead of delivering it at once, so a test can
// place it before run() and have it arrive during the splash. The paths matter for document events
// and stay empty for a quit.
void script(ui::UiTestHost& host, HostInput::Kind kind, uint32_t tick, std::vector<std::string> paths = {})
{
    HostInput in;
    in.kind = kind;
    in.when = tick;
    in.paths = std::move(paths);
    host.backend().script(in);
}

using ApplicationRun = AppTest;

// Runs each row with its own host and application and checks the virtual time from splash to loop
// against a half-open range: atLeast is allowed, below is not. The 50 ms width tolerates a small
// delay between the press and the start of the loop.
TEST_F(ApplicationRun, SplashStaysForTheMinimumUnlessAClickAKeyAModifierOrATerminationEndsIt)
{
    enum class Press { none, button, modifier, key, termination };
    struct Case {
        const char* what;
        bool splash;
        int breakAtMs; // when the press comes
        Press press;
        uint32_t heldTicks; // until it is let go
        int32_t atLeast, below; // time from the splash to the loop, ms
    } cases[] = {
        {"no splash, no wait", false, -1, Press::none, 0, 0, 1},
        {"the whole minimum", true, -1, Press::none, 0, 8001, 8001 + 50},
        {"a held button ends it", true, 1000, Press::button, 60, 1000, 1000 + 50},
        {"a quick click ends it", true, 1000, Press::button, 2, 1000, 1000 + 50},
        {"a click just before the minimum", true, 7950, Press::button, 2, 7950, 7950 + 50},
        {"a key ends it", true, 1000, Press::key, 2, 1000, 1000 + 50},
        {"a held shift ends it", true, 500, Press::modifier, 60, 500, 500 + 50},
        {"a termination ends it", true, 1000, Press::termination, 0, 1000, 1000 + 50},
        {"a termination before the wait ends it at once", true, 0, Press::termination, 0, 0, 50},
    };
    // The row for the whole minimum starts at 8001 and not at 8000, because the wait has to go
    // past the minimum, not just reach it.
    UApplication::setMinimumSplashTime(8000);
    for (const Case& c : cases) {
        ui::UiTestHost local;
        TestApplication app;
        app.withSplash = c.splash;
        const uint32_t now = local.backend().virtualClock().ticks();
        // A termination is not scripted as host input. The test application is told the time and
        // brings it about itself, so the block below skips this kind of press.
        if (c.press == Press::termination)
            app.terminateAtMs = c.breakAtMs;
        if (c.press != Press::none && c.press != Press::termination) {
            HostInput in;
            // Press times count from before run(), while the checks count from splashShownAt. The
            // lower bounds therefore also rely on the splash coming up without a virtual delay:
            // one shown 100 ms late would leave 900 ms for a press at 1000 and fail.
            in.when = now + ui::millisecondsToTicks(c.breakAtMs);
            in.kind = c.press == Press::button ? HostInput::Kind::buttonDown : HostInput::Kind::keyDown;
            in.keyCode = c.press == Press::modifier ? ui::kKeyShift : uint8_t(0x00); // 0x00: the A key
            in.character = c.press == Press::key ? 'a' : 0;
            in.value = 1;
            in.where = raster::pt(600, 600);
            local.backend().script(in);
            // The record that was just scripted as the press is turned into the release and
            // scripted again. With heldTicks of 2 the button or key is up again almost at once, so
            // those rows show that a short press is noticed too.
            in.when += c.heldTicks;
            in.kind = c.press == Press::button ? HostInput::Kind::buttonUp : HostInput::Kind::keyUp;
            local.backend().script(in);
        }
        PassReceiver* quitter = quitOnPass(app.getController(), 1);
        app.getController()->addIdleReceiver(quitter);
        const int32_t start = UController::getMilliseconds();
        app.run();
        // Without a splash there is no time at which it was shown, so the time just before run()
        // stands in. The range 0 to 1 then asks that the loop start in the very same millisecond.
        const int32_t shown = c.splash ? app.splashShownAt : start;
        EXPECT_GE(app.loopStartedAt - shown, c.atLeast) << c.what;
        EXPECT_LT(app.loopStartedAt - shown, c.below) << c.what;
        // The splash goes when the loop starts, not before.
        if (c.splash) {
            EXPECT_EQ(app.splashHiddenAt, app.loopStartedAt) << c.what;
        }
        EXPECT_EQ(app.getSplash(), nullptr) << c.what;
        app.getController()->removeIdleReceiver(quitter);
        delete quitter;
        // Done by hand for each row, because the next one starts another application within the
        // same test, before the fixture's own clean-up gets a turn.
        FMessenger::restoreMessenger();
    }
}

TEST_F(ApplicationRun, ARefusedQuitClearsTheRequestAndALaterOneAsksAgain)
{
    TestApplication app;
    // One answer is used up per quit question. The request on pass 2 is refused, passes 3 and 4
    // run as usual, and the request on pass 5 is agreed to, which gives two questions and five
    // passes. A request left standing after the refusal would show in these counts.
    app.quitAnswers = {false, true};
    UController* controller = app.getController();
    PassReceiver quitter([controller](int n) {
        if (n == 2 || n == 5)
            controller->quit();
    });
    controller->addIdleReceiver(&quitter);
    app.run();
    EXPECT_EQ(app.quitQuestions, 2);
    // The loop went on after the refusal until the second request.
    EXPECT_EQ(quitter.passes, 5);
    controller->removeIdleReceiver(&quitter);
}

TEST_F(ApplicationRun, QuittingClosesEveryWindowWithoutAskingItAgain)
{
    // The application answers for the windows (canQuit); the desktop then closes them all,
    // a window that would refuse a close request included.
    TestApplication app;
    UDesktop* desktop = app.getController()->getDesktop();
    auto* back = new ClosingWindow(URect(0, 40, 100, 140));
    auto* middle = new ClosingWindow(URect(10, 50, 110, 150));
    auto* front = new ClosingWindow(URect(20, 60, 120, 160));
    for (ClosingWindow* w : {back, middle, front}) {
        desktop->addWindow(w, UDesktop::kDocumentPlane);
        w->retain(); // the close sequence releases the window's own reference
    }
    // This window would turn down a close request. The zero counts of asked below show that the
    // question is not put to it or to its neighbours, so its refusal cannot hold up the quit.
    middle->refuse = true;
    UController* controller = app.getController();
    PassReceiver quitter([&](int n) {
        if (n == 1)
            controller->quit();
    });
    controller->addIdleReceiver(&quitter);
    app.run();
    EXPECT_EQ(app.quitQuestions, 1);
    for (ClosingWindow* w : {back, middle, front}) {
        EXPECT_EQ(w->asked, 0);
        // The count was raised by the extra retain above. Being back at 1 shows that closing gave
        // up the window's own reference exactly once, and what remains is the test's, released at
        // the end.
        EXPECT_EQ(w->getRetainCount(), 1);
    }
    EXPECT_TRUE(desktop->getWindows(UDesktop::kDocumentPlane).empty());
    EXPECT_EQ(quitter.passes, 1);
    controller->removeIdleReceiver(&quitter);
    for (ClosingWindow* w : {back, middle, front})
        w->release();
}

TEST_F(ApplicationRun, ExceptionsAreShownAndTheSixthUnknownOneIsSilent)
{
    TestApplication app;
    UController* controller = app.getController();
    // Passes 1, 2 and 4 to 7 throw something unknown and pass 3 throws an FException with its own
    // text. Pass 8 is the first that returns normally, and it asks to quit. Reaching it proves
    // that the loop survives all seven exceptions.
    PassReceiver thrower([controller](int n) {
        if (n == 3)
            throw FException("Disk error while saving");
        if (n <= 7)
            throw std::runtime_error("not ours");
        controller->quit();
    });
    controller->addIdleReceiver(&thrower);
    // Set before the run so that the check afterwards means something: the flag has to be cleared
    // somewhere in a run full of exceptions, or mouse tracking would stay paused for good.
    controller->setTrackingPaused(true);
    app.run();
    EXPECT_EQ(thrower.passes, 8);
    EXPECT_FALSE(controller->isTrackingPaused());
    const std::string unknown = "Unknown exception. You should save your work and relaunch the program.";
    // Six unknown exceptions are thrown but five are listed. The alerts come from passes 1, 2, 3,
    // 4, 5 and 6, and pass 7 is the sixth unknown one and adds nothing. The FException in between
    // is shown with its own message and does not use up one of the five.
    const std::vector<std::string> expected = {unknown, unknown, "Disk error while saving", unknown, unknown, unknown};
    EXPECT_EQ(alertMessages(host), expected);
    EXPECT_EQ(UController::getUnknownExceptionAlertCount(), 5);
    controller->removeIdleReceiver(&thrower);
}

TEST_F(ApplicationRun, AQuitBeforeTheLoopIsHonouredOnceTheLoopRuns)
{
    TestApplication app;
    app.withSplash = true;
    // Arrives while the splash is drawn, before the application is known to the loop.
    script(host, HostInput::Kind::quit, host.backend().virtualClock().ticks());
    // No idle receiver asks to quit here, so the scripted event is the one thing the test gives
    // the loop to end on. The single start-up event shows that the start was still completed
    // before the quit was acted on.
    app.run();
    EXPECT_EQ(app.startupEvents, 1);
    EXPECT_EQ(app.quitQuestions, 1);
    EXPECT_TRUE(UController::isQuitRequested());
}

TEST_F(ApplicationRun, AQuitEventTheApplicationRefusesAnswersUserCanceled)
{
    TestApplication app;
    app.quitAnswers = {false};
    UController* controller = app.getController();
    // Starts at a value that is not the expected answer, so a handler that was not reached cannot
    // pass for one that answered. The handler is called directly on pass 1 because its return
    // value is what gets checked.
    int16_t status = 1;
    PassReceiver receiver([&](int n) {
        if (n == 1)
            status = controller->handleQuitEvent(ui::AppleEvent{ui::kCoreEventClass, ui::kAEQuitApplication, {}});
        if (n == 2)
            controller->quit();
    });
    controller->addIdleReceiver(&receiver);
    app.run();
    EXPECT_EQ(status, UController::kUserCanceled);
    EXPECT_EQ(receiver.passes, 2); // the refused event left the loop running
    controller->removeIdleReceiver(&receiver);
}

bool gHookRan = false;
// A hook is a plain function without captures, so it reports through the global flag. The comma
// expression sets the flag and then yields false, which makes the start fail.
bool failingHook() { return gHookRan = true, false; }

// Two ways for a start to end early. In the first the application itself aborts after its
// initialization, before the hooks have their turn. In the second the hook runs and reports
// failure. Both must leave no splash behind and send no start-up event.
TEST_F(ApplicationRun, AnAbortedStartOrAFailingHookNeverEntersTheLoop)
{
    {
        // Clears hooks registered before this test, so the count of 1 checked below can mean this
        // hook alone.
        FInitializer::dropAll();
        FInitializer hook(&failingHook, "TestFailing");
        TestApplication app;
        app.withSplash = true;
        app.abortStart = true;
        gHookRan = false;
        app.run();
        EXPECT_TRUE(app.initialized);
        EXPECT_FALSE(gHookRan);
        EXPECT_EQ(FInitializer::getHookCount(), 1); // left for a later start
        EXPECT_EQ(app.startupEvents, 0);
        EXPECT_EQ(app.getSplash(), nullptr);
    }
    FMessenger::restoreMessenger();
    {
        FInitializer hook(&failingHook, "TestFailing");
        TestApplication app;
        app.withSplash = true;
        gHookRan = false;
        app.run();
        EXPECT_TRUE(gHookRan);
        EXPECT_EQ(app.startupEvents, 0);
        EXPECT_EQ(app.getSplash(), nullptr);
        EXPECT_EQ(app.getController()->getMenuBar(), nullptr);
    }
}

TEST_F(ApplicationRun, DocumentsThatArriveBeforeTheLoopAreOpenedByItAndLaterOnesAtOnce)
{
    TestApplication app;
    app.withSplash = true;
    UController* controller = app.getController();
    script(host, HostInput::Kind::openDocuments, host.backend().virtualClock().ticks(), {"/music/a.lmp", "/music/b.lmp"});
    // Taken on pass 1, before the third file is posted. A value of 2 shows that the files which
    // came during the splash were already opened when the loop reached its idle receivers, not
    // merely at some time before the end.
    size_t openedBeforeLater = 0;
    PassReceiver receiver([&](int n) {
        if (n == 1) {
            openedBeforeLater = app.opened.size();
            ui::server().postAppleEvent(ui::AppleEvent{ui::kCoreEventClass, ui::kAEOpenDocuments, {"/music/c.lmp"}});
        }
        // Four more passes give the loop time to deliver the event posted on pass 1. Quitting on
        // that same pass could end the run before the third file is opened.
        if (n == 5)
            controller->quit();
    });
    controller->addIdleReceiver(&receiver);
    app.run();
    EXPECT_EQ(openedBeforeLater, 2u);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"/music/a.lmp", "/music/b.lmp", "/music/c.lmp"}));
    // The list that held the early files must be gone once they are opened, or they could be
    // opened a second time.
    EXPECT_EQ(controller->getPendingFiles(), nullptr);
    // An event without documents is not handled.
    EXPECT_EQ(controller->handleOpenDocuments(ui::AppleEvent{ui::kCoreEventClass, ui::kAEOpenDocuments, {}}),
              UController::kAppleEventNotHandled);
    controller->removeIdleReceiver(&receiver);
}

TEST_F(ApplicationRun, TheMenuBarCarriesTheStandardMenusAndAKeyReachesItsItem)
{
    TestApplication app;
    app.enabledTags = {UApplication::kNew};
    UController* controller = app.getController();
    uint8_t keyN = 0;
    bool shift = false;
    // Asks the key table for the key that types 'n' instead of fixing a key code. Without such a
    // key the rest of the test has nothing to press, hence the assertion that stops it.
    ASSERT_TRUE(ui::keyCodeForCharacter('n', keyN, shift));
    host.key(keyN, ui::kCommand);            // New: enabled, executes
    host.key(keyN, 0);                       // no command: not a menu key
    PassReceiver quitter([&](int) {
        // Quits when neither scripted input nor controller events are left, so the test does not
        // depend on how many passes the two key presses take.
        if (host.backend().pendingInput() == 0 && !controller->hasPendingEvents())
            controller->quit();
    });
    controller->addIdleReceiver(&quitter);
    app.run();
    EXPECT_EQ(app.commands, (std::vector<int32_t>{UApplication::kNew}));

    // The server's bar shows the application menu, "File" and "Edit".
    std::vector<std::string> titles;
    UMenuBar* bar = controller->getMenuBar();
    ASSERT_NE(bar, nullptr);
    // Menus are counted from 0, unlike items, which getItemByNumber counts from 1. The list holds
    // the bar's own menus, so the application menu is not among them.
    for (int32_t i = 0; i < bar->countMenus(); ++i)
        titles.push_back(bar->getMenu(i)->getTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit"}));
    controller->removeIdleReceiver(&quitter);
}

// A program's end closes the messenger to posts; these fixtures open it again after, so
// that a case after them (a drag's drop is posted) finds the process as a program leaves it.
using ApplicationMenus = AppTest;
using ApplicationMessages = AppTest;
using ApplicationSkins = AppTest;

TEST_F(ApplicationMenus, InsertedItemsTakeTheirNumberAndOutOfRangeAppends)
{
    auto* menu = new UMenu("Menu");
    menu->addItem("a", 1);
    menu->addItem("c", 3);
    // Numbers count from 1 and name the place the new item will have. From a, c this call gives a,
    // b, c, and the next one puts "first" ahead of them. Number 5 with four items appends, 0
    // appends as well, and a null item is ignored, so six remain.
    menu->insertItem(new UMenuItem("b", 2), 2);
    menu->insertItem(new UMenuItem("first", 0), 1);
    menu->insertItem(new UMenuItem("last", 4), 5); // one past the end
    menu->insertItem(new UMenuItem("also last", 5), 0);
    menu->insertItem(nullptr, 1);
    std::vector<std::string> titles;
    for (int32_t i = 1; i <= menu->countItems(); ++i)
        titles.push_back(menu->getItemByNumber(i)->getTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"first", "a", "b", "c", "last", "also last"}));
    EXPECT_EQ(menu->findItemByTag(2), menu->getItemByNumber(3));
    menu->release();
}

TEST_F(ApplicationMenus, TheStandardMenusHaveTheirTagsSeparatorsKeysAndFlags)
{
    TestApplication app;
    UMenuBar* bar = app.createMenuBar();
    app.getController()->setMenuBar(bar);
    // The controller keeps the bar from here on. The pointer is still used further down for its
    // flags, which works as long as that bar stays the controller's menu bar.
    bar->release();

    // Writes an item as title, tag and key text, then "off" when disabled and "fixed" when the
    // update pass must leave it alone. An item without a key keeps the blank after its tag, which
    // is why "Save As... 5 " ends in one.
    auto describe = [](UMenu* menu) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= menu->countItems(); ++i) {
            UMenuItem* item = menu->getItemByNumber(i);
            out.push_back(item->isSeparator() ? "-"
                                              : item->getTitle() + " " + std::to_string(item->getTag()) + " " +
                                                    item->getKey().getText() + (item->isEnabled() ? "" : " off") +
                                                    ((item->getFlags() & UMenuItem::kNoUpdate) ? " fixed" : ""));
        }
        return out;
    };
    EXPECT_EQ(describe(app.getFirstStandardMenu()),
              (std::vector<std::string>{"New 1 Command+N", "Open... 2 Command+O", "Close 3 Command+W", "-",
                                        "Save 4 Command+S", "Save As... 5 ", "Revert 6 "}));
    EXPECT_EQ(describe(app.getSecondStandardMenu()),
              (std::vector<std::string>{"Undo 8 Command+Z off fixed", "Redo 9 Command+Y off fixed", "-",
                                        "Cut 10 Command+X", "Copy 11 Command+C", "Paste 12 Command+V", "Delete 13 Del",
                                        "-", "Select All 14 Command+A", "Select None 15 "}));
    EXPECT_EQ(app.getSecondStandardMenu()->getFlags(), UMenu::kNeverDisabled | UMenu::kEnabled);

    // Tags 1-7 the first menu (Quit lives in the application menu), 8-15 the second, 16 the
    // fixed menu, which a bar has only once one is added.
    EXPECT_EQ(app.findMenuItem(0), nullptr);
    EXPECT_EQ(app.findMenuItem(17), nullptr);
    EXPECT_EQ(app.findMenuItem(16), nullptr);
    EXPECT_EQ(app.findMenuItem(7), nullptr);
    ASSERT_NE(app.findMenuItem(6), nullptr);
    EXPECT_EQ(app.findMenuItem(6)->getTitle(), "Revert");
    ASSERT_NE(app.findMenuItem(8), nullptr);
    EXPECT_EQ(app.findMenuItem(15)->getTitle(), "Select None");
    UMenu* fixed = new UMenu("Help");
    fixed->addItem("About Lumetra", 16);
    app.getController()->getMenuBar()->addFixedMenu(fixed);
    EXPECT_EQ(app.findMenuItem(16), fixed->getItemByNumber(1));

    // The installed bar shows in the server's menu bar, with its states.
    const std::vector<int16_t>& shown = host.server().menuBar();
    EXPECT_EQ(shown.size(), 4u); // the application menu, File, Edit, the fixed one
    ui::Menu* edit = host.server().menu(app.getSecondStandardMenu()->getIdentity());
    ASSERT_NE(edit, nullptr);
    // The server's items count from 1 too, and separators take a number: Undo is 1, Redo 2, the
    // separator 3, Cut 4 and Copy 5. The checks after the update pass use the same numbers.
    EXPECT_FALSE(edit->item(1)->enabled);
    EXPECT_TRUE(edit->item(3)->isSeparator());
    EXPECT_EQ(edit->item(4)->commandKey, 'X');

    // The update pass asks the targets; Undo keeps the state it was given.
    app.enabledTags = {UApplication::kCut};
    // Invalidating marks the bar as pending and changes no item yet. The states are worked out in
    // updateQueuedMenuBars, which also clears the mark, so the order of these calls matters for
    // the checks that follow.
    app.getController()->invalidateMenus();
    app.getController()->invalidateMenus(); // queued once
    EXPECT_TRUE(bar->getFlags() & UMenuBar::kUpdatePending);
    app.getController()->updateQueuedMenuBars();
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kUpdatePending);
    EXPECT_TRUE(app.findMenuItem(UApplication::kCut)->isEnabled());
    EXPECT_FALSE(app.findMenuItem(UApplication::kCopy)->isEnabled());
    EXPECT_FALSE(app.findMenuItem(UApplication::kUndo)->isEnabled());
    // The new states must also reach the server's copy, which was fetched before the update: Cut
    // is on because its tag was enabled, and Copy is off because its tag was not.
    EXPECT_TRUE(edit->item(4)->enabled);
    EXPECT_FALSE(edit->item(5)->enabled);
}

TEST_F(ApplicationMenus, CheckMarksSubMenusAndPopUpsShowInTheServer)
{
    TestApplication app;
    auto* menu = new UMenu("Pop");
    UMenuItem* first = menu->addItem("First", UApplication::kNew);
    UMenuItem* second = menu->addItem("Second", UApplication::kOpen);
    auto* sub = new UMenu("More");
    sub->addItem("Inner", 99);
    UMenuItem* opener = menu->appendSubMenu("More", sub);
    EXPECT_EQ(opener->getTitle(), "More");
    EXPECT_EQ(opener->getSubMenu(), sub);
    // The search by tag goes down into sub-menus: 99 belongs to no item of the outer menu.
    EXPECT_EQ(menu->findItemByTag(99), sub->getItemByNumber(1));

    // A mark set before the install shows in the server's copy; later changes follow.
    first->setChecked(true);
    menu->install(-1);
    ui::Menu* shown = host.server().menu(menu->getIdentity());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->item(1)->mark, 0x12);
    EXPECT_EQ(shown->item(2)->mark, 0);
    // An identity of 0 means that the menu is not in the server. Installing the outer menu gives
    // the sub-menu an identity as well, and removing it takes that away again, as the check after
    // remove() shows.
    EXPECT_NE(sub->getIdentity(), 0) << "the sub-menu is installed with it";
    EXPECT_EQ(shown->item(3)->subMenu, sub->getIdentity());
    second->setChecked(true);
    first->setChecked(false);
    EXPECT_EQ(shown->item(1)->mark, 0);
    EXPECT_EQ(shown->item(2)->mark, 0x12);
    EXPECT_TRUE(second->isChecked());
    menu->remove();
    EXPECT_EQ(sub->getIdentity(), 0);

    // A disabled item chosen in a pop-up is not executed and not answered.
    second->setEnabled(false);
    const int32_t left = 200;
    const int32_t top = 150;
    // The press lands on the first item. The pointer then moves one item height and a few pixels
    // down, onto the disabled second item, and the button is let go there.
    host.press(raster::pt(left + 5, top + 5))
        .moveTo(raster::pt(left + 20, top + ui::kMenuItemHeight + 9), 100)
        .hold(50)
        .release();
    ui::EventRecord down;
    // The pop-up is opened as a program would do it, in answer to a mouse-down. Taking that event
    // from the queue first leaves the button held and the rest of the gesture for popUp to follow.
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    EXPECT_EQ(menu->popUp(left, top), nullptr);
    EXPECT_TRUE(app.commands.empty());
    EXPECT_EQ(menu->getIdentity(), 0) << "a menu shown only for the pop-up leaves the server again";

    // The first item, chosen, executes and is answered: a quick click leaves the pop-up open,
    // the next click on the item chooses it.
    host.press(raster::pt(left + 5, top + 5)).hold(50).release().hold(200).click(raster::pt(left + 5, top + 5));
    // The first press has to be taken out again here. The release and the second click stay
    // scripted, and popUp handles them while it is open.
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    EXPECT_EQ(menu->popUp(left, top), first);
    EXPECT_EQ(app.commands, (std::vector<int32_t>{UApplication::kNew}));
    menu->release();
}

TEST_F(ApplicationMessages, MenuCommandsEnableQueriesCommandLinesAndNotifications)
{
    TestApplication app;
    app.quitAnswers = {false, true};
    // Wraps a tag in a message, hands it straight to the target and returns whether the target
    // handled it. No loop runs in this test, so the effects can be checked right after each call.
    auto send = [&](CmObject* target, uint32_t id, int32_t tag) {
        FMessage* m = new FMessage(id);
        m->setInt("Tag", tag);
        const bool handled = target->handleMessage(m);
        m->release();
        return handled;
    };
    // Enable queries: Quit and About only.
    EXPECT_TRUE(send(&app, UController::kMenuEnableMessage, UApplication::kQuit));
    EXPECT_TRUE(send(&app, UController::kMenuEnableMessage, UApplication::kAbout));
    EXPECT_FALSE(send(&app, UController::kMenuEnableMessage, UApplication::kSaveAs));
    // Quit refused changes nothing but counts as handled; agreed sets the request.
    EXPECT_TRUE(send(&app, UController::kMenuCommandMessage, UApplication::kQuit));
    EXPECT_FALSE(UController::isQuitRequested());
    EXPECT_TRUE(send(&app, UController::kMenuCommandMessage, UApplication::kQuit));
    EXPECT_TRUE(UController::isQuitRequested());
    EXPECT_FALSE(send(&app, UController::kMenuCommandMessage, UApplication::kSave));
    // About shows the name.
    EXPECT_TRUE(send(&app, UController::kMenuCommandMessage, UApplication::kAbout));
    // A command line: blanks around and every quote character go.
    FMessage* line = new FMessage(UController::kCommandLineMessage);
    // The outer blanks go, and so do all four quote characters, including the pair around take.
    // The blank between my and take is part of the name and stays.
    line->setObject("CommandLine", new CmString("  \"/music/my \"take\".lmp\"  "), 1);
    EXPECT_TRUE(app.handleMessage(line));
    line->release();
    EXPECT_EQ(app.opened, (std::vector<std::string>{"/music/my take.lmp"}));
    // Notifications from other threads become note alerts; one without a text is quiet.
    FMessage* note = new FMessage("Notification");
    note->setObject("Text", new CmString("Disk full"), 1);
    EXPECT_TRUE(app.getController()->handleMessage(note));
    note->release();
    FMessage* bare = new FMessage("Notification");
    EXPECT_TRUE(app.getController()->handleMessage(bare));
    bare->release();
    // Two alerts stand for three messages: the application's name from About, then the text of the
    // first notification. The one without a text was handled but left no record.
    EXPECT_EQ(alertMessages(host), (std::vector<std::string>{"Lumetra", "Disk full"}));
}

// A plain test without the fixture, so it makes its own folders and host and restores the
// messenger itself. The inner scope ends the application's life early, so that the check after it
// can see getApplication() go back to null.
TEST(ApplicationNames, NameVersionAndTheUniqueTimeStamp)
{
    UserFolders folders;
    ui::UiTestHost host;
    {
        TestApplication app(nullptr);
        EXPECT_STREQ(app.getAppName(), "Application");
        EXPECT_STREQ(UController::getAppName(), "Application");
        EXPECT_EQ(app.getCreatorCode(), 0x3F3F3F3Fu);
        EXPECT_EQ(UApplication::getApplication(), &app);
    }
    EXPECT_EQ(UApplication::getApplication(), nullptr);
    FMessenger::restoreMessenger();

    // Clears what earlier tests may have left in the shared last stamp, so that the first value
    // comes from the clock.
    UApplication::setLastTimeStamp(0);
    const uint32_t first = UApplication::getUniqueTimeStamp();
    const uint32_t second = UApplication::getUniqueTimeStamp(); // same millisecond of the clock
    EXPECT_EQ(second, first + 1);
    // A last stamp ahead of the clock makes the next one simply one more: 0xFFFFFFFE is followed
    // by 0xFFFFFFFF and then by 0. The final reset keeps this extreme value from later tests.
    UApplication::setLastTimeStamp(0xFFFFFFFEu);
    EXPECT_EQ(UApplication::getUniqueTimeStamp(), 0xFFFFFFFFu);
    EXPECT_EQ(UApplication::getUniqueTimeStamp(), 0u); // wraps
    UApplication::setLastTimeStamp(0);
}

struct SkinRecord {
    std::string parseError, parseContext;
    bool parses = true;
    bool applies = true;
    bool known = false, valid = true;
    std::vector<std::string> steps;
} gSkin;

USkinServices skinServices()
{
    USkinServices s;
    s.isKnownSkin = [](const FNPath&) { return gSkin.known; };
    s.isValidSkin = [](const FNPath&) { return gSkin.valid; };
    s.addSkin = [](const FNPath&) { gSkin.steps.push_back("added"); };
    s.loadSkinFile = [](const FNPath&, std::string& error, std::string& context) {
        gSkin.steps.push_back("parsed");
        error = gSkin.parseError;
        context = gSkin.parseContext;
        return gSkin.parses;
    };
    s.skinChanged = [] { gSkin.steps.push_back("changed"); };
    s.reapply = [] {
        gSkin.steps.push_back("applied");
        return gSkin.applies;
    };
    return s;
}

// Makes loading fail at one stage after another, then lets it succeed. The stages are the missing
// file, the missing reader, the validity check, the parsing and the applying. A failure must stop
// the later steps and leave the remembered file unset.
TEST_F(ApplicationSkins, LoadingASkinReportsEachFailureAndRemembersTheFileOnSuccess)
{
    TestApplication app;
    const std::filesystem::path file = folders.root() / "dark.brf";
    // The file has to exist to get past the first check. Its content does not matter, because the
    // parsing service is replaced by a stub that does not open it.
    std::ofstream(file) << "skin";
    FNPath path(file.c_str(), kPathFile);
    FNPath missing((folders.root() / "gone.brf").c_str(), kPathFile);
    auto lastSkin = [] {
        CmObject* o = FDefaultPool::getObject("UApplication", "LastSkinfile", "FNPath", 0);
        return o ? static_cast<FNPath*>(o)->nativePath() : std::string();
    };

    UApplication::setSkinServices(USkinServices{});
    // The missing file is tried while no reader is installed either. Its alert says "not found",
    // which shows that the file is looked for before the services are.
    EXPECT_FALSE(app.loadSkin(missing));
    EXPECT_FALSE(app.loadSkin(path)); // no skin reader yet

    UApplication::setSkinServices(skinServices());
    gSkin = SkinRecord{};
    gSkin.valid = false;
    EXPECT_FALSE(app.loadSkin(path));
    gSkin = SkinRecord{};
    gSkin.parses = false;
    gSkin.parseError = "line 3: unknown element";
    gSkin.parseContext = "<Views>";
    EXPECT_FALSE(app.loadSkin(path));
    gSkin = SkinRecord{};
    gSkin.applies = false;
    EXPECT_FALSE(app.loadSkin(path)); // no alert of its own
    EXPECT_EQ(lastSkin(), "");
    // Applying failed, so "added" is missing: a skin joins the known ones after it has been
    // applied. The successful attempt below records the same three steps and then that one.
    EXPECT_EQ(gSkin.steps, (std::vector<std::string>{"parsed", "changed", "applied"}));
    gSkin = SkinRecord{};
    EXPECT_TRUE(app.loadSkin(path));
    EXPECT_EQ(gSkin.steps, (std::vector<std::string>{"parsed", "changed", "applied", "added"}));
    EXPECT_EQ(lastSkin(), file.string());

    const std::string missingText = "Skin file '" + (folders.root() / "gone.brf").string() + "' not found!";
    // Five attempts failed but four alerts are listed, in the order of the attempts. The failure
    // to apply is the one without a message here.
    EXPECT_EQ(alertMessages(host),
              (std::vector<std::string>{missingText, "Skin parsing failed: no skin reader is installed",
                                        "'dark.brf' is no valid skin file for this application!",
                                        "Skin parsing failed: line 3: unknown element\nContext: <Views>"}));
    // Services and stored settings outlast this application, so both are cleared, or a later test
    // would find the stub skins and the remembered file.
    UApplication::setSkinServices(USkinServices{});
    FDefaultPool::removeSection("UApplication", 0);
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Records which objects the application is told to forget. They are kept as plain addresses
// because a menu reports itself while it is being destroyed, so the pointers may be compared later
// but not followed.
class ForgettingApplication : public TestApplication {
public:
    void unregisterWindowFactory(CmObject* factory) override { forgotten.push_back(factory); }
    std::vector<const void*> forgotten;
};

TEST_F(ApplicationMenus, ADestroyedMenuIsDroppedFromTheApplicationsListsAndChoicesGoToTheMenuShowingThem)
{
    ForgettingApplication app;
    auto* gone = new UMenu("Recent");
    // Saved before the release, since the menu is gone afterwards and its address serves for
    // comparison alone.
    const void* address = gone;
    gone->release();
    EXPECT_EQ(app.forgotten, std::vector<const void*>{address});

    // A choice reaches the menu shown under its identity, also a sub-menu's; an unknown
    // number or a bar that is not installed executes nothing.
    struct Counter : CmObject {
        bool handleMessage(FMessage* m) override
        {
            if (m->isID(UController::kMenuCommandMessage))
                tags.push_back(m->getInt("Tag"));
            return true;
        }
        std::vector<int32_t> tags;
    } counter;
    auto* bar = new UMenuBar;
    auto* tools = new UMenu("Tools");
    tools->addItem("Split", 41, UKeyCode(), &counter);
    auto* sub = new UMenu("Quantize");
    sub->addItem("1/8", 42, UKeyCode(), &counter);
    sub->addItem("1/16", 43, UKeyCode(), &counter);
    tools->appendSubMenu("Quantize", sub);
    bar->addMenu(tools);
    // Before install() a choice finds no menu, even under the menu's own ID. The calls after it
    // use getIdentity(), the number under which the installed menu is shown.
    EXPECT_FALSE(bar->handleMenuSelect(tools->getMenuID(), 1)) << "not installed";
    bar->install();
    EXPECT_TRUE(bar->handleMenuSelect(tools->getIdentity(), 1));
    // Item 2 of the sub-menu is "1/16", tag 43. The sub-menu has two items, so 3 lies past the end
    // and 0 before the start, and 999 matches no menu. Those calls return false and send nothing,
    // which leaves 41 and 43.
    EXPECT_TRUE(bar->handleMenuSelect(sub->getIdentity(), 2));
    EXPECT_FALSE(bar->handleMenuSelect(sub->getIdentity(), 3));
    EXPECT_FALSE(bar->handleMenuSelect(sub->getIdentity(), 0));
    EXPECT_FALSE(bar->handleMenuSelect(999, 1));
    EXPECT_EQ(counter.tags, (std::vector<int32_t>{41, 43}));
    // The bar leaves the server before its reference is given up. The counter is a local that the
    // items point to as their target, so the bar is released while it still exists.
    bar->remove();
    bar->release();
}

}} // namespace
} // namespace lumetra::testing
