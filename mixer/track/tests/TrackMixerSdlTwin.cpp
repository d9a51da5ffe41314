// The SDL2 twin of TrackMixerSeenTest: the same track mixer window, built from the
// program's skin over two audio and two MIDI channels, shows on the SDL2 backend the
// pixels the headless window server captures, narrow and wide, and so does a MIDI
// channel's settings window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "mixer/track/tests/TrackMixerScene.h"
#include "persistence/files/FPath.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The window the twin captures: the track mixer's, or a channel's settings window.
struct Shown {
    Shown(int32_t style, int32_t settingsOf, bool filled) : scene(style)
    {
        if (filled)
            scene.fillSlots(settingsOf);
        if (settingsOf >= 0)
            scene.openSettings(settingsOf);
    }
    UWindow* window() const { return scene.settings ? scene.settings : scene.window(); }
    TrackMixerScene scene;
};

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen, int32_t style,
                           int32_t settingsOf, bool filled)
{
    ui::WindowServer::setInstance(&server);
    return captureTwinWindow(server, screen, [&](UController& controller) {
        EXPECT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
        auto shown = std::make_unique<Shown>(style, settingsOf, filled);
        drainMessages();
        shown->window()->invalidateAll();
        settle(controller, 30);
        return shown;
    });
}

TEST(TrackMixerSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    struct Case {
        int32_t style;
        int32_t settingsOf;
        const char* name;
        bool filled; // the MIDI channel's slots hold effects
    };
    for (const Case& c : {Case{0, -1, "track-mixer-narrow-sdl", false}, Case{1, -1, "track-mixer-wide-sdl", false},
                          Case{1, 2, "track-mixer-midi-settings-sdl", false},
                          Case{1, 2, "track-mixer-midi-settings-filled-sdl", true}}) {
        SdlTwin twin;
        LUMETRA_NEED_SDL_DISPLAY(twin);
        UserFolders folders;
        twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
            return showScene(server, screen, c.style, c.settingsOf, c.filled);
        });
        expectGolden(twin.hostCapture(), twin.headlessCapture(), c.name, 0);
    }
}

}} // namespace
} // namespace lumetra::testing
