// The logical editor on SDL2: opened as "Logical Editor..." opens it, over the demo project,
// it shows in the host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "midi/logical/ui/PLogicalEditDialog.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showLogicalEditor(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                                   const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    bool asked = false;
    TwinWait wait;
    const auto ready = [&] {
        if (shown ||
            (asked ? PLogicalEditDialog::findProgramEditor() != nullptr : application->getActiveDocument() != nullptr))
            return true;
        return wait.gaveUp(asked ? "the logical editor to open" : "the program's project to open");
    };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   // What the MIDI menu's "Logical Editor..." runs.
                   PLogicalEditDialog::openProgramEditor();
                   asked = true;
               },
               [&] {
                   if (PLogicalEditDialog* window = PLogicalEditDialog::findProgramEditor())
                       shown = cropped(screen(), onDesktop(*window));
               }});
    application->release();
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppLogicalEditorSdlTwin, TheLogicalEditorShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showLogicalEditor, "logical-editor-window");
}

}} // namespace
} // namespace lumetra::testing
