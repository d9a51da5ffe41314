// The program's browser filtered by a clicked note's type on SDL2: the host window shows the
// browser as the headless server does, and as the headless app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/AppMenuScenes.h"

#include "framework/GAction.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "model/MRoot.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Draws the project browser, filtered to the event type of a clicked note, on the window server it
// is handed, and returns the browser window's pixels for comparison with a golden. The stages
// share the function's locals and depend on their order: open the browser, expand its tree down to
// a part, click the first table row, set the filter mode, then cut the window out of the screen.
// The condition passed beside the stages holds the later ones back until the click has selected
// its row.
PArrExplorerController* unitOf(PArrExplorer* browser)
{
    auto* edit = browser ? dynamic_cast<GEditController*>(browser->getOwner()) : nullptr;
    return edit ? dynamic_cast<PArrExplorerController*>(edit->getActiveUnit()) : nullptr;
}

// A missing browser, unit or table gives false instead of a null access, so this can be polled.
// The order of the tests matters: locateRow fills in the entry for index 0, and the entry is read
// after that.
bool firstRowSelected(PArrExplorer* browser)
{
    PArrExplorerController* unit = unitOf(browser);
    GFolderViewer* table = unit ? unit->getFolderViewer() : nullptr;
    RowPosition first;
    first.index = 0;
    return table && table->locateRow(first) && first.entry && table->isSelected(first.entry);
}

raster::PixelMap showFilteredBrowser(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                     ui::HeadlessBackend* script, const std::string& project)
{
    // The server is installed before the application is constructed, so that the program's windows
    // open on it.
    ui::WindowServer::setInstance(&server);
    startProgramState();
    // The reset dropped the browser's column defaults, which the program files once at its
    // start (a hook of the process's first run only).
    PArrInformer::registerDefaults();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MRoot* root = nullptr;
    PArrExplorer* browser = nullptr;
    bool clicked = false;
    TwinWait wait;
    // Stays empty when the run ends before the last stage, which the return at the end then
    // checks.
    std::optional<raster::PixelMap> shown;
    // The click has arrived once the first row is selected (a give-up keeps a lost click from
    // holding the run).
    runStages(*application,
              [&] { return !clicked || firstRowSelected(browser) || wait.gaveUp("the click to select the first row"); },
              {[&] {
                   UWindow* front = application->getController()->getDesktop()->getFrontDocumentWindow();
                   PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(front);
                   ASSERT_NE(controller, nullptr);
                   root = controller->getDocument()->getRoot();
                   auto* action = new GAction("Project", "Open Browser");
                   action->perform();
                   action->release();
               },
               [&] {
                   browser = PArrExplorer::findFor(root);
                   PArrExplorerController* unit = unitOf(browser);
                   ASSERT_NE(unit, nullptr);
                   GTreeViewer* viewer = unit->getTreeViewer();
                   GTree* tree = viewer->getTree();
                   tree->setExpanded(tree->getRoot(), true);
                   // The walk starts at the root's first child and takes two steps, so it ends on
                   // the third track. With fewer than three tracks it ends on null and the
                   // assertion below stops the stage.
                   GTreeEntry* track = tree->getRoot()->getFirstChild();
                   for (int32_t i = 0; track && i < 2; ++i)
                       track = track->getNextSibling();
                   ASSERT_NE(track, nullptr);
                   tree->setExpanded(track, true);
                   ASSERT_NE(track->getFirstChild(), nullptr);
                   viewer->setCurrentEntry(track->getFirstChild(), true);
                   browser->invalidateAll();
               },
               [&] {
                   GFolderViewer* table = unitOf(browser)->getFolderViewer();
                   RowPosition first;
                   first.index = 0;
                   URect rect;
                   ASSERT_TRUE(table->locateRow(first) && table->getRowRect(first, rect));
                   // A point 40 to the right of the row's left edge and halfway down: a row from
                   // 20 to 36 is clicked at height 28.
                   UPoint at(rect.left + 40, (rect.top + rect.bottom) / 2);
                   // The row's rectangle is in the table's coordinates while the click goes to the
                   // server, so the point is converted first.
                   table->localToGlobal(at);
                   twinClick(server, script, raster::pt(at.x, at.y));
                   // The wait starts afresh before the flag is set, because from then on the
                   // condition above no longer passes by itself and asks for the selected row.
                   wait.restart();
                   clicked = true;
               },
               [&] {
                   EXPECT_TRUE(firstRowSelected(browser));
                   unitOf(browser)->getInformer()->getFilterModeValue()->changeValue(PArrInformer::kModeEventTypes);
                   browser->invalidateAll();
               },
               [&] {
                   // Drawing still pending from the invalidation has to reach the screen before
                   // its pixels are read.
                   server.flush();
                   const ui::Rect frame = static_cast<ui::Window*>(browser->getWindowRef())->structureRect();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(frame.width(), frame.height(), 32);
                   // Source and target rectangles have the same size, so the window's pixels are
                   // copied unscaled from their place on the screen to the picture's origin.
                   raster::copyBits(all, cut, frame, cut.bounds(), raster::CopyMode::SrcCopy);
                   shown = std::move(cut);
               }});
    application->release();
    endProgramState();
    // Without a picture a single pixel is returned, so the caller still gets a valid map.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppBrowserFilterSdlTwin, TheFilteredBrowserShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showFilteredBrowser, "browser-event-types");
}

}} // namespace
} // namespace lumetra::testing
