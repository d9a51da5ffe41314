// The SDL2 twin of OperatorGraphSeenTest: the same graph window on the SDL2 backend shows, in
// the host window, the pixels the headless window server captures.
#include "devices/audio/tests/AudioFakes.h"
#include "foundation/threads/FThreadPool.h"
#include "mixer/ui/tests/OperatorGraphScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    // The server is made current before the scene and its window are built, so both are created
    // against the one passed in.
    ui::WindowServer::setInstance(&server);
    // A local of this function, so it outlives the callback that captures it by reference.
    OperatorGraphScene scene;
    return showDocWindowScene(server, screen, kOperatorGraphWindowFrame, "graph",
                              [&scene](UWindow* window) { scene.show(window); });
}

TEST(OperatorGraphSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    FThreadPool::setProcessorCount(1);
    FakeEngine engine;
    // Each call of this callback goes through showScene(), which builds a new graph, so no
    // operators or wires carry over from one server to another.
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "operator-graph-sdl", 0);
    // The processor count is set through a static call, so the 1 chosen above is replaced before
    // another test runs.
    FThreadPool::setProcessorCount(0);
}

}} // namespace
} // namespace lumetra::testing
