// The browser's event filter on the real program: a note of the imported file's track clicked
// as the prototype, the mode "Event Types" set, and the rows the table then shows.
#include "project/app/tests/AppFixture.h"

#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LogicalPreset.h"
#include "model/MRoot.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/browser/LeEventFilter.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppBrowserFilter = AppTest;

// Runs the program on the demo project, filters the browser by the type of a clicked note, and
// checks the filter's condition, its prototype, the row counts and a picture of the window. The
// steps share the test's locals and run in order; one that answers false is not finished, which is
// how a step waits for a window or a click. Results are copied into locals because the
// expectations come after the application has been released.
PArrExplorerController* unitOf(PArrExplorer* browser)
{
    auto* edit = browser ? dynamic_cast<GEditController*>(browser->getOwner()) : nullptr;
    return edit ? dynamic_cast<PArrExplorerController*>(edit->getActiveUnit()) : nullptr;
}

// Gives the click point in global coordinates, 40 right of the row's left edge and halfway down
// its height. A row that cannot be located, or has no rectangle, gives (-1, -1).
raster::Point centreOfRow(GFolderViewer* table, int32_t row)
{
    RowPosition position;
    position.index = row;
    URect rect;
    if (!table->locateRow(position) || !table->getRowRect(position, rect))
        return raster::pt(-1, -1);
    UPoint at(rect.left + 40, (rect.top + rect.bottom) / 2);
    table->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

TEST_F(AppBrowserFilter, EventTypesShowTheRowsOfThePrototypesType)
{
    // The browser's tool bars come from the program's skin.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MRoot* root = nullptr;
    PArrExplorer* browser = nullptr;
    MEvent* firstNote = nullptr;
    // Both counts start at -1, a value no table gives, so a run that stops early fails the check
    // for more than zero rows.
    int32_t rowsBefore = -1, rowsAfter = -1;
    std::string condition;
    int32_t conditionTokens = 0;
    bool prototypeIsTheNote = false;
    raster::PixelMap shot;
    runSteps(*application,
             {[&] {
                  UWindow* projectWindow = application->getController()->getDesktop()->getFrontDocumentWindow();
                  PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindow);
                  if (!controller)
                      return false;
                  root = controller->getDocument()->getRoot();
                  return host.scriptMenuChoice({"Project", "Browser"});
              },
              [&] {
                  browser = PArrExplorer::findFor(root);
                  PArrExplorerController* unit = unitOf(browser);
                  // The browser may not exist or be shown yet after the menu choice, so the step
                  // is not done until both hold.
                  if (!unit || !browser->isShown())
                      return false;
                  // The third track (the imported file; the second is empty), its part listed.
                  GTreeViewer* viewer = unit->getTreeViewer();
                  GTree* tree = viewer->getTree();
                  tree->setExpanded(tree->getRoot(), true);
                  GTreeEntry* track = tree->getRoot()->getFirstChild();
                  for (int32_t i = 0; track && i < 2; ++i)
                      track = track->getNextSibling();
                  if (!track)
                      return false;
                  // The track is expanded before its first child is asked for, since that child is
                  // the part whose events the table is to list.
                  tree->setExpanded(track, true);
                  GTreeEntry* part = track->getFirstChild();
                  if (!part)
                      return false;
                  viewer->setCurrentEntry(part, true);
                  browser->invalidateAll();
                  return true;
              },
              [&] {
                  GFolderViewer* table = unitOf(browser)->getFolderViewer();
                  // Counted before the filter is set, as the number to compare with afterwards.
                  rowsBefore = table->getRowCount();
                  if (rowsBefore <= 0)
                      return false;
                  // This queues input and returns before it has played. That is why the selection
                  // is tested in a step of its own.
                  host.hold(100).click(centreOfRow(table, 0)).hold(600);
                  return true;
              },
              [&] {
                  // Once the click has played, the first row is selected.
                  GFolderViewer* table = unitOf(browser)->getFolderViewer();
                  RowPosition first;
                  first.index = 0;
                  return table->locateRow(first) && first.entry && table->isSelected(first.entry);
              },
              [&] {
                  // The filter modes belong to the list editor's menu; the browser window
                  // shows no control of them, so the mode is set as that menu sets it.
                  PArrInformer* informer = unitOf(browser)->getInformer();
                  // The change goes through the informer's value, and the filter that results is
                  // read in the next step.
                  informer->getFilterModeValue()->changeValue(PArrInformer::kModeEventTypes);
                  return true;
              },
              [&] {
                  PArrInformer* informer = unitOf(browser)->getInformer();
                  LeEventFilter* filter = informer->getEventFilter();
                  if (!filter)
                      return false;
                  // The text is copied here because the expectation runs after the browser is
                  // gone.
                  condition = filter->getCondition();
                  conditionTokens = filter->getPreset().conditions().getCount();
                  // With no prototype, or more than one, the flag stays false and the test fails.
                  // The size is tested first, so the element access is valid.
                  if (informer->getPrototypes().size() == 1) {
                      firstNote = informer->getPrototypes()[0];
                      prototypeIsTheNote = firstNote->isA("MMidiNote");
                  }
                  rowsAfter = unitOf(browser)->getFolderViewer()->getRowCount();
                  browser->invalidateAll();
                  // The pause leaves room for the repaint before the next step takes the picture.
                  host.hold(300);
                  return true;
              },
              [&] {
                  // The flush comes before the capture so that drawing still pending is part of
                  // the picture.
                  host.server().flush();
                  shot = host.server().captureWindow(static_cast<ui::Window*>(browser->getWindowRef()));
                  return true;
              }});
    // Released before the expectations, so an assertion that ends the test early does not leave
    // the application behind.
    application->release();
    EXPECT_GT(rowsBefore, 0);
    EXPECT_TRUE(prototypeIsTheNote);
    EXPECT_EQ(condition, "( Type is MMidiNote ) ");
    // ( Type is MMidiNote ): three tokens.
    EXPECT_EQ(conditionTokens, 3);
    // Equal counts alone would also hold for two untouched values of -1; the check for rowsBefore
    // above zero rules that out.
    EXPECT_EQ(rowsAfter, rowsBefore) << "the imported part holds notes only";
    // An empty picture ends the test here, before it reaches the golden comparison.
    ASSERT_GT(shot.width(), 0);
    expectGolden(shot, LUMETRA_APP_TEST_DATA, "browser-event-types", 0);
}

}} // namespace
} // namespace lumetra::testing
