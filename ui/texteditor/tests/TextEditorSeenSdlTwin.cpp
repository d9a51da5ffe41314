// The SDL2 twin of TextEditorSeenTest: the notepad window with its selection shows in the
// host window as the headless window server captures it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/raster/Fonts.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/texteditor/tests/TextEditorScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace {

TEST(TextEditorSeenSdlTwin, TheNotepadShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        raster::PixelMap shown(1, 1, 32);
        {
            auto controller = std::make_unique<UController>();
            shown = runEditorScene(server, screen);
        }
        UScheme::resetSchemes();
        return shown;
    });
    ASSERT_EQ(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "text-editor-seen-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
