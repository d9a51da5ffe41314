// A score text added in the program's browser on SDL2: the host window shows the browser as
// the headless server does, and as the headless app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/BrowserScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "framework/GAction.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "score/data/MScoreEvent.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A press at `from`, the pointer taken to `to`, and a release there, from the server's next
// tick: scripted headless, delivered at once on SDL2.
void twinChoose(ui::WindowServer& server, ui::HeadlessBackend* headless, raster::Point from, raster::Point to)
{
    // The times count from the server's own clock. The four inputs fall at now + 1, + 21, + 41 and
    // + 61, so they keep their order and the button is held down while the pointer travels to the
    // item.
    const uint32_t now = server.backend().clock().ticks();
    const std::pair<ui::HostInput::Kind, raster::Point> steps[] = {{ui::HostInput::Kind::mouseMove, from},
                                                                  {ui::HostInput::Kind::buttonDown, from},
                                                                  {ui::HostInput::Kind::mouseMove, to},
                                                                  {ui::HostInput::Kind::buttonUp, to}};
    uint32_t after = 1;
    for (const auto& [kind, where] : steps) {
        const ui::HostInput in = twinInput(kind, where, now + after);
        after += 20;
        if (headless)
            headless->script(in);
        else
            server.deliver(in);
    }
}

bool holdsScoreText(MMidiPartEvent* part)
{
    // A null part gives a null node, which the loop condition catches, so the answer is false and
    // not a crash. The ready check below can therefore ask before the part has gained anything.
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (dynamic_cast<MScoreEvent*>(node->getEvent(e)))
            return true;
    return false;
}

raster::PixelMap showAddedText(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                               const std::string& project)
{
    // The order of the setup counts: the server becomes the current one before the program state
    // starts, and the application is created last. The end of the function goes the opposite way,
    // releasing the application before the program state ends.
    ui::WindowServer::setInstance(&server);
    startProgramState();
    PArrInformer::registerDefaults();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MRoot* root = nullptr;
    PArrExplorer* browser = nullptr;
    MMidiPartEvent* part = nullptr;
    // Tells the ready check which input is still on its way. A stage sets it after sending its
    // input, and the check then holds back the following stage until the effect can be seen.
    enum { kNothing, kChoosing, kAdding } waitingFor = kNothing;
    TwinWait wait;
    std::optional<raster::PixelMap> shown;
    // A stage's input has played once the insert list shows "Text" and, after the add
    // button, once the part holds the text (a give-up keeps lost input from holding the run).
    runStages(*application,
              [&] {
                  // Items count from zero, so 7 is the eighth entry, the same number that is
                  // passed to listMenuItem below. The give-up is asked just when the value is not
                  // there yet.
                  if (waitingFor == kChoosing)
                      return browserUnitOf(browser)->getValue("insert")->getValue() == 7 ||
                             wait.gaveUp("the insert list to show \"Text\"");
                  if (waitingFor == kAdding)
                      return holdsScoreText(part) || wait.gaveUp("the add button to add the text to the part");
                  // Stages that sent no input have nothing to wait for.
                  return true;
              },
              {[&] {
                   auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                   // The stages return nothing, as the ASSERT macros require. A failed one leaves
                   // its own stage and not the whole function.
                   ASSERT_NE(document, nullptr);
                   root = document->getRoot();
                   part = findMidiPart(document);
                   ASSERT_NE(part, nullptr);
                   auto* action = new GAction("Project", "Open Browser");
                   action->perform();
                   // The action was created here, so this stage gives up its reference once it has
                   // been performed.
                   action->release();
               },
               [&] {
                   browser = PArrExplorer::findFor(root);
                   PArrExplorerController* unit = browserUnitOf(browser);
                   ASSERT_NE(unit, nullptr);
                   GTreeViewer* viewer = unit->getTreeViewer();
                   // The entries have to be loaded before the part's row is looked up, otherwise
                   // the search could come back empty.
                   unit->loadTrackEntries();
                   GTreeEntry* entry = entryOfEvent(viewer->getTree(), part);
                   ASSERT_NE(entry, nullptr);
                   // The parent is opened first, so that the row that becomes current is a visible
                   // one.
                   viewer->getTree()->setExpanded(entry->getParent(), true);
                   viewer->setCurrentEntry(entry, true);
                   browser->invalidateAll();
               },
               [&] {
                   UControl* list = controlOf(browser, browserUnitOf(browser)->getValue("insert"));
                   ASSERT_NE(list, nullptr);
                   twinChoose(server, script, listPressPoint(*list), listMenuItem(*list, 7));
                   // The wait starts anew with each piece of input, so time spent on the insert
                   // list is not charged to the add button.
                   wait.restart();
                   waitingFor = kChoosing;
               },
               [&] {
                   UControl* add = controlOf(browser, browserUnitOf(browser)->getValue("add"));
                   ASSERT_NE(add, nullptr);
                   twinClick(server, script, centreOf(add));
                   wait.restart();
                   waitingFor = kAdding;
               },
               [&] {
                   waitingFor = kNothing;
                   // The wait may have ended by giving up, so the text is checked for here;
                   // without this line a lost click would show up merely as a different picture.
                   EXPECT_TRUE(holdsScoreText(part));
                   browser->invalidateAll();
               },
               [&] {
                   // Drawing still outstanding has to reach the screen before it is read.
                   server.flush();
                   const ui::Rect frame = static_cast<ui::Window*>(browser->getWindowRef())->structureRect();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(frame.width(), frame.height(), 32);
                   // The screen picture covers the whole desktop; what is kept is the browser
                   // window with its frame, copied into a pixel map of exactly that size.
                   raster::copyBits(all, cut, frame, cut.bounds(), raster::CopyMode::SrcCopy);
                   shown = std::move(cut);
               }});
    application->release();
    endProgramState();
    // If the last stage did not get as far as the picture, a map of one pixel is returned, so the
    // caller still has something to compare and the size gives the failure away.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppScoreTextSdlTwin, TheAddedTextShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showAddedText, "browser-score-text");
}

}} // namespace
} // namespace lumetra::testing
