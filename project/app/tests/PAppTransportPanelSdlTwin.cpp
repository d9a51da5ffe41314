// The transport panel of the running program on SDL2: the demo project opened, the panel
// opened by its command, Play clicked, fifty of the transport's steps (one second) of the
// virtual audio device's frames played and Stop clicked; the host window shows the panel
// as the headless window server captures the same run, and as the headless app test's
// golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The run's steps, one a pass of the program's loop; the audio device runs one of the
// transport's steps of frames on every pass once Play was clicked (the engine on it moving
// the transport), so that both backends play alike. A click goes to the headless backend's
// script on the first run and to the host's server on SDL2's; between a click and its
// arrival the device waits, so that both runs start and stop at the same step however many
// passes the click takes to arrive.
class PanelRun : public CmObject {
public:
    PanelRun(PApplication& application, VirtualDeviceDriver& audio, ui::WindowServer& server,
             ui::HeadlessBackend* script, const SdlTwin::Screen& screen, raster::PixelMap& shown,
             double& stoppedAt, bool& engineRan)
        : shown(shown), stoppedAt(stoppedAt), engineRan(engineRan), application_(application), audio_(audio),
          server_(server), script_(script), screen_(screen)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage) || done_)
            return false;
        // A click fed on a pass has arrived by the next one's idle call once the headless
        // script holds no more of it (SDL2's server queued all of it at once).
        if (clickInFlight_ && (!script_ || script_->pendingInput() == 0))
            clickInFlight_ = false;
        if (playing_ && !clickInFlight_)
            engineRan = audio_.step() && engineRan;
        if (step() || wait_.gaveUp(waitingFor())) {
            done_ = true;
            application_.quitWithoutAsking();
        }
        return false;
    }
    raster::PixelMap& shown;
    double& stoppedAt;
    bool& engineRan;

private:
    static TransportDevice* device() { return TransportDevice::getTransportDevice(); }
    static bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }
    // A click on the panel's button of that value.
    bool click(const char* valueName)
    {
        UView* button = panelControl(findTransportWindow(), valueName);
        EXPECT_NE(button, nullptr) << valueName;
        if (!button)
            return false;
        const UPoint at = centreOnDesktop(button);
        twinClick(server_, script_, raster::pt(at.x, at.y));
        return true;
    }
    // What the step the run is at waits for (only these steps wait).
    const char* waitingFor() const
    {
        switch (at_) {
        case 0: return "the project window to draw";
        case 1: return "the transport panel to draw";
        case 2: return "the transport to run after the click on start";
        default: return "the transport to stop and the panel to draw after the click on stop";
        }
    }
    // True when the run is over.
    bool step()
    {
        switch (at_) {
        case 0: {
            if (!drawn(projectWindowOf(dynamic_cast<PArrangement*>(application_.getActiveDocument()))))
                return false;
            // "Transport" / "Panel", as F2 and the menu item give it.
            GAction action(TransportDevice::kCommandCategory, "Panel");
            FMessage perform{uint32_t(kActionPerform)};
            perform.setObject("Action", &action, 0);
            device()->handleMessage(&perform);
            break;
        }
        case 1:
            if (!drawn(findTransportWindow()))
                return false;
            if (!click("start"))
                return true;
            playing_ = clickInFlight_ = true;
            break;
        case 2:
            // From the transport's first step: the start's lead comes before it.
            if (!device()->isRunning() || gTransport().getPlayState() != TGTransport::kRunning)
                return false;
            break;
        default:
            if (at_ < 53)
                break;
            if (at_ == 53) {
                if (!click("stop"))
                    return true;
                clickInFlight_ = true;
                break;
            }
            if (device()->isRunning() || !drawn(findTransportWindow()))
                return false;
            playing_ = false;
            stoppedAt = gTransport().getPositionSeconds();
            shown = panelPicture(findTransportWindow(), screen_());
            return true;
        }
        ++at_;
        wait_.restart();
        return false;
    }

    PApplication& application_;
    VirtualDeviceDriver& audio_;
    ui::WindowServer& server_;
    ui::HeadlessBackend* script_;
    const SdlTwin::Screen& screen_;
    int at_ = 0;
    TwinWait wait_;
    bool playing_ = false;
    bool clickInFlight_ = false;
    bool done_ = false;
};

TEST(PAppTransportPanelSdlTwin, ThePlayedPanelShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    std::vector<double> stops;
    std::vector<bool> engines;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        ui::WindowServer::setInstance(&server);
        startProgramState();
        raster::PixelMap shown(1, 1, 32);
        {
            VirtualDeviceDriver audio;
            auto* application = new PApplication();
            application->setStartupProjects({project});
            double stoppedAt = -1.0;
            bool engineRan = true;
            runWithIdleReceiver(*application,
                                new PanelRun(*application, audio, server, script, screen, shown, stoppedAt, engineRan));
            stops.push_back(stoppedAt);
            engines.push_back(engineRan);
            application->release();
        }
        endProgramState();
        TGTransport::resetForTesting();
        return shown;
    });
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(engines, (std::vector<bool>{true, true})) << "a run's audio device ran no engine";
    EXPECT_GE(stops[0], 1.0 - 1e-9);
    EXPECT_DOUBLE_EQ(stops[0], stops[1]);
    ASSERT_GT(twin.headlessCapture().width(), 1);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "transport-panel-played-sdl", 0);
    // And as the headless app test's golden of the same run.
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "transport-panel-played");
}

}} // namespace
} // namespace lumetra::testing
