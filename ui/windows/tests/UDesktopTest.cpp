// The desktop's planes and searches, closing, screens and centring; the controller's
// window registration, activation and focus; modal loops and sessions; the application
// going to the background and back.

#include <gtest/gtest.h>

#include <new>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Desktop = WindowTest;
using Registration = WindowTest;
using ModalLoops = WindowTest;

TEST_F(Desktop, PlanesAreSearchedFrontToBackPopUpsFirst)
{
    auto* document = open<UDocWindow>(URect(100, 100, 400, 300), "document");
    auto* panel = open<UPanel>(URect(120, 120, 220, 220), "panel");
    auto* popup = open<UPopupWindow>(URect(130, 130, 200, 200), "popup");
    auto* fullScreen = open<UFullScreenWindow>(URect(0, 22, 1280, 800), "full");
    // Hidden because it covers almost the whole desktop and would get in the way of the searches
    // by point. It stays in its plane and is still collected below.
    fullScreen->hide();
    EXPECT_EQ(desktop->getPlaneOf(document), UDesktop::kDocumentPlane);
    EXPECT_EQ(desktop->getPlaneOf(panel), UDesktop::kFloatingPlane);
    EXPECT_EQ(desktop->getPlaneOf(popup), UDesktop::kPopUpPlane);
    EXPECT_EQ(desktop->getPlaneOf(fullScreen), UDesktop::kFullScreenPlane);
    // One name, several windows: the pop-up's plane comes first.
    popup->setName("same");
    // All three windows now answer to one name, so the result depends on the order of the planes
    // alone.
    panel->setName("same");
    document->setName("same");
    EXPECT_EQ(desktop->findWindowByName("same"), popup);
    EXPECT_EQ(desktop->findWindowByRef(panel->getWindowRef()), panel);
    EXPECT_EQ(desktop->findWindowByRef(nullptr), nullptr);
    EXPECT_EQ(desktop->findWindowByName("none"), nullptr);
    EXPECT_EQ(desktop->findWindowByKey("UPanel"), panel);
    std::vector<UWindow*> all;
    desktop->collectWindows(nullptr, all);
    // Plane by plane from the front: pop-up, floating, full screen, document. The order in which
    // the windows were opened was another, and the hidden window is included.
    EXPECT_EQ(all, (std::vector<UWindow*>{popup, panel, fullScreen, document}));
    all.clear();
    desktop->collectWindows("UPanel", all);
    EXPECT_EQ(all, std::vector<UWindow*>{panel});

    // Under a point: the server's stacking; the menu bar answers none.
    EXPECT_EQ(desktop->findWindowAt(UPoint(150, 150)), popup);
    // Each point leaves one more window behind: (210, 210) is outside the pop-up, which ends at
    // 200, but inside the panel, which ends at 220.
    EXPECT_EQ(desktop->findWindowAt(UPoint(210, 210)), panel);
    EXPECT_EQ(desktop->findWindowAt(UPoint(350, 250)), document);
    // Above 22, the height of the menu bar.
    EXPECT_EQ(desktop->findWindowAt(UPoint(150, 5)), nullptr);
    EXPECT_EQ(desktop->findWindowAt(UPoint(900, 600)), nullptr);

    // A modal dialog is the first window of plane 1 only while its loop runs.
    EXPECT_EQ(desktop->getModalDialog(), nullptr);
    UModalDialog dialog(URect(500, 300, 700, 400), 0, "dialog");
    // Starts the modal state without running a loop, so the test can look at the desktop in
    // between.
    controller->beginModalSession(&dialog);
    EXPECT_EQ(desktop->getModalDialog(), &dialog);
    controller->endModalSession(&dialog);
    EXPECT_EQ(desktop->getModalDialog(), nullptr);
}

TEST_F(Desktop, APanelBroughtForwardIsTheFrontPanelAndACollapsedDocumentGoesBack)
{
    auto* first = open<UPanel>(URect(100, 100, 200, 200), "first");
    auto* second = open<UPanel>(URect(300, 100, 400, 200), "second");
    // The panel opened last is in front.
    EXPECT_EQ(desktop->getFrontPanel(), second);
    EXPECT_EQ(desktop->getLastPanel(), first);
    EXPECT_TRUE(desktop->getPanelPlane()->bringChildToFront(first));
    EXPECT_EQ(desktop->getFrontPanel(), first);
    // The panel is no child of the document plane, so the call is refused and answers false.
    EXPECT_FALSE(desktop->getDocumentPlane()->bringChildToFront(first));

    auto* back = open<UDocWindow>(URect(100, 300, 300, 400), "back");
    // The style gives the window its collapse box, for the collapse below.
    auto* front = open<UDocWindow>(URect(150, 350, 350, 450), "front", UWindow::kStyleCollapseBox);
    ASSERT_EQ(desktop->getFrontDocumentWindow(), front);
    front->collapse(true);
    // The list runs from front to back, so the collapsed window has changed places with the one
    // behind it.
    EXPECT_EQ(desktop->getWindows(UDesktop::kDocumentPlane), (std::vector<UWindow*>{back, front}));
}

TEST_F(Desktop, ClosingEverythingIsRefusedWhileAModalSessionRuns)
{
    auto* a = open<UDocWindow>(URect(100, 100, 200, 200), "a");
    auto* b = open<UPanel>(URect(300, 100, 400, 200), "b");
    UModalDialog progress(URect(500, 300, 700, 400), 0, "progress");
    progress.retain(); // on the stack: nobody releases its last reference
    controller->beginModalSession(&progress);
    // The refusal covers everything: not even the windows that have nothing to do with the session
    // are closed.
    EXPECT_FALSE(desktop->closeAllWindows());
    EXPECT_TRUE(desktop->containsWindow(a));
    EXPECT_TRUE(desktop->containsWindow(b));
    controller->endModalSession(&progress);
    EXPECT_TRUE(desktop->closeAllWindows());
    // Looks through all the planes, so a window left in an unexpected one is found too.
    for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
        EXPECT_TRUE(desktop->getWindows(p).empty());
}

// Closes by leaving its plane without releasing itself, as a window that is held elsewhere.
class StubbornWindow : public UDocWindow {
public:
    using UDocWindow::UDocWindow;
    // Counts the request and leaves the window where it is, so a search for the kind finds the
    // same window again and again.
    void close() override
    {
        ++closings;
        // Stays in its plane: the desktop must stop on its own.
    }
    int closings = 0;
};

TEST_F(Desktop, ClosingWindowsOfAKindStopsAtAThousand)
{
    for (int i = 0; i < 3; ++i)
        open<UDocWindow>(URect(100, 100, 200, 200), "closable");
    // A window of another kind, which has to survive the closing.
    open<UPanel>(URect(300, 100, 400, 200), "kept");
    // The answer tells whether anything was closed; the second call, with no such window left,
    // gives false.
    EXPECT_TRUE(desktop->closeWindowsOfKind("UDocWindow"));
    EXPECT_TRUE(desktop->getWindows(UDesktop::kDocumentPlane).empty());
    EXPECT_EQ(desktop->getWindows(UDesktop::kFloatingPlane).size(), 1u);
    EXPECT_FALSE(desktop->closeWindowsOfKind("UDocWindow"));

    // Of a class derived from UDocWindow, and still matched by that name: the kind covers derived
    // classes.
    auto* stubborn = new StubbornWindow(URect(100, 100, 200, 200), 0, "stubborn");
    controller->addDocumentWindow(stubborn);
    EXPECT_TRUE(desktop->closeWindowsOfKind("UDocWindow"));
    // A window that does not go is asked again until the limit is reached. Without a limit the
    // call would not return. The answer is still true, so it does not promise that the kind is
    // gone.
    EXPECT_EQ(stubborn->closings, UDesktop::kMaxKindClosings);
}

TEST_F(Desktop, CentringKeepsThirtyPixelsFromTheTopAndLeftOnOneScreen)
{
    // The middle is reckoned in the area below the menu bar: left (1280 - 200) / 2 = 540, top 22 +
    // (778 - 100) / 2 = 361. A height of 764 gives 22 + 7 = 29, which is raised to 30. The
    // rectangle is moved and keeps its size, so it may reach the bottom edge.
    struct Case {
        URect rect;
        URect centred;
    } cases[] = {
        // Available (0, 22, 1280, 800): 778 high.
        {URect(0, 0, 200, 100), URect(540, 361, 740, 461)},
        // Too tall: its top would be above 30.
        {URect(0, 0, 200, 770), URect(540, 30, 740, 800)},
        {URect(0, 0, 200, 718), URect(540, 52, 740, 770)},  // top 52: kept
        {URect(0, 0, 200, 762), URect(540, 30, 740, 792)},  // top 30: kept as it is
        {URect(0, 0, 200, 764), URect(540, 30, 740, 794)},  // top 29: moved to 30
        {URect(0, 0, 1230, 100), URect(30, 361, 1260, 461)}, // left 25: moved to 30
        {URect(0, 0, 1220, 100), URect(30, 361, 1250, 461)}, // left 30: kept
    };
    for (const Case& c : cases) {
        URect r = c.rect;
        // Works in place and uses the size alone, so the copy leaves the case as it was for the
        // message.
        UDesktop::centerRect(r);
        EXPECT_EQ(r, c.centred) << c.rect.getWidth() << "x" << c.rect.getHeight();
    }
}

TEST_F(Desktop, AWindowsRectangleIsMovedOntoTheScreenMostOfItLiesOn)
{
    // The second screen stands to the right of the main one and is taller, so an answer for the
    // wrong screen has other limits on all sides.
    host.backend().setScreens({raster::rect(0, 0, 1280, 800), raster::rect(1280, 0, 2560, 1024)});
    // Tells the server to take up the new arrangement; the backend was changed beneath it.
    host.server().screensChanged();
    // The screen with the larger share wins: the rectangle from 1000 to 1780 has 280 columns on
    // the main screen and 500 on the second, so it moves to 1280. At the far corner the position
    // is the screen's edge less the size: 2560 - 780 = 1780 and 1024 - 410 = 614.
    struct Case {
        URect rect;
        URect placed;
    } cases[] = {
        // The main screen below its menu bar: (0, 22, 1280, 800).
        {URect(0, 0, 780, 410), URect(0, 22, 780, 432)},
        {URect(10, 22, 790, 432), URect(10, 22, 790, 432)},   // on it: kept
        {URect(10, 21, 790, 431), URect(10, 22, 790, 432)},   // one into the menu bar
        {URect(500, 390, 1280, 800), URect(500, 390, 1280, 800)}, // at its far corner: kept
        {URect(501, 391, 1281, 801), URect(500, 390, 1280, 800)}, // one past it
        {URect(-100, 100, 680, 510), URect(0, 100, 780, 510)},
        {URect(0, 0, 1300, 900), URect(0, 22, 1300, 922)}, // larger: its top left on the screen
        // Mostly on the second screen, which has no menu bar.
        {URect(1000, -5, 1780, 405), URect(1280, 0, 2060, 410)},
        {URect(2000, 900, 2780, 1310), URect(1780, 614, 2560, 1024)},
        // On no screen: onto the main one.
        {URect(-2000, -2000, -1220, -1590), URect(0, 22, 780, 432)},
    };
    for (const Case& c : cases) {
        URect r = c.rect;
        // The size is kept even when it exceeds the screen. Then the top left corner takes
        // precedence and the rest hangs over.
        UDesktop::constrainRect(r);
        EXPECT_EQ(r, c.placed) << c.rect.left << "," << c.rect.top;
    }
}

TEST_F(Desktop, TwoScreensCentreOnTheMainOneAndIndexThePoints)
{
    host.backend().setScreens({raster::rect(0, 0, 1280, 800), raster::rect(1280, 0, 2560, 1024)});
    host.server().screensChanged();
    EXPECT_EQ(desktop->countScreens(), 2);
    EXPECT_EQ(desktop->getMainScreenIndex(), 0);
    // Lies wholly on the second screen, to show that centring takes no account of where the
    // rectangle was.
    URect r(1500, 100, 1700, 200);
    UDesktop::centerRect(r);
    EXPECT_EQ(r, URect(540, 361, 740, 461)); // the main screen below the menu bar, not the one it lay on
    URect screen;
    desktop->getScreenRect(1, screen);
    EXPECT_EQ(screen, URect(1280, 0, 2560, 1024));
    desktop->getScreenRect(0, screen);
    EXPECT_EQ(screen, URect(0, 22, 1280, 800));
    // Brings the desktop's frame up to date with both screens, since the next call falls back on
    // that frame.
    desktop->updateFrame();
    desktop->getScreenRect(2, screen);
    EXPECT_EQ(screen, URect(0, 0, 2560, 1024)); // past the last screen: the desktop frame
    // Height 10 counts here because the second screen has no menu bar. On the main screen the same
    // height belongs to no screen, and the answer 0 is then the same as for the main screen
    // itself.
    EXPECT_EQ(desktop->getScreenIndexAt(UPoint(1300, 10)), 1);
    EXPECT_EQ(desktop->getScreenIndexAt(UPoint(100, 10)), 0); // in the menu bar: no screen, 0
    EXPECT_EQ(UDesktop::getDesktopRect(), URect(0, 0, 2560, 1024));
}

TEST_F(Desktop, MessagesReachEveryWindowAndModelsFindTheirWindows)
{
    auto* a = open<UDocWindow>(URect(100, 100, 200, 200), "a");
    auto* b = open<UDocWindow>(URect(300, 100, 400, 200), "b");
    auto* paneA = new UBaseView(URect(0, 0, 100, 100), nullptr);
    auto* paneB = new UBaseView(URect(0, 0, 100, 100), nullptr);
    a->addChild(paneA);
    b->addChild(paneB);
    // Serves as a model by its address; what is in it does not matter.
    UPoint model;
    // Neither pane shows a model yet, so even a search without a kind finds nothing.
    EXPECT_EQ(desktop->findWindowForModel(nullptr, &model), nullptr);
    paneA->showsModel = true;
    // The pane says that it shows the model, but the answer is the window around it.
    EXPECT_EQ(desktop->findWindowForModel("UDocWindow", &model), a);
    EXPECT_EQ(desktop->findWindowForModel("UPanel", &model), nullptr);
    // Without a model the kind alone decides, and it may be the class of a view inside the window.
    // Both windows have such a view, so the front one, opened last, is taken.
    EXPECT_EQ(desktop->findWindowForModel("UBaseView", nullptr), b); // the front one of the kind
    paneB->showsModel = true;
    std::vector<UWindow*> found;
    desktop->collectWindowsForModels(nullptr, found, &model);
    // In the order of the planes, front to back, not in the order in which the panes were switched
    // on.
    EXPECT_EQ(found, (std::vector<UWindow*>{b, a}));
    RecordingOwner ownerA, ownerB;
    a->setOwner(&ownerA);
    b->setOwner(&ownerB);
    EXPECT_EQ(desktop->findWindowByOwner(&ownerA), a);
    FMessage hello("Hello");
    // The desktop passes the message to its windows and each hands it to its owner, so both owners
    // get it once.
    EXPECT_TRUE(desktop->handleMessage(&hello));
    EXPECT_EQ(ownerA.received.size(), 1u);
    EXPECT_EQ(ownerB.received.size(), 1u);
    // The owners are local and end with this test, while the windows last until the fixture goes.
    // Without this the windows would be left with pointers to objects that are gone.
    a->setOwner(nullptr);
    b->setOwner(nullptr);
}

TEST_F(Desktop, MessagesPostedToADesktopGoWithIt)
{
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    auto* other = new UDesktop;
    messenger->post(other, new FMessage("Hello"));
    // A second message for the desktop that stays, to show that removal picks by receiver and does
    // not empty the queue.
    messenger->post(desktop, new FMessage("Hello"));
    ASSERT_TRUE(messenger->isPosted(other));
    const int32_t waiting = messenger->getPostedCount();
    delete other;
    // Puts the fixture's desktop back as the current one after the other has come and gone.
    UDesktop::setDesktop(desktop);
    // Uses the old pointer as an address to look up, without reaching through it.
    EXPECT_FALSE(messenger->isPosted(other));
    EXPECT_EQ(messenger->getPostedCount(), waiting - 1) << "the other desktops' posts wait on";
    EXPECT_TRUE(messenger->isPosted(desktop));
    // Delivering what is left must not reach the destroyed desktop.
    messenger->dispatch();
    EXPECT_FALSE(messenger->isPosted(desktop));
}

// A window made where a destroyed desktop lived gets what is posted to it: made in the
// desktop's own storage here, so the address is the same whatever the allocator does.
TEST_F(Desktop, AWindowMadeWhereADesktopEndedReceivesItsPosts)
{
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    // Big enough for the larger of the two classes, since both are built here one after the other.
    alignas(UDesktop) unsigned char place[sizeof(UDesktop) > sizeof(UWindow) ? sizeof(UDesktop) : sizeof(UWindow)];
    auto* gone = new (place) UDesktop;
    // Ends the object but not its storage, which is a local array and must not be deleted.
    gone->~UDesktop();
    UDesktop::setDesktop(desktop);
    // Taken after the desktop has ended, so the comparison below concerns the window's post alone.
    const int32_t dead = messenger->getDeadPostCount();
    auto* window = new (place) UWindow(URect(0, 0, 10, 10));
    messenger->post(window, new FMessage("Hello"));
    EXPECT_TRUE(messenger->isPosted(window));
    // An unchanged count means that the post was not taken for one to a dead receiver, although a
    // dead one had the same address.
    EXPECT_EQ(messenger->getDeadPostCount(), dead);
    // The post has to go before the window does, or the messenger would hold a message for an
    // object that no longer exists.
    messenger->cancelPosted(window, nullptr);
    window->~UWindow();
}

// --- Registration and activation ----------------------------------------------------------

TEST_F(Registration, OpeningADocumentDeactivatesPopUpsButAPopUpDoesNot)
{
    auto* first = open<UPopupWindow>(URect(100, 100, 200, 200), "pop1");
    journal.clear();
    auto* second = open<UPopupWindow>(URect(300, 100, 400, 200), "pop2");
    // The journal was cleared after the first pop-up opened, so it holds just what the second one
    // caused.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "pop1 deactivated"), 0);
    first->setStateBits(UWindow::kStateCloseOnDeactivate, true);
    // The pop-up is about to close itself. The extra reference keeps the pointer valid for the
    // search below and is given back at the end.
    first->retain();
    journal.clear();
    auto* document = open<UDocWindow>(URect(100, 300, 300, 400), "doc");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "pop1 deactivated"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "pop2 deactivated"), 1);
    // The one that closes on deactivation closed.
    EXPECT_FALSE(desktop->containsWindow(first));
    EXPECT_TRUE(desktop->containsWindow(second));
    EXPECT_TRUE(document->server()->isHilited());
    first->release();
}

TEST_F(Registration, ClosingTheFrontDocumentActivatesTheNextUnlessTheProgramQuits)
{
    auto* back = open<UDocWindow>(URect(100, 100, 300, 300), "back");
    auto* field = new UView(URect(10, 10, 50, 30), "field");
    back->addChild(field);
    // Gives the back window a focus view to remember before another window takes over.
    controller->setFocusView(field);
    auto* front = open<UDocWindow>(URect(150, 150, 350, 350), "front");
    ASSERT_EQ(desktop->getFrontDocumentWindow(), front);
    journal.clear();
    front->close();
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
    // The hilite on the server and the controller's active window are separate records, so both
    // are checked.
    EXPECT_TRUE(back->server()->isHilited());
    EXPECT_EQ(controller->getActiveWindow(), back);
    EXPECT_EQ(controller->getFocusView(), field); // the focus view it remembers
    EXPECT_NE(std::find(journal.begin(), journal.end(), "back activated"), journal.end());

    // During a quit, nothing is activated.
    auto* another = open<UDocWindow>(URect(150, 150, 350, 350), "another");
    journal.clear();
    // Asks for the end from within an idle pass, so run() starts properly and then returns by
    // itself.
    PassReceiver quitter([&](int) { controller->quit(); });
    controller->addIdleReceiver(&quitter);
    // Closes the windows on its way out. Going by the earlier part, closing the front one would
    // activate the next, which must not happen during a quit.
    controller->run(nullptr);
    controller->removeIdleReceiver(&quitter);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "back activated"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "another activated"), 0);
    // The windows are gone after this, so back and another must not be used any more.
    EXPECT_TRUE(desktop->getWindows(UDesktop::kDocumentPlane).empty());
    (void)another;
}

TEST_F(Registration, SelectingBringsForwardActivatesAndFocusesUnlessStyled)
{
    auto* back = open<UDocWindow>(URect(100, 100, 300, 300), "back");
    auto* backField = new UView(URect(10, 10, 50, 30), "back field");
    back->addChild(backField);
    // Set on the window and not on the controller, so the view gets the focus only when its window
    // is selected.
    back->setFocusView(backField);
    auto* front = open<UDocWindow>(URect(150, 150, 350, 350), "front");
    journal.clear();
    controller->selectWindow(back);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
    const auto& order = host.server().windows();
    // The server lists its windows from front to back, so an earlier position means further in
    // front.
    EXPECT_LT(std::find(order.begin(), order.end(), back->server()), std::find(order.begin(), order.end(), front->server()));
    EXPECT_FALSE(front->server()->isHilited());
    EXPECT_TRUE(back->server()->isHilited());
    EXPECT_EQ(controller->getFocusView(), backField);
    const Journal expected{"front unfocus", "front deactivated", "back activated"};
    // The focus leaves first, then the old window is deactivated, then the new one activated. Only
    // the first three entries are compared, as more may follow.
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 3), expected);

    // Style 0x100: to the front without the focus.
    auto* quiet = open<UDocWindow>(URect(400, 100, 600, 300), "quiet", UWindow::kStyleNoAutoFocus);
    auto* quietField = new UView(URect(10, 10, 50, 30), "quiet field");
    quiet->addChild(quietField);
    quiet->setFocusView(quietField);
    // Selecting another window first makes the next call a real change and puts the focus in a
    // known place.
    controller->selectWindow(back);
    controller->selectWindow(quiet);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), quiet);
    // The window in front and the focus may belong to different windows with this style.
    EXPECT_EQ(controller->getFocusView(), backField);

    // A modal dialog is never selected; pop-ups and full-screen windows never become active.
    UModalDialog dialog(URect(500, 300, 700, 400), 0, "dialog");
    controller->selectWindow(&dialog);
    // The refused selection must not have put the dialog into a plane either.
    EXPECT_FALSE(desktop->containsWindow(&dialog));
    auto* popup = open<UPopupWindow>(URect(100, 500, 200, 600), "popup");
    controller->setActiveWindow(popup, true);
    EXPECT_NE(controller->getActiveWindow(), popup);
    // Deactivation clears the active window whoever asks.
    controller->setActiveWindow(popup, false);
    // For a pop-up neither value has an effect: the active window stays as it was.
    EXPECT_EQ(controller->getActiveWindow(), quiet);
    // The active window is the quiet one, not this one, and the request clears it all the same.
    controller->setActiveWindow(back, false);
    EXPECT_EQ(controller->getActiveWindow(), nullptr);
}

TEST_F(Registration, TheFocusIsSuspendedAndResumedWithTheApplication)
{
    TestApplication app;
    // The controller of the application made here, not the fixture's; the rest of the test works
    // with this one.
    UController* c = app.getController();
    auto* window = new UDocWindow(URect(100, 100, 300, 300), 0, "doc", &journal);
    c->addDocumentWindow(window);
    window->show();
    struct FocusView : UView {
        using UView::UView;
        // Notes each drawing or erasing of the frame, so the order can be compared and not just
        // the final state.
        void drawFocusFrame(bool on) override { frames.push_back(on); }
        std::vector<bool> frames;
    };
    auto* view = new FocusView(URect(10, 10, 50, 30), "field");
    window->addChild(view);
    c->setFocusView(view);
    ASSERT_EQ(c->getFocusView(), view);
    c->setApplicationActive(false);
    // While the application is in the background there is no focus view; the controller remembers
    // it for the return.
    EXPECT_EQ(c->getFocusView(), nullptr);
    EXPECT_FALSE(UController::isApplicationActive());
    EXPECT_FALSE(app.isActive());
    c->setApplicationActive(true);
    EXPECT_EQ(c->getFocusView(), view);
    // Drawn when the focus was set, erased on going to the background, drawn again on coming back.
    EXPECT_EQ(view->frames, (std::vector<bool>{true, false, true}));
    // A view that is hidden meanwhile gets the focus back without drawing its frame.
    c->setApplicationActive(false);
    view->hide();
    c->setApplicationActive(true);
    EXPECT_EQ(c->getFocusView(), view);
    // The second suspension added the fourth entry by erasing the frame; the return added none
    // because the view is hidden.
    EXPECT_EQ(view->frames.size(), 4u);
    // The window was made by hand for this application's desktop, so the test takes it out and
    // gives back its own reference.
    c->getDesktop()->removeWindow(window);
    window->release();
}

TEST_F(Registration, ClearingTheEditViewClearsTheFocusThatWasIt)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 300), "doc");
    auto* edit = new UView(URect(10, 10, 50, 30), "edit");
    window->addChild(edit);
    // The same view is both focus view and edit view, which is what ties the two together in the
    // next check.
    controller->setFocusView(edit);
    controller->setEditView(edit);
    controller->setEditView(nullptr);
    EXPECT_EQ(controller->getFocusView(), nullptr);
    // Ending an edit in another window leaves it; in its own window it ends.
    controller->setEditView(edit);
    auto* other = open<UDocWindow>(URect(400, 100, 600, 300), "other");
    // The request names a window, and the edit ends only if its view lies in that one.
    controller->endEdit(other);
    EXPECT_EQ(controller->getEditView(), edit);
    controller->endEdit(window);
    EXPECT_EQ(controller->getEditView(), nullptr);
}

// --- Modal loops ------------------------------------------------------------------------

// A button that ends the loop of its dialog when clicked, or runs a nested one.
class LoopButton : public UView {
public:
    LoopButton(const URect& frame, const char* name, std::function<void()> action)
        : UView(frame, name), action_(std::move(action))
    {
    }
    // The action may run a whole nested loop before it returns, so the mouse-down can last until
    // another dialog has been answered.
    bool onMouseDown(const UPoint&) override
    {
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

TEST_F(ModalLoops, ANestedLoopIsAnsweredByAScriptedClickAndKeepsTheMenusBlocked)
{
    auto* bar = new UMenuBar;
    controller->setMenuBar(bar);
    bar->release(); // the controller holds its own
    auto* document = open<UDocWindow>(URect(100, 100, 400, 300), "document");
    auto* outer = new UModalDialog(URect(300, 200, 600, 400), 0, "outer", &journal);
    auto* inner = new UModalDialog(URect(700, 200, 900, 400), 0, "inner", &journal);
    std::vector<std::string> seen;
    outer->addChild(new LoopButton(URect(10, 10, 110, 40), "nested", [&] {
        // Does not return until the inner dialog is answered, so the next line is reached in the
        // outer loop's own time.
        EXPECT_TRUE(controller->runModal(inner));
        // The outer loop is still running here, so the end of the inner one must not free the
        // menus.
        seen.push_back(std::string("inner ended, menus ") + (bar->isBlocked() ? "blocked" : "free"));
        controller->endModal(outer);
    }));
    inner->addChild(new LoopButton(URect(10, 10, 110, 40), "ok", [&] {
        // Noted before the loop ends, which is why "ok" comes first in the list although its
        // handler is the inner one.
        seen.push_back("ok");
        controller->endModal(inner);
    }));
    // Clicks: one in the document (swallowed), the nested button, then the inner OK.
    host.hold(50).click(at(document, 20, 20)).hold(50).click(at(outer, 20, 20)).hold(50).click(at(inner, 20, 20));
    // The clicks were scripted beforehand and are delivered while the loops run. Position (20, 20)
    // lies on each button, whose frame runs from 10 to 110 by 10 to 40. If a click were lost, the
    // loop would wait for an answer that does not come.
    EXPECT_TRUE(controller->runModal(outer));
    EXPECT_EQ(seen, (std::vector<std::string>{"ok", "inner ended, menus blocked"}));
    EXPECT_FALSE(bar->isBlocked());
    EXPECT_FALSE(controller->isModalLoopRunning());
    EXPECT_EQ(desktop->getModalDialog(), nullptr);
    // With both loops ended, the document has its hilite and its place as active window back.
    EXPECT_TRUE(document->server()->isHilited());
    EXPECT_EQ(controller->getActiveWindow(), document);
    for (UModalDialog* d : {outer, inner}) {
        // The end of a loop leaves the dialog object to its maker, who hides it and gives back the
        // reference from new.
        d->hide();
        d->release();
    }
}

TEST_F(ModalLoops, EndingTheLoopOfTheActiveDialogLeavesNoActiveWindow)
{
    UModalDialog dialog(URect(300, 200, 600, 400), 0, "dialog");
    // The dialog is a local object, so the extra reference keeps a release from trying to delete
    // it.
    dialog.retain();
    controller->setActiveWindow(&dialog, true);
    // Sets the state by hand, so the end of a loop can be tested without running one.
    controller->setModalLoopRunning(true);
    controller->endModal(&dialog);
    EXPECT_FALSE(controller->isModalLoopRunning());
    EXPECT_EQ(controller->getActiveWindow(), nullptr);
    // Every window counts as the front one while a loop runs.
    auto* back = open<UDocWindow>(URect(100, 100, 200, 200), "back");
    open<UDocWindow>(URect(150, 150, 250, 250), "front");
    // Without a loop the window's real position counts, and this one lies behind the other.
    EXPECT_FALSE(controller->isFrontWindow(back));
    controller->setModalLoopRunning(true);
    EXPECT_TRUE(controller->isFrontWindow(back));
    // Set by hand, so no ending loop will clear it before the fixture takes its windows down.
    controller->setModalLoopRunning(false);
}

}} // namespace
} // namespace lumetra::testing
