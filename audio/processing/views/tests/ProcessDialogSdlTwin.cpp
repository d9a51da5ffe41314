// The SDL2 twin of ProcessDialogSeenTest, PitchShiftSeenTest and ShapingSeenTest: the Gain
// dialog, expanded, the Time Stretch dialog, the Pitch Shift dialog with each of its pages,
// the convolution dialog with a generated impulse and the shaping processes' dialogs show in
// the host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The dialog that `show` brings up over the scene's clip, on both servers.
void expectTwins(const std::function<raster::PixelMap(PAudioClip*, const std::function<raster::PixelMap()>&)>& show,
                 const char* golden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    TempFolder folder;
    test::startFormats();
    dialogs::ScriptedProgress progress;
    dialogs::setProgressBackend(&progress);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        PAudioRunState::resetForTesting();
        PAudioProcessDialogModel::resetForTesting();
        return showWithProgramSchemes(server, [&] {
            test::Ref<PAudioClip> clip(sceneClip(folder.path()));
            return show(clip.get(), screen);
        });
    });
    dialogs::setProgressBackend(nullptr);
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), golden, 0);
}

TEST(ProcessDialogSdlTwin, TheGainDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    expectTwins(&showGainDialog, "gain-dialog-seen-sdl");
}

TEST(ProcessDialogSdlTwin, TheTimeStretchDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    expectTwins(&showTimeStretchDialog, "time-stretch-dialog-seen-sdl");
}

TEST(ProcessDialogSdlTwin, ThePitchShiftDialogsPagesShowOnTheHostAsTheHeadlessServerCapturesThem)
{
    for (int32_t page : {0, 1})
        expectTwins(
            [page](PAudioClip* clip, const std::function<raster::PixelMap()>& screen) {
                return showPitchShiftDialog(clip, page, screen);
            },
            page == 0 ? "pitch-shift-transpose-seen-sdl" : "pitch-shift-envelope-seen-sdl");
}

TEST(ProcessDialogSdlTwin, TheConvolutionDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    expectTwins(&showConvolutionDialog, "convolution-dialog-seen-sdl");
}

TEST(ProcessDialogSdlTwin, TheShapingDialogsShowOnTheHostAsTheHeadlessServerCapturesThem)
{
    for (const ShapingScene scene : {ShapingScene::echo, ShapingScene::phase, ShapingScene::stereo, ShapingScene::gate,
             ShapingScene::merge, ShapingScene::detection, ShapingScene::fadeIn})
        expectTwins(
            [scene](PAudioClip* clip, const std::function<raster::PixelMap()>& screen) {
                return showShapingDialog(clip, scene, screen);
            },
            (std::string(shapingSceneName(scene)) + "-seen-sdl").c_str());
}

}} // namespace
} // namespace lumetra::testing
