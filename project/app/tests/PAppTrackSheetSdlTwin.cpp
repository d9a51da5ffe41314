// The track sheet window on SDL2: Project > "Track Sheet..." on the demo shows the sheet in
// the host window as the headless server does, and as the headless app test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "framework/GAction.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/window/PTrackSheet.h"
#include "project/window/PTrackSheetView.h"
#include "project/window/PTrackSheetWindow.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The moment the headless test's page headers date.
std::time_t fixedClock() { return std::time_t(1767225600); }

PTrackSheetWindow* frontSheet()
{
    UDesktop* desktop = UController::getController()->getDesktop();
    return dynamic_cast<PTrackSheetWindow*>(desktop->getFrontDocumentWindow());
}

raster::PixelMap showTheSheet(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                              const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    PTrackSheetView::setClock(&fixedClock);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PTrackSheetWindow* window = nullptr;
    TwinWait wait;
    std::optional<raster::PixelMap> shown;
    runStages(*application,
              [&] {
                  // The sheet is built when its window first comes to the front.
                  if (!window)
                      return true;
                  const uint16_t flags = window->getSheetView()->getSheet()->getFlags();
                  return (flags & (PTrackSheet::kDirty | PTrackSheet::kBuilding)) == 0 ||
                         wait.gaveUp("the sheet to be built");
              },
              {[&] {
                   auto* action = new GAction("Project", "Open Track Sheet");
                   action->perform();
                   action->release();
                   window = frontSheet();
                   ASSERT_NE(window, nullptr);
                   wait.restart();
               },
               [&] {
                   // As the headless test sizes it, so that the page's top shows.
                   window->setFrame(URect(20, 40, 20 + 900, 40 + 640));
                   window->invalidateAll();
               },
               [&] {
                   server.flush();
                   UPoint corner(0, 0);
                   window->frameToGlobal(corner);
                   const raster::PixelMap all = screen();
                   const int32_t w = window->getFrame().getWidth(), h = window->getFrame().getHeight();
                   raster::PixelMap cut(w, h, 32);
                   raster::copyBits(all, cut, raster::rect(corner.x, corner.y, corner.x + w, corner.y + h),
                                    cut.bounds(), raster::CopyMode::SrcCopy);
                   shown = std::move(cut);
               }});
    application->release();
    PTrackSheetView::setClock(nullptr);
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppTrackSheetSdlTwin, TheSheetShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheSheet, "track-sheet-window");
}

}} // namespace
} // namespace lumetra::testing
