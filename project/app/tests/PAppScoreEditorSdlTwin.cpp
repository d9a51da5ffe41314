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
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreTextSettings.h"
#include "score/editor/UScoreView.h"
#include "score/ui/ScorePanels.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Once the program has filed its editors, the score editor becomes the default; then the
// demo's MIDI part is where to double-click.
std::optional<raster::Point> partWithScoresAsDefault(PApplication& application)
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    MEditorConstructor* scores = midi ? midi->findByName(MScoreEditorConstructor::kEditorName) : nullptr;
    if (!scores)
        return std::nullopt;
    const CmContainer& members = midi->getMembers();
    for (int32_t i = 0; i < members.getCount(); ++i)
        if (members.at(i) == scores)
            midi->setDefaultIndex(i);
    return importedPartCentre(application);
}

raster::PixelMap showScoreOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                        ui::HeadlessBackend* script, const std::string& project)
{
    auto opened = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        return windows.empty() || !windows.front().window->getInvalidArea().isEmpty() ? nullptr
                                                                                        : windows.front().window;
    };
    return showWindowOnDoubleClick(server, screen, script, project, &partWithScoresAsDefault, opened);
}

TEST(PAppScoreEditorSdlTwin, TheScoreWindowADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showScoreOnDoubleClick, "score-editor-demo-part");
}

// The text settings panel over the score window a double-click opened, as the score's default
// text font shows it.
raster::PixelMap showTextSettingsPanel(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                       ui::HeadlessBackend* script, const std::string& project)
{
    auto panel = []() -> UWindow* {
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (windows.empty() || !windows.front().window->getInvalidArea().isEmpty())
            return nullptr;
        ScoreFrame* frame = windows.front().unit->getScoreView()->getScoreFrame();
        if (!frame)
            return nullptr;
        ScorePanel* open = findOpenScorePanel(ScTextSettingsController::kPanelNumber);
        if (!open)
            open = openTextSettingsPanel(*frame);
        return open && open->getInvalidArea().isEmpty() ? open : nullptr;
    };
    return showWindowOnDoubleClick(server, screen, script, project, &partWithScoresAsDefault, panel);
}

TEST(PAppScorePanelSdlTwin, TheTextSettingsPanelShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTextSettingsPanel, "score-text-settings-panel-demo");
}

}} // namespace
} // namespace lumetra::testing
