// The quantize panel on SDL2: opened as "Quantize Setup..." opens it, over the demo project,
// it shows in the host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"
#include "midi/setup/PMidiSetup.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showQuantizePanel(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                                   const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    bool asked = false;
    // Each stage waits for the program's project, then for the panel; under load either may
    // take a while (or never come: then the stage gives up).
    TwinWait wait;
    const auto ready = [&] {
        if (shown || (asked ? PMidiQuantizePanel::findOpen() != nullptr : application->getActiveDocument() != nullptr))
            return true;
        return wait.gaveUp(asked ? "the quantize panel to open" : "the program's project to open");
    };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   // What the MIDI menu's "Quantize Setup..." runs.
                   PMidiSetup::openQuantizePanel(nullptr);
                   asked = true;
               },
               [&] {
                   if (PMidiQuantizePanel* panel = PMidiQuantizePanel::findOpen())
                       shown = cropped(screen(), onDesktop(*panel));
               }});
    application->release();
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppQuantizePanelSdlTwin, TheQuantizeSetupPanelShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showQuantizePanel, "quantize-setup-panel");
}

}} // namespace
} // namespace lumetra::testing
