// The window base over the headless window server: style and state words, the open and
// close sequences with their refusals, the update handler, keys, messages, geometry
// (placement, sizing, limits, collapsing, cascading, attached windows) and the stored
// size, position and state.

#include <gtest/gtest.h>

#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using WindowBase = WindowTest;

// The style words other parts of the program build windows with, decoded bit by bit.
TEST(WindowStyle, TheWordsInUseDecodeAsTheTableSays)
{
    struct Row {
        uint32_t word;
        bool resizable, zoom, collapse, close, keepSize, keepPosition, themeBackground;
    } rows[] = {
        // A modal dialog adds 0x400F2 to its own style.
        {0x400F2, false, false, false, true, false, false, true},
        {0x430D3, true, false, false, true, true, true, true},
        {0xD3, true, false, false, true, false, false, false},
        {0xD2, false, false, false, true, false, false, false},
        {0x22D2, false, false, false, true, false, true, false},
        {0x30FB, true, false, true, true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        UWindow window(URect(0, 0, 100, 100), row.word, "styled");
        const uint32_t style = window.getStyle();
        // Only a resizable style gains the grow box.
        EXPECT_EQ(style, row.resizable ? (row.word | UWindow::kStyleGrowBox) : row.word);
        EXPECT_EQ(bool(style & UWindow::kStyleResizable), row.resizable);
        EXPECT_EQ(bool(style & UWindow::kStyleZoomBox), row.zoom);
        EXPECT_EQ(bool(style & UWindow::kStyleCollapseBox), row.collapse);
        EXPECT_EQ(bool(style & UWindow::kStyleCloseBox), row.close);
        EXPECT_EQ(bool(style & UWindow::kStyleKeepSize), row.keepSize);
        EXPECT_EQ(bool(style & UWindow::kStyleKeepPosition), row.keepPosition);
        EXPECT_EQ(bool(style & UWindow::kStyleThemeBackground), row.themeBackground);
        // Every window starts hidden, with the default limits.
        EXPECT_FALSE(window.getFlags() & UView::kVisible);
        URect limits;
        window.getSizeLimits(limits);
        EXPECT_EQ(limits, URect(80, 20, 10000, 10000));
    }
    // The factory's window is empty: no style, limits all 0.
    UWindow empty;
    URect limits;
    empty.getSizeLimits(limits);
    EXPECT_EQ(limits, URect(0, 0, 0, 0));
    EXPECT_EQ(empty.getStyle(), 0u);
    // The state bits keep their values.
    EXPECT_EQ(UWindow::kStateDrawn, 0x01u);
    EXPECT_EQ(UWindow::kStateHiddenCollapsed, 0x02u);
    EXPECT_EQ(UWindow::kStateMaximized, 0x04u);
    EXPECT_EQ(UWindow::kStateUpdateDeferred, 0x10u);
    EXPECT_EQ(UWindow::kStateRestored, 0x20u);
    EXPECT_EQ(UWindow::kStateCloseOnDeactivate, 0x100u);
}

TEST_F(WindowBase, TheServerDrawsA20PixelTitleBarAndItsGrayRegionHoldsTheMenuStrip)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "geometry");
    const ui::Rect structure = window->server()->structureRect();
    EXPECT_EQ(window->getFrame().top - structure.top, 20);
    EXPECT_EQ(window->getTitleBarHeight(), 20);
    const URect desktopRect = UDesktop::getDesktopRect();
    EXPECT_EQ(desktopRect, URect(0, 0, 1280, 800)); // the menu strip (0..22) included
    EXPECT_EQ(UDesktop::getAvailableRect(), URect(0, 22, 1280, 800));
}

TEST_F(WindowBase, OpeningAppliesTheStoredSizeAndLocationOnce)
{
    const char* key = "UDocWindow";
    FDefaultPool::setObject(key, "Size", new UPoint(300, 250), 0);
    FDefaultPool::setObject(key, "Location", new UPoint(200, 120), 0);
    RecordingOwner owner(&journal);
    auto* window = new UDocWindow(URect(10, 40, 110, 140), 0x3001, "stored", &journal);
    window->setOwner(&owner);
    EXPECT_EQ(owner.uses, 1);
    controller->addDocumentWindow(window);
    EXPECT_EQ(window->getSettingsKey().text(), std::string("UDocWindow"));
    ASSERT_TRUE(window->show());
    EXPECT_EQ(window->getFrame(), URect(200, 120, 500, 370));
    EXPECT_TRUE(window->getState() & UWindow::kStateRestored);
    EXPECT_TRUE(window->server()->isVisible());
    // The stored size arrived first (message 5), then the open.
    EXPECT_EQ(Journal(owner.received.begin(), owner.received.begin() + 2), (Journal{"#5", "Before Open"}));
    EXPECT_EQ(controller->getActiveWindow(), window);

    // Later shows leave the window where it is, whatever the store holds.
    window->setPosition(UPoint(400, 300));
    FDefaultPool::setObject(key, "Location", new UPoint(20, 60), 0);
    ASSERT_TRUE(window->hide());
    EXPECT_TRUE(window->isUpdateDeferred()); // hidden: the views only invalidate
    EXPECT_FALSE(window->getState() & UWindow::kStateDrawn);
    ASSERT_TRUE(window->show());
    EXPECT_FALSE(window->isUpdateDeferred());
    EXPECT_EQ(window->getPosition(), UPoint(400, 300));

    // A restored window (state 0x20 set before the first show) applies nothing.
    auto* restored = new UDocWindow(URect(10, 40, 110, 140), 0x3001, "restored", &journal);
    restored->setStateBits(UWindow::kStateRestored, true);
    controller->addDocumentWindow(restored);
    restored->show();
    EXPECT_EQ(restored->getFrame(), URect(10, 40, 110, 140));

    // Closing stores the size and the position for the next window of the key.
    window->close();
    auto* size = dynamic_cast<UPoint*>(FDefaultPool::getObject(key, "Size", "UPoint", 0));
    auto* where = dynamic_cast<UPoint*>(FDefaultPool::getObject(key, "Location", "UPoint", 0));
    ASSERT_TRUE(size && where);
    EXPECT_EQ(*size, UPoint(300, 250));
    EXPECT_EQ(*where, UPoint(400, 300));
    EXPECT_EQ(owner.uses, 0);
    FDefaultPool::removeSection(key, 0);
}

TEST_F(WindowBase, TheSettingsKeyIsTheGivenOneThenTheNamedPaneThenTheWindowClass)
{
    UDocWindow plain(URect(0, 40, 100, 140), 0, "plain");
    EXPECT_STREQ(plain.getSettingsKey().text(), "UDocWindow");

    UDocWindow withBase(URect(0, 40, 100, 140), 0, "base");
    withBase.addChild(new UBaseView(URect(0, 0, 100, 100), nullptr));
    EXPECT_STREQ(withBase.getSettingsKey().text(), "UDocWindow"); // the plain base does not name it

    UDocWindow withPane(URect(0, 40, 100, 140), 0, "pane");
    withPane.addChild(new UArrangePane(URect(0, 0, 100, 100), nullptr));
    EXPECT_STREQ(withPane.getSettingsKey().text(), "UArrangePane");
    // The computed key is kept.
    withPane.addChild(new UView(URect(0, 0, 10, 10), "other"));
    EXPECT_STREQ(withPane.getSettingsKey().text(), "UArrangePane");

    UDocWindow given(URect(0, 40, 100, 140), 0, "given");
    given.setSettingsKey("Tempo Editor");
    given.addChild(new UArrangePane(URect(0, 0, 100, 100), nullptr));
    EXPECT_STREQ(given.getSettingsKey().text(), "Tempo Editor");
}

TEST_F(WindowBase, CloseRequestsAreRefusedByTheOwnerTheAttachedWindowsAndModalLoops)
{
    RecordingOwner owner(&journal);
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "main");
    window->setOwner(&owner);
    window->retain();

    // The owner refuses with -1 to message 0.
    owner.refuseClose = -1;
    EXPECT_FALSE(window->requestClose());
    EXPECT_TRUE(desktop->containsWindow(window));
    owner.refuseClose = 0;

    // An attached window that refuses keeps both open.
    RecordingOwner attachedOwner;
    attachedOwner.refuseClose = -1;
    auto* palette = open<UPanel>(URect(400, 100, 500, 200), "palette");
    window->attachWindow(palette);
    palette->setOwner(&attachedOwner);
    EXPECT_FALSE(window->requestClose());
    EXPECT_TRUE(desktop->containsWindow(window));
    EXPECT_TRUE(desktop->containsWindow(palette));
    attachedOwner.refuseClose = 0;

    // While a modal session runs, nothing may close.
    UModalDialog progress(URect(500, 500, 600, 560), 0, "progress");
    controller->beginModalSession(&progress);
    EXPECT_FALSE(window->canClose());
    EXPECT_FALSE(window->requestClose());
    controller->endModalSession(&progress);

    // Agreed, the attached windows are asked (and close) first.
    journal.clear();
    auto* other = open<UDocWindow>(URect(100, 300, 300, 400), "other");
    auto* tool = open<UPanel>(URect(400, 300, 500, 400), "tool");
    other->attachWindow(tool);
    EXPECT_TRUE(other->requestClose());
    EXPECT_LT(std::find(journal.begin(), journal.end(), "tool close"),
              std::find(journal.begin(), journal.end(), "other close"));

    // Closing: "Before Close" of the window first, then each attached window's, all before
    // the window leaves its plane.
    journal.clear();
    window->close();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 3), (Journal{"main close", "owner Before Close", "palette close"}))
        << ::testing::PrintToString(journal);
    EXPECT_NE(std::find(attachedOwner.received.begin(), attachedOwner.received.end(), "Before Close"),
              attachedOwner.received.end());
    EXPECT_LT(std::find(journal.begin(), journal.end(), "palette close"),
              std::find(journal.begin(), journal.end(), "main unfocus"));
    EXPECT_FALSE(desktop->containsWindow(window));
    EXPECT_FALSE(desktop->containsWindow(palette));
    EXPECT_EQ(window->getAttachedWindows().size(), 0u);
    EXPECT_EQ(window->getRetainCount(), 1); // the close released the window's own reference
    EXPECT_FALSE(window->server()->isVisible());
    EXPECT_EQ(window->server()->refCon(), 0u);
    window->release();
}

TEST_F(WindowBase, APaneContentClosesTheWindowAndTakesKeysAndTheModelQuestion)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "doc");
    auto* pane = new UBaseView(URect(0, 0, 200, 100), &journal);
    window->addChild(pane);
    journal.clear();
    EXPECT_TRUE(window->requestClose());
    // The pane does the closing; with no owner, the pane hears "Before Close".
    EXPECT_EQ(journal[0], "pane closes the window");
    EXPECT_EQ(journal[1], "doc close");
    EXPECT_EQ(journal[2], "pane Before Close");
    EXPECT_FALSE(desktop->containsWindow(window));

    auto* second = open<UDocWindow>(URect(100, 100, 300, 200), "second");
    auto* keys = new UBaseView(URect(0, 0, 200, 100), nullptr);
    second->addChild(keys);
    EXPECT_TRUE(second->onKeyDown(UKeyCode(0, UKeyCode::kTab, 0)));
    EXPECT_EQ(keys->keys, std::vector<int>{UKeyCode::kTab});
    FMessage compare("ModelCompare");
    EXPECT_FALSE(second->handleMessage(&compare));
    keys->showsModel = true;
    EXPECT_TRUE(second->handleMessage(&compare));
}

TEST_F(WindowBase, F1ShowsTheHelpForTheContentTitleWithNoModifiersOrAllThree)
{
    static std::vector<std::string> topics;
    topics.clear();
    UWindow::setOnlineHelp([](const char* topic) { topics.push_back(topic); });
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "help");
    struct Case {
        uint8_t modifiers;
        bool help;
    } cases[] = {{0, true}, {7, true}, {1, false}, {3, false}, {4, false}, {15, false}};
    window->setContentTitle("Key Editor");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        topics.clear();
        EXPECT_EQ(window->onKeyDown(UKeyCode(0, UKeyCode::kF1, c.modifiers)), c.help);
        EXPECT_EQ(topics.size(), c.help ? 1u : 0u);
    }
    // Without a content title F1 goes on to the views like any other key.
    window->setContentTitle("");
    topics.clear();
    EXPECT_FALSE(window->onKeyDown(UKeyCode(0, UKeyCode::kF1, 0)));
    EXPECT_TRUE(topics.empty());
    // Without online help, too.
    UWindow::setOnlineHelp(nullptr);
    window->setContentTitle("Key Editor");
    EXPECT_FALSE(window->onKeyDown(UKeyCode(0, UKeyCode::kF1, 0)));
}

TEST_F(WindowBase, MessagesBringToFrontCloseOrGoToTheOwner)
{
    auto* back = open<UDocWindow>(URect(100, 100, 300, 200), "back");
    auto* front = open<UDocWindow>(URect(150, 150, 350, 250), "front");
    ASSERT_EQ(desktop->getFrontDocumentWindow(), front);

    // The window's own entry in the Window menu (negative tag, targets it) brings it forward.
    auto* mine = new UMenuItem("back", -1, UKeyCode(), back);
    auto* other = new UMenuItem("front", -2, UKeyCode(), front);
    FMessage command(UController::kMenuCommandMessage);
    command.setObject("MenuItem", mine, 0);
    EXPECT_TRUE(back->handleMessage(&command));
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
    // Another window's entry is refused.
    command.setObject("MenuItem", other, 0);
    EXPECT_FALSE(back->handleMessage(&command));
    mine->release();
    other->release();

    FMessage activate("Activate");
    EXPECT_TRUE(front->handleMessage(&activate));
    EXPECT_EQ(desktop->getFrontDocumentWindow(), front);

    RecordingOwner owner;
    front->setOwner(&owner);
    FMessage custom("Custom");
    front->handleMessage(&custom);
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_EQ(owner.received.back(), "#" + std::to_string(custom.getID()));
#pragma GCC diagnostic pop
    front->setOwner(nullptr);

    FMessage closeWindow("closeWindow");
    EXPECT_TRUE(front->handleMessage(&closeWindow));
    EXPECT_FALSE(desktop->containsWindow(front));
}

// Counts drawing passes and answers whether it wants the focus.
class DrawView : public UView {
public:
    DrawView(const URect& frame, const char* name) : UView(frame, name) { setWantsFocus(true); }
    void draw(const URect& area) override
    {
        ++draws;
        UView::draw(area);
    }
    int draws = 0;
};

TEST_F(WindowBase, TheFirstUpdateGivesTheFocusAndEveryUpdateEndsWithTheEmptyUnion)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "update");
    auto* view = new DrawView(URect(10, 10, 60, 30), "field");
    window->addChild(view);
    window->invalidate(URect(0, 0, 200, 100));
    ASSERT_EQ(controller->getFocusView(), nullptr);
    window->handleUpdateEvent();
    EXPECT_EQ(controller->getFocusView(), view);
    EXPECT_EQ(window->getFocusView(), view);
    EXPECT_TRUE(window->getState() & UWindow::kStateDrawn);
    EXPECT_EQ(window->getInvalidArea(), URect(30000, 30000, -30000, -30000));
    EXPECT_EQ(view->draws, 1);
    EXPECT_TRUE(window->server()->updateRegion().isEmpty());

    // Later updates do not move the focus.
    auto* other = new DrawView(URect(70, 10, 120, 30), "other");
    window->addChild(other);
    controller->suspendFocus();
    window->invalidate(URect(0, 0, 10, 10));
    window->handleUpdateEvent();
    EXPECT_EQ(controller->getFocusView(), nullptr);
    // Invalidating after the reset joins from the empty union.
    window->invalidate(URect(5, 5, 10, 10));
    EXPECT_EQ(window->getInvalidArea(), URect(5, 5, 10, 10));

    // A window with style 0x100 takes no focus on its first update.
    auto* quiet = open<UDocWindow>(URect(300, 300, 500, 400), "quiet", UWindow::kStyleNoAutoFocus);
    quiet->addChild(new DrawView(URect(10, 10, 60, 30), "quiet field"));
    quiet->handleUpdateEvent();
    EXPECT_EQ(controller->getFocusView(), nullptr);
}

// --- Geometry ---------------------------------------------------------------------------

TEST_F(WindowBase, PlacementKeepsFiftyPixelsOnTheDesktopBelowTheMenuBar)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "placed"); // 200 × 100
    struct Case {
        UPoint asked;
        UPoint placed;
    } cases[] = {
        {UPoint(400, 300), UPoint(400, 300)},
        // Above the menu bar: 22 below the desktop's top.
        {UPoint(400, 0), UPoint(400, 22)},
        {UPoint(400, -40), UPoint(400, 22)},
        // Far off: back until the window meets the desktop inset by 50.
        {UPoint(5000, 300), UPoint(1230, 300)},
        {UPoint(400, 5000), UPoint(400, 750)},
        {UPoint(-5000, 300), UPoint(0, 300)},
        // The inset rectangle (50, 72, 1230, 750): touching counts as overlapping.
        {UPoint(1230, 300), UPoint(1230, 300)},
        {UPoint(1231, 300), UPoint(1230, 300)},
        {UPoint(1229, 300), UPoint(1229, 300)},
        {UPoint(-150, 300), UPoint(0, 300)}, // right edge at 50 touches: kept, then x raised to 0
        {UPoint(-151, 300), UPoint(0, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked.x) + "," + std::to_string(c.asked.y));
        window->setPosition(c.asked);
        EXPECT_EQ(window->getPosition(), c.placed);
        // The server window went there too.
        EXPECT_EQ(window->server()->contentRect().left, c.placed.x);
        EXPECT_EQ(window->server()->contentRect().top, c.placed.y);
    }
    // The unchecked-placement flag places exactly where asked.
    UWindow::setUncheckedPlacement(true);
    window->setPosition(UPoint(5000, -40));
    UWindow::setUncheckedPlacement(false);
    EXPECT_EQ(window->getPosition(), UPoint(5000, -40));
}

TEST_F(WindowBase, AHiddenCollapsedWindowOnlyNeedsItsCornerOnTheDesktop)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "hidden");
    window->collapse(true); // no collapse box: hidden
    ASSERT_TRUE(window->getState() & UWindow::kStateHiddenCollapsed);
    ASSERT_FALSE(window->server()->isVisible());
    // The corner inside the desktop (below the menu bar) is kept even near the edge. The
    // frame is read back only when the window comes back: the server window shows it.
    const auto corner = [&] {
        const ui::Rect r = window->server()->contentRect();
        return UPoint(r.left, r.top);
    };
    window->setPosition(UPoint(1270, 790));
    EXPECT_EQ(corner(), UPoint(1270, 790));
    // Outside, the window moves into the desktop grown by its size.
    window->setPosition(UPoint(3000, 300));
    EXPECT_EQ(corner(), UPoint(1280, 300));
    window->setPosition(UPoint(300, 5));
    EXPECT_EQ(corner(), UPoint(300, 22));
    // Bringing it to the front shows it again.
    window->bringToFront();
    EXPECT_FALSE(window->getState() & UWindow::kStateHiddenCollapsed);
    EXPECT_TRUE(window->server()->isVisible());
    EXPECT_EQ(window->getPosition(), UPoint(300, 22));
}

TEST_F(WindowBase, SizesFollowTheLimitsTheDesktopAndWaitWhileCollapsed)
{
    RecordingOwner owner;
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "sized",
                                    UWindow::kStyleResizable | UWindow::kStyleCollapseBox);
    window->setOwner(&owner);
    window->setSize(UPoint(400, 300));
    EXPECT_EQ(window->getFrame(), URect(100, 100, 500, 400));
    EXPECT_EQ(window->getBounds(), URect(0, 0, 400, 300));
    EXPECT_EQ(owner.received.back(), "#5"); // the resize message
    // The limits: below the minimum, above the maximum, and the desktop's size.
    window->setSize(UPoint(10, 5));
    EXPECT_EQ(window->getBounds(), URect(0, 0, 80, 20));
    window->setSize(UPoint(5000, 5000));
    EXPECT_EQ(window->getBounds(), URect(0, 0, 1280, 800));
    // A minimum above the maximum: the minimum wins.
    window->setSizeLimits(URect(300, 200, 100, 100));
    EXPECT_EQ(window->getBounds(), URect(0, 0, 300, 200));
    // Equal minimum and maximum take the resizable attribute away; other limits give it back.
    window->setSizeLimits(URect(250, 150, 250, 150));
    EXPECT_FALSE(window->server()->has(ui::kWindowResizable));
    EXPECT_EQ(window->getBounds(), URect(0, 0, 250, 150));
    window->setSizeLimits(URect(80, 20, 10000, 10000));
    EXPECT_TRUE(window->server()->has(ui::kWindowResizable));

    // Collapsed, the size waits; the server window keeps its size.
    window->collapse(true);
    ASSERT_TRUE(window->isCollapsed());
    window->setSize(UPoint(500, 400));
    EXPECT_EQ(window->getPendingSize(), UPoint(500, 400));
    EXPECT_EQ(window->server()->contentRect().right - window->server()->contentRect().left, 250);
    window->collapse(false);
    EXPECT_FALSE(window->isCollapsed());
    window->setOwner(nullptr);

    // A frame that only moves does not size; the same frame does nothing.
    const URect frame = window->getFrame();
    window->setFrame(frame, true);
    EXPECT_EQ(window->getFrame(), frame);
    window->setFrame(URect(frame.left + 10, frame.top + 10, frame.right + 10, frame.bottom + 10), true);
    EXPECT_EQ(window->getFrame().getWidth(), frame.getWidth());
    EXPECT_EQ(window->getPosition(), UPoint(frame.left + 10, frame.top + 10));
}

TEST_F(WindowBase, CollapsingAndMaximizingAreOrthogonalBits)
{
    RecordingOwner owner;
    auto* back = open<UDocWindow>(URect(100, 100, 300, 200), "back", UWindow::kStyleCollapseBox);
    auto* front = open<UDocWindow>(URect(150, 150, 350, 250), "front", UWindow::kStyleCollapseBox);
    front->setOwner(&owner);
    front->setMaximized(true);
    EXPECT_TRUE(front->isMaximized());
    EXPECT_EQ(owner.received.back(), "#6");
    // Collapsing the front document window clears maximized and sends it to the back.
    front->collapse(true);
    EXPECT_TRUE(front->server()->isCollapsed());
    EXPECT_FALSE(front->isMaximized());
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
    front->collapse(false);
    EXPECT_FALSE(front->isCollapsed());
    front->setOwner(nullptr);
}

TEST_F(WindowBase, CascadingStepsByTwelveAndTwentyFourAndWrapsToTwentyFour)
{
    auto* host = open<UDocWindow>(URect(0, 40, 100, 140), "host");
    host->setPosition(UPoint(0, 40));
    std::vector<UWindow*> windows;
    for (int i = 0; i < 30; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        windows.push_back(open<UDocWindow>(URect(300, 300, 500, 400), ("w" + std::to_string(i)).c_str()));
#pragma GCC diagnostic pop
    // The area: the desktop's local rect with right and bottom 100 in: (0, 0, 1180, 700).
    for (const UPoint& start : {UPoint(0, 40), UPoint(960, 40)}) {
        SCOPED_TRACE(start.x);
        host->setPosition(start);
        host->cascadeWindows(&windows, nullptr);
        UPoint previous = start;
        int wrapsX = 0, wrapsY = 0;
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            UPoint next(previous.x + 12, previous.y + 24);
            if (next.x + 200 > 1180) {
                next.x = 24;
                ++wrapsX;
            }
            if (next.y + 100 > 700) {
                next.y = 24;
                ++wrapsY;
            }
            EXPECT_EQ((*it)->getPosition(), next) << (*it)->getName().text();
            previous = next;
        }
        EXPECT_GE(wrapsY, 1);
        if (start.x == 960) {
            EXPECT_GE(wrapsX, 1);
        }
    }
    // The windows in the except list stay.
    const UPoint kept = windows[5]->getPosition();
    std::vector<UWindow*> except{windows[5]};
    host->setPosition(UPoint(600, 300));
    host->cascadeWindows(&windows, &except);
    EXPECT_EQ(windows[5]->getPosition(), kept);
    EXPECT_EQ(windows.back()->getPosition(), UPoint(612, 324));
    // Without a list, the attached windows; none attached, nothing moves.
    host->cascadeWindows(nullptr, nullptr);
    EXPECT_EQ(windows.back()->getPosition(), UPoint(612, 324));
}

TEST_F(WindowBase, AttachingMovesAWindowFromItsOldParent)
{
    auto* first = open<UDocWindow>(URect(100, 100, 300, 200), "first");
    auto* second = open<UDocWindow>(URect(150, 150, 350, 250), "second");
    auto* palette = open<UPanel>(URect(400, 100, 500, 200), "palette",
                                 UWindow::kStyleCloseBox | UWindow::kStyleFollowsParent);
    first->attachWindow(palette);
    first->attachWindow(palette); // once
    EXPECT_EQ(first->getAttachedWindows().size(), 1u);
    EXPECT_EQ(palette->getParentWindow(), first);
    second->attachWindow(palette);
    EXPECT_TRUE(first->getAttachedWindows().empty());
    EXPECT_EQ(second->getAttachedWindows(), std::vector<UWindow*>{palette});
    EXPECT_EQ(palette->getParentWindow(), second);
    EXPECT_FALSE(first->detachWindow(palette));
    // A companion with style 0x20000000 follows its parent's activation.
    second->activate(false);
    EXPECT_FALSE(palette->server()->isVisible());
    second->activate(true);
    EXPECT_TRUE(palette->server()->isVisible());
    EXPECT_TRUE(second->detachWindow(palette));
    EXPECT_EQ(palette->getParentWindow(), nullptr);
}

// --- Persistence ------------------------------------------------------------------------

TEST_F(WindowBase, TheStateRecordIsTwentyBytesInTheStreamsByteOrder)
{
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "record",
                                    UWindow::kStyleResizable | UWindow::kStyleZoomBox);
    window->setPosition(UPoint(0x123, 0x45));
    FMemoryStream stream;
    ASSERT_TRUE(window->writeState(stream));
    ASSERT_EQ(stream.getSize(), 20);
    const auto* bytes = static_cast<const uint8_t*>(stream.getBuffer());
    const uint8_t expected[20] = {0, 0, 0x01, 0x23, 0, 0, 0, 0x45, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 20), std::vector<uint8_t>(expected, expected + 20));

    // Read back into a window elsewhere.
    auto* other = open<UDocWindow>(URect(500, 500, 600, 560), "other", UWindow::kStyleResizable);
    stream.rewind();
    ASSERT_TRUE(other->readState(stream));
    EXPECT_EQ(other->getFrame(), URect(0x123, 0x45, 0x123 + 200, 0x45 + 100));
    // A short record applies nothing.
    FMemoryStream shortRecord;
    shortRecord.writeInt32(10);
    shortRecord.rewind();
    EXPECT_FALSE(other->readState(shortRecord));
    EXPECT_EQ(other->getPosition(), UPoint(0x123, 0x45));
}

TEST_F(WindowBase, AWindowSavedOffScreenComesBackOntoTheDesktop)
{
    // Saved on a larger screen: the clamping placement brings it back.
    auto* window = open<UDocWindow>(URect(100, 100, 300, 200), "restored", UWindow::kStyleResizable);
    FAttributes saved;
    UPoint farAway(2400, 1500);
    saved.storeMember("Position", &farAway);
    UPoint big(3000, 2000);
    saved.storeMember("Size", &big);
    ASSERT_TRUE(window->loadAttributes(saved));
    const URect desktopRect = UDesktop::getDesktopRect();
    URect inner = desktopRect;
    inner.top += 22;
    inner.inset(50);
    EXPECT_TRUE(inner.overlaps(window->getFrame()));
    EXPECT_LE(window->getWidth(), desktopRect.getWidth());
    EXPECT_LE(window->getHeight(), desktopRect.getHeight());

    // Neither collapsed nor maximized: no "Minimized" and no "Maximized".
    FAttributes out;
    ASSERT_TRUE(window->saveAttributes(out));
    int32_t value = 0;
    EXPECT_FALSE(out.getInt32("Minimized", value));
    EXPECT_FALSE(out.getInt32("Maximized", value));
    UPoint position;
    ASSERT_TRUE(out.restoreMember("Position", &position));
    EXPECT_EQ(position, window->getPosition());
    UPoint size;
    ASSERT_TRUE(out.restoreMember("Size", &size));
    EXPECT_EQ(size, UPoint(window->getWidth(), window->getHeight()));
    window->setMaximized(true);
    FAttributes maximized;
    window->saveAttributes(maximized);
    EXPECT_TRUE(maximized.getInt32("Maximized", value));
    EXPECT_EQ(value, 1);
}

}} // namespace
} // namespace lumetra::testing
