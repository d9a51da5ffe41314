// The SDL2 twin of MidiRowSeenTest: the two MIDI rows, lines and drum diamonds with their
// controller bars, on the SDL2 backend show, in the host window, the pixels the headless
// server captures.
#include "editors/midi/tests/MidiRowScene.h"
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

TEST(MidiRowSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return captureTwinWindow(server, screen, [](UController& controller) {
            auto scene = std::make_unique<MidiRowScene>();
            settle(controller, 10);
            scene->window()->invalidateAll();
            settle(controller, 30);
            return scene;
        });
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "midi-rows-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
