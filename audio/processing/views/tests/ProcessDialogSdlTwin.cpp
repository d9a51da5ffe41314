// The SDL2 twin of ProcessDialogSeenTest: the Gain dialog, expanded, shows in the host
// window the pixels the headless window server captures.
#include <gtest/gtest.h>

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
namespace {

TEST(ProcessDialogSdlTwin, TheGainDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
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
            return showGainDialog(clip.get(), screen);
        });
    });
    dialogs::setProgressBackend(nullptr);
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "gain-dialog-seen-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
