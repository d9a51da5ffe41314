// The windows browser over real windows on the headless server: the tree of attached
// windows and its rebuild, the commands with their modes and switches, the browser
// window's stored place, and the dialog's OK.
#include "framework/treeviewers/GWindowsBrowser.h"

#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Every test starts from the same hierarchy: song and mixer attached to the desktop, inspector
// attached to song. That gives one window with an attached child and one without, which is what
// the nesting and cascade checks need. Each test creates its own panel, browser window or dialog
// and releases it itself.
class WindowsBrowser : public WindowTest {
protected:
    WindowsBrowser()
    {
        // The pool is static and outlives a fixture, so it is reset here and again in the
        // destructor. Otherwise a place stored by one test, such as the XPos of 90000 below, could
        // decide where the browser window of the next one opens.
        FDefaultPool::resetForTesting();
        windowsBrowserStartupHook();
        song = open<UDocWindow>(URect(40, 60, 340, 260), "Song – Köln");
        mixer = open<UDocWindow>(URect(400, 60, 700, 260), "Mixer");
        inspector = open<UDocWindow>(URect(60, 300, 260, 400), "Inspector", UWindow::kStyleCloseBox | UWindow::kStyleCollapseBox);
        // Attaching is what puts a window into the browser's tree; opening it is not enough.
        // Inspector hangs under song, so the desktop itself has two attached windows, not three.
        desktop->attachWindow(song);
        desktop->attachWindow(mixer);
        song->attachWindow(inspector);
    }
    ~WindowsBrowser() override { FDefaultPool::resetForTesting(); }

    // The window serves as the key of its entry, and the result is null when the tree does not
    // list it. Look entries up anew after an attach instead of keeping the pointer, because the
    // tree is rebuilt.
    GTreeEntry* entryOf(GWindowsBrowserView* panel, UWindow* window)
    {
        return panel->getInformer()->getTree()->findEntry(window);
    }
    // The old selection is dropped first, so exactly this one window is selected for the next
    // command. The window must already be in the tree, as the entry is added without a check.
    void select(GWindowsBrowserView* panel, UWindow* window)
    {
        GTreeViewer* viewer = panel->getTreeView()->getViewer();
        viewer->getSelection()->removeAll();
        viewer->getSelection()->add(entryOf(panel, window));
    }

    UDocWindow* song = nullptr;
    UDocWindow* mixer = nullptr;
    UDocWindow* inspector = nullptr;
};

TEST_F(WindowsBrowser, TheTreeListsAttachedWindowsAndAnAttachRebuildsIt)
{
    auto* panel = new GWindowsBrowserView(URect(0, 0, 400, 400));
    GTree* tree = panel->getInformer()->getTree();
    EXPECT_EQ(tree->getRoot()->getDataObject(), UDesktop::getDesktop());
    ASSERT_NE(entryOf(panel, song), nullptr);
    ASSERT_NE(entryOf(panel, inspector), nullptr);
    EXPECT_EQ(entryOf(panel, inspector)->getParent(), entryOf(panel, song));
    CmStr title;
    tree->getEntryName(entryOf(panel, song), title);
    EXPECT_STREQ(title.text(), "Song – Köln");
    // Something has to be selected before the attach, or the check for an empty selection further
    // down would hold without proving anything.
    select(panel, mixer);
    // A window attached later: the tree is rebuilt and the selection goes.
    auto* editor = open<UDocWindow>(URect(100, 100, 300, 300), "Editor");
    // The attach alone triggers the rebuild: the test calls nothing on the panel between this and
    // the lookups.
    mixer->attachWindow(editor);
    ASSERT_EQ(mixer->getAttachedWindows().size(), 1u);
    ASSERT_NE(entryOf(panel, mixer), nullptr);
    ASSERT_NE(entryOf(panel, editor), nullptr);
    EXPECT_EQ(entryOf(panel, editor)->getParent(), entryOf(panel, mixer));
    EXPECT_TRUE(panel->getTreeView()->getViewer()->getSelection()->isEmpty());
    // A window never attached is not listed.
    auto* loose = open<UDocWindow>(URect(100, 100, 300, 300), "Loose");
    EXPECT_EQ(entryOf(panel, loose), nullptr);
    panel->release();
}

TEST_F(WindowsBrowser, ADoubleClickFrontsTheWindowAndASingleClickDoesNot)
{
    auto* panel = new GWindowsBrowserView(URect(0, 0, 400, 400));
    GWindowsInformer* informer = panel->getInformer();
    GTreeEntry* entry = entryOf(panel, mixer);
    UView* viewer = panel->getTreeView()->getViewer();
    // The informer is called directly, without mouse events. Its last argument is the kind of
    // click, and the result tells whether the click was taken: false for 0 and 3, true for 1.
    EXPECT_FALSE(informer->onCellClick(entry, URect(), 0, viewer, 0));
    EXPECT_FALSE(informer->onCellClick(entry, URect(), 0, viewer, 3)) << "kind 3 is no double click";
    EXPECT_TRUE(informer->onCellClick(entry, URect(), 0, viewer, 1));
    EXPECT_EQ(desktop->getFrontDocumentWindow(), mixer);
    panel->release();
}

TEST_F(WindowsBrowser, MinimizeCascadedTakesTheAttachedWindowsAndTheSwitchIsPutBack)
{
    auto* panel = new GWindowsBrowserView(URect(0, 0, 400, 400));
    select(panel, song);
    // The mode has to be set before perform, since it decides how far the command reaches from the
    // selection. With song selected, Selected collapses one window and Cascaded two.
    panel->setMode(GWindowsBrowserView::kModeSelected);
    panel->perform(GWindowsBrowserView::kMinimizeTag);
    EXPECT_TRUE(song->isCollapsed());
    EXPECT_FALSE(inspector->isCollapsed()) << "Selected leaves the attached window alone";
    // Song is restored so that the cascaded run starts with both windows open again.
    panel->perform(GWindowsBrowserView::kRestoreTag);
    EXPECT_FALSE(song->isCollapsed());
    panel->setMode(GWindowsBrowserView::kModeCascaded);
    panel->perform(GWindowsBrowserView::kMinimizeTag);
    EXPECT_TRUE(song->isCollapsed());
    EXPECT_TRUE(inspector->isCollapsed()) << "Cascaded takes the floating window along";
    // The switch is static and so shared by all windows, which is why the command must not leave
    // it set.
    EXPECT_FALSE(UWindow::isCascadeCollapse()) << "the switch is put back";
    panel->perform(GWindowsBrowserView::kRestoreTag);
    EXPECT_FALSE(inspector->isCollapsed());
    panel->release();
}

TEST_F(WindowsBrowser, CloseWindowsAllClosesEveryAttachedWindowWithTheSwitchSet)
{
    auto* panel = new GWindowsBrowserView(URect(0, 0, 400, 400));
    panel->setMode(GWindowsBrowserView::kModeAll);
    // This makes sure there is something to close, so that the empty list afterwards means the
    // command did it. Nothing is selected here: the All mode needs no selection.
    ASSERT_EQ(desktop->getAttachedWindows().size(), 2u);
    panel->perform(GWindowsBrowserView::kCloseTag);
    EXPECT_TRUE(desktop->getAttachedWindows().empty());
    EXPECT_FALSE(UWindow::canCloseDuringModal()) << "put back afterwards";
    // Cleared so that nothing later can reach a closed window through the fixture.
    song = mixer = inspector = nullptr;
    panel->release();
}

TEST_F(WindowsBrowser, TheBrowserWindowIsPlacedFirstOnScreenThenWhereItWasLeft)
{
    auto* window = new GWindowsBrowserWindow;
    EXPECT_EQ(GWindowsBrowserWindow::getOpen(), window);
    EXPECT_EQ(window->getFrame().getWidth(), 350);
    EXPECT_EQ(window->getFrame().getHeight(), 350);
    const URect first = window->getFrame();
    EXPECT_TRUE(UDesktop::getDesktopRect().contains(first)) << "moved onto the screen";
    URect limits;
    window->getSizeLimits(limits);
    // This rectangle holds limits, not a place: the smallest size is 240 by 200 (144 + 56), the
    // largest 1000 by 1000. The 400 by 380 set below lies within them.
    EXPECT_EQ(limits, URect(240, 6 * 24 + 7 * 8, 1000, 1000));
    // Both sides are compared as booleans, so the check holds with or without an application: the
    // button is expected when there is none or its run mode is 0.
    EXPECT_EQ(window->getPanel()->findButton(GWindowsBrowserView::kActivateTag) != nullptr,
              !UApplication::getApplication() || UApplication::getApplication()->getRunMode() == 0);
    window->setPosition(UPoint(300, 200));
    window->setSize(UPoint(400, 380));
    // Releasing the window stores its place, so the pool is read only after this.
    window->release();
    EXPECT_EQ(GWindowsBrowserWindow::getOpen(), nullptr);
    int32_t x = 0;
    ASSERT_TRUE(FDefaultPool::lookupInt(kWindowsBrowserSection, "XPos", x));
    EXPECT_EQ(x, 300);
    auto* again = new GWindowsBrowserWindow;
    // Position and size both come back: 300 + 400 gives the right edge 700, 200 + 380 the bottom
    // edge 580.
    EXPECT_EQ(again->getFrame(), URect(300, 200, 700, 580));
    again->release();
    // A stored place off every screen is brought back onto it.
    FDefaultPool::setInt(kWindowsBrowserSection, "XPos", 90000);
    // Only XPos was overwritten, so the horizontal place alone puts this window off the screen.
    auto* off = new GWindowsBrowserWindow;
    EXPECT_TRUE(UDesktop::getDesktopRect().contains(off->getFrame()));
    off->release();
}

TEST_F(WindowsBrowser, OkInTheDialogActivatesTheFirstSelectedWindowLater)
{
    auto* dialog = new GWindowsBrowserDialog;
    GWindowsBrowserView* panel = dialog->getPanel();
    EXPECT_GE(dialog->getFrame().getWidth(), panel->getFrame().getWidth());
    select(panel, mixer);
    // Song is put in front so that mixer can be there at the end only through the OK.
    song->bringToFront();
    // A value owned by the panel and carrying the OK tag is passed straight to update, as if the
    // button had been pressed.
    UValue ok;
    ok.setOwner(panel, GWindowsBrowserView::kOkTag);
    panel->update(&ok, 1);
    // This must be checked before dispatch, which delivers the message and brings the window to
    // the front.
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(mixer)) << "posted, not yet handled";
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(desktop->getFrontDocumentWindow(), mixer);
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
