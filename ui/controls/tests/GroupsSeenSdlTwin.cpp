// The SDL2 twin of GroupsSeenTest: the group borders' window on the SDL2 backend shows, in
// the host window, the pixels the headless window server captures.
#include <gtest/gtest.h>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/GroupScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(GroupsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        return showDocWindowScene(server, screen, URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight),
                                  "groups", [](UWindow* window) { buildGroupScene(window); });
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "group-borders-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
