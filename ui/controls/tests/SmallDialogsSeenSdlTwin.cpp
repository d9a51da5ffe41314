// The SDL2 twins of SmallDialogsSeenTest's alert (the caution alert with three buttons and
// the check box) and layout name dialog, and of OrganizerSeenTest's layout organizer: each
// shows in the host window the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/OrganizerScene.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Sets up what a scene needs on the given server, runs it and takes it down again, so each backend
// starts from fresh schemes and a fresh controller.
raster::PixelMap showScene(ui::WindowServer& server, const SdlTwin::Screen& screen,
                           raster::PixelMap (*scene)(ui::WindowServer&, const std::function<raster::PixelMap()>&))
{
    // Comes first, so that the schemes and the controller are made with this server as the current
    // one.
    ui::WindowServer::setInstance(&server);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    raster::PixelMap shown(1, 1, 32);
    {
        // The inner block ends the controller's life before the schemes are reset, so its windows
        // never outlast the schemes they draw with.
        auto controller = std::make_unique<UController>();
        shown = scene(server, screen);
    }
    UScheme::resetSchemes();
    return shown;
}

TEST(SmallDialogsSeenSdlTwin, TheAlertShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, &runAlertScene);
    });
    // A failed capture is 1 x 1 on both sides, and two such pictures would compare equal; the
    // width rules that out.
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "alert-seen-sdl", 0);
}

TEST(SmallDialogsSeenSdlTwin, TheLayoutNameDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, &runLayoutNameScene);
    });
    // The dialog's fixed width, which again keeps two failed captures from passing as equal.
    ASSERT_EQ(twin.headlessCapture().width(), 350);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "layout-name-seen-sdl", 0);
}

TEST(SmallDialogsSeenSdlTwin, TheLayoutOrganizerShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // Added and, with the manager, destroyed within one call, so a further run starts with the
        // same layouts and not with doubled ones.
        addOrganizerLayouts();
        raster::PixelMap shown = showScene(server, screen, &runOrganizerScene);
        // Only after showScene has returned, when the controller and the organizer's dialog are
        // gone.
        UWindowManager::destroyInstance();
        return shown;
    });
    // The organizer's height guards against empty captures as the widths do above.
    ASSERT_EQ(twin.headlessCapture().height(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "organizer-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
