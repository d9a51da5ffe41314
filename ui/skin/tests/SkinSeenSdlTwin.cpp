// The SDL2 twin of SkinSeenTest: the same skin scene on the SDL2 backend shows, in the host
// window, the pixels the headless window server captures.
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/skin/tests/SkinScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace {

const URect kFrame(40, 60, 40 + kSkinSceneWidth, 60 + kSkinSceneHeight);

// Shows the scene's window on the server and answers its content cut from the whole screen
// that `screen` answers, while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                           UIDescription* description)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "skin");
        controller->addDocumentWindow(window);
        window->show();
        buildSkinScene(window, description);
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.flush();
        const raster::Rect content = window->server()->contentRect();
        const raster::PixelMap all = screen();
        shown = raster::PixelMap(kSkinSceneWidth, kSkinSceneHeight, 32);
        raster::copyBits(all, shown,
                         raster::rect(content.left, content.top, content.left + kSkinSceneWidth,
                                      content.top + kSkinSceneHeight),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(SkinSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    SkinFolder skin;
    FFileSystem* folder = skin.openFolder();
    UIDescription* description = SkinFolder::load(folder);
    ASSERT_NE(description, nullptr);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, description);
    });
    description->release();
    folder->release();
    expectGolden(twin.headlessCapture(), expectedSkinScene(), "skin-headless", 0);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skin-sdl", 0);
}

} // namespace
} // namespace lumetra::testing
