// The SDL2 twin of MixerWindowSeenTest: the same mixer window, built from the program's
// skin over a stereo and a mono audio channel and a group channel, shows on the SDL2
// backend the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/PMixerWindow.h"
#include "persistence/files/FPath.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Everything : public PMixerChannelFilter {
public:
    bool accepts(PMixerChannel*) override { return true; }
};

PMixerDevice* gDevice = nullptr;

struct MixerScene {
    MixerScene()
    {
        ChannelGainTable::resetForTesting();
        device = gDevice = new PMixerDevice("Mixer");
        for (ZOVChannel* c : {new ZOVChannel("Stereo", device, 0, true), new ZOVChannel("Mono", device, 2, false),
                              new ZOVChannel("Group", device, 96, true)})
            device->insertChannelSorted(c);
        shown = new ::lumetra::PMixerWindow(URect(20, 40, 420, 400), UWindow::kStyleCloseBox, device);
        shown->setFilter(&all);
        shown->show();
        shown->update(device, 1);
        shown->invalidateAll();
    }
    ~MixerScene() { shown->close(); }
    UWindow* window() const { return shown; }

    LogEngine engine;
    Everything all;
    PMixerDevice* device = nullptr; // released by the test once the twin's windows are gone
    ::lumetra::PMixerWindow* shown = nullptr;
};

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    return captureTwinWindow(server, screen, [](UController& controller) {
        EXPECT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
        auto scene = std::make_unique<MixerScene>();
        settle(controller, 30);
        return scene;
    });
}

TEST(MixerWindowSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "mixer-window-sdl", 0);
    if (gDevice)
        gDevice->release();
}

}} // namespace
} // namespace lumetra::testing
