// The SDL2 twin of AudioPartEditorSeenTest: the same editor window on the SDL2 backend shows,
// in the host window, the pixels the headless window server captures.
#include "audio/editing/views/tests/AudioPartEditorScene.h"
#include "model/MModelServices.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "transport/TGTransport.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs one pass of the comparison on the given server: services reset, scene opened and captured,
// services reset again. The map is returned by value, so nothing of the scene is needed
// afterwards.
raster::PixelMap showEditor(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    // Done before the scene exists, so a song position left by earlier code cannot show in the
    // picture.
    TGTransport::resetForTesting();
    raster::PixelMap shown = captureTwinWindow(server, screen, [](UController& controller) {
        auto scene = std::make_unique<AudioPartEditorScene>();
        // The window has to be settled before it is captured, so this comes ahead of handing the
        // scene back.
        settle(controller, 30);
        return scene;
    });
    // Only after the capture has returned, since the open editor uses these services.
    MModelServices::resetForTesting();
    return shown;
}

TEST(AudioPartEditorSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showEditor(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "audio-part-editor-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
