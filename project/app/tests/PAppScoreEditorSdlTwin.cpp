// The score window on SDL2: with it chosen as the default MIDI editor, a double-click on the
// demo's MIDI part opens it, and the host window shows the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "editors/midi/MMidiEditorContructor.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "score/editor/ScoreEditor.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showScoreOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                        ui::HeadlessBackend* script, const std::string& project)
{
    auto opened = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        return windows.empty() || !windows.front().window->getInvalidArea().isEmpty() ? nullptr
                                                                                        : windows.front().window;
    };
    // Once the program has filed its editors, the score editor becomes the default.
    auto target = [](PApplication& application) -> std::optional<raster::Point> {
        MMidiEditorContructor* midi = MMidiEditorContructor::get();
        MEditorConstructor* scores = midi ? midi->findByName(MScoreEditorConstructor::kEditorName) : nullptr;
        if (!scores)
            return std::nullopt;
        const CmContainer& members = midi->getMembers();
        for (int32_t i = 0; i < members.getCount(); ++i)
            if (members.at(i) == scores)
                midi->setDefaultIndex(i);
        return importedPartCentre(application);
    };
    return showWindowOnDoubleClick(server, screen, script, project, target, opened);
}

TEST(PAppScoreEditorSdlTwin, TheScoreWindowADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showScoreOnDoubleClick, "score-editor-demo-part");
}

}} // namespace
} // namespace lumetra::testing
