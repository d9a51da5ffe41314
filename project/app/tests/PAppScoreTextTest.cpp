// A score text on the real program: the browser opened from the Project menu, a MIDI part's
// row selected, "Text" chosen in the tool bar's insert list and added with its button; the
// new row, its voice set through its event controller as one step, the project saved and
// opened again with the text in its part.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/BrowserScenes.h"

#include "editors/eventframework/MEventController.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppScoreText = AppTest;

// The frame the part's row gives its events.
MContext* linkContextOf(GTreeEntry* entry)
{
    // Null is accepted and passed on: no entry, or an entry whose data object is not a browse
    // link, gives a null context.
    auto* link = entry ? dynamic_cast<PArrBrowseLink*>(entry->getDataObject()) : nullptr;
    return link ? link->getContext() : nullptr;
}

TEST_F(AppScoreText, ATextAddedInTheBrowserIsSavedWithItsVoice)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    dialogs::ScriptedAlerts alerts;
    // The alert backend is a local of this test, so it is taken out again further down, after the
    // application has been released and before the local goes away.
    dialogs::setAlertBackend(&alerts);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MRoot* root = nullptr;
    PArrExplorer* browser = nullptr;
    MMidiPartEvent* part = nullptr;
    MScoreEvent* text = nullptr;
    // The counters start at -1 so that a step that was left early cannot pass by accident: the
    // voice must be 1, and the two depths, both still -1, fail the check that one is the other
    // plus one.
    int32_t eventsBefore = -1;
    int32_t voiceShown = -1, stepsBefore = -1, stepsAfter = -1;
    std::string rowTitle, undoText;
    bool modifiedBeforeSave = false;
    raster::PixelMap shot;
    // Finds the number of undo steps by undoing until nothing is left and then redoing the same
    // number, so the document ends where it began. With three steps it undoes three, redoes three
    // and returns 3. The limit of 50 keeps the loop finite, and a deeper history is reported as
    // 50.
    auto undoDepth = [&] {
        GActionProcessor* processor = root->getActionProcessor();
        int32_t depth = 0;
        while (processor->getUndoAction() && depth < 50) {
            processor->undo();
            ++depth;
        }
        for (int32_t i = 0; i < depth; ++i)
            processor->redo();
        return depth;
    };
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document)
                      return false;
                  root = document->getRoot();
                  part = findMidiPart(document);
                  if (!part)
                      return false;
                  // Taken before the text is added; the check on the reopened project at the end
                  // is built on this number.
                  eventsBefore = part->getNode()->getEventCount();
                  return host.scriptMenuChoice({"Project", "Browser"});
              },
              [&] {
                  browser = PArrExplorer::findFor(root);
                  PArrExplorerController* unit = browserUnitOf(browser);
                  // The unit is tested first, so the browser is not asked whether it is shown when
                  // there is no browser unit yet.
                  if (!unit || !browser->isShown())
                      return false;
                  // The part's row in the tree, selected: the table lists its events.
                  GTreeViewer* viewer = unit->getTreeViewer();
                  GTree* tree = viewer->getTree();
                  // The rows have to be loaded before entryOfEvent can find the part among them.
                  unit->loadTrackEntries();
                  GTreeEntry* entry = entryOfEvent(tree, part);
                  if (!entry)
                      return false;
                  tree->setExpanded(entry->getParent(), true);
                  viewer->setCurrentEntry(entry, true);
                  browser->invalidateAll();
                  return true;
              },
              [&] {
                  // The insert list: pressed, its menu opens below it; the pointer goes down to
                  // its eighth item, "Text".
                  UControl* list = controlOf(browser, browserUnitOf(browser)->getValue("insert"));
                  // The press waits until the list exists and is enabled, since a disabled control
                  // would ignore it and the next step would wait for the choice in vain.
                  if (!list || !list->getValue()->isEnabled())
                      return false;
                  // Press, move and release form one gesture: the menu stays open just as long as
                  // the button is down, so the pointer must be on the item before the release.
                  host.press(listPressPoint(*list))
                      .moveTo(listMenuItem(*list, 7), 100)
                      .hold(50)
                      .release()
                      .hold(100);
                  return true;
              },
              [&] {
                  auto* kinds = static_cast<UStringListValue*>(browserUnitOf(browser)->getValue("insert"));
                  // The choice must have arrived before the button is clicked, because the button
                  // adds the kind that the list shows at that moment.
                  if (kinds->getValue() != 7)
                      return false;
                  UControl* add = controlOf(browser, browserUnitOf(browser)->getValue("add"));
                  if (!add)
                      return false;
                  host.click(centreOf(add)).hold(200);
                  return true;
              },
              [&] {
                  MDataNode* node = part->getNode();
                  for (int32_t e = 0; e < node->getEventCount(); ++e)
                      if (auto* score = dynamic_cast<MScoreEvent*>(node->getEvent(e)))
                          text = score;
                  if (!text)
                      return false;
                  PArrInformer* informer = browserUnitOf(browser)->getInformer();
                  GTreeEntry* row = entryOfEvent(browserUnitOf(browser)->getTreeViewer()->getTree(), text);
                  CmStr title;
                  // If the new text has no row or the row no title, rowTitle stays empty and the
                  // check after the run fails.
                  if (row && informer->getTitle(row->getDataObject(), title))
                      rowTitle = title.text() ? title.text() : "";
                  // The info line's controller of the event: voice 1 shown, 2 entered.
                  MEventController* controller = MEventController::createFor(text);
                  // Without a controller the step ends normally; the voice and the step counts
                  // keep their -1 and are reported after the run.
                  if (!controller)
                      return true;
                  controller->setEvent(text);
                  // The context comes from the part's row, not from the text's own, because the
                  // part is what places its events. Event and context are both set before a value
                  // is asked for.
                  controller->setContext(linkContextOf(entryOfEvent(browserUnitOf(browser)->getTreeViewer()->getTree(), part)));
                  UValue* voice = controller->findValue("voice");
                  voiceShown = voice ? voice->getValue() : -1;
                  // The depth is measured directly before and after the change, so the difference
                  // counts the steps of the voice change alone and not the one from adding the
                  // text.
                  stepsBefore = undoDepth();
                  if (voice)
                      voice->changeValue(2);
                  stepsAfter = undoDepth();
                  // undoDepth has redone what it undid, so the top of the history is the voice
                  // change again and its description can be read here.
                  GAction* action = root->getActionProcessor()->getUndoAction();
                  undoText = action ? action->getDescription().text() : "";
                  controller->release();
                  browser->invalidateAll();
                  host.hold(300);
                  return true;
              },
              [&] {
                  host.server().flush();
                  // The picture is taken before the save, after a flush that brings the new row
                  // and voice into the window.
                  shot = host.server().captureWindow(static_cast<ui::Window*>(browser->getWindowRef()));
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  // Read before Save is chosen, since saving clears it. The next step waits for
                  // exactly that clearing as the sign that the save is done.
                  modifiedBeforeSave = document && document->needsSave();
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  return document && !document->needsSave();
              }});
    ASSERT_NE(text, nullptr) << "the add button made no score text";
    EXPECT_EQ(rowTitle, "Text");
    EXPECT_EQ(voiceShown, 1);
    EXPECT_EQ(stepsAfter, stepsBefore + 1);
    EXPECT_EQ(undoText, "Move Score Event");
    EXPECT_TRUE(modifiedBeforeSave) << "the new text would be lost on closing";
    // The application lets go of the project before it is opened a second time below.
    application->release();
    dialogs::setAlertBackend(nullptr);
    // An alert that the test did not expect, for example during the save, turns into a failure
    // with its message instead of passing unnoticed.
    for (const auto& alert : alerts.unscripted())
        ADD_FAILURE() << "unexpected alert: " << alert.request.message;
    ASSERT_GT(shot.width(), 0);
    expectGolden(shot, LUMETRA_APP_TEST_DATA, "browser-score-text", 0);

    // A new process opens the saved project and finds the part one event longer.
    const std::string info = demoProjectInfo(folders.root() / "demo", project);
    // The leading comma and space keep the number from matching the tail of a larger one. With 12
    // events before, the search is for ", 13 events", which "113 events" does not contain.
    const std::string longer = ", " + std::to_string(eventsBefore + 1) + " events";
    EXPECT_NE(info.find(longer), std::string::npos) << "before " << eventsBefore << ": " << info;
}

}} // namespace
} // namespace lumetra::testing
