// The SDL2 twin of the info line's seen tests: the line with one event, with several, and
// the event fields alone show, in the host window, the pixels the headless server captures.
#include "editors/eventframework/tests/InfoLineScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

enum class Shown { kOne, kSeveral, kFieldsAlone };

void expectTwinsEqual(Shown what, const char* name)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return captureTwinWindow(server, screen, [what](UController& controller) {
            auto scene = std::make_unique<InfoLineScene>();
            if (what == Shown::kOne)
                scene->show({scene->field(0)});
            else if (what == Shown::kSeveral)
                scene->show({scene->field(0), scene->field(1), scene->field(2)});
            else
                scene->showFieldsAlone({scene->field(1)});
            settle(controller, 10);
            // The first update gave the first field the focus; the picture is of the fields at rest.
            scene->window()->setFocusView(nullptr);
            scene->window()->invalidateAll();
            settle(controller, 30);
            return scene;
        });
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
}

TEST(InfoLineSeenSdlTwin, OneEvent) { expectTwinsEqual(Shown::kOne, "info-line-one-sdl"); }
TEST(InfoLineSeenSdlTwin, SeveralEventsInLightYellow) { expectTwinsEqual(Shown::kSeveral, "info-line-several-sdl"); }
TEST(InfoLineSeenSdlTwin, TheFieldsAlone) { expectTwinsEqual(Shown::kFieldsAlone, "event-info-view-sdl"); }

}} // namespace
} // namespace lumetra::testing
