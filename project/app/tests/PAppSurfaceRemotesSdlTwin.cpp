// The maker's controller on SDL2: its "#1" in "Jump" mode takes the transport to the left
// locator, and the transport panel opened by its command shows the position in the host
// window as the headless app test's golden (the activity meters left out: this run has no
// surface traffic to light them).
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

void perform(CmObject* target, const char* category, const char* name)
{
    GAction action(category, name);
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", &action, 0);
    target->handleMessage(&message);
}

// One step a pass of the program's loop: the locators set and "#1" pressed once the project
// window is drawn, the panel opened once the transport stands at the left locator, and its
// pixels taken once it is drawn.
class JumpRun : public CmObject {
public:
    JumpRun(PApplication& application, const SdlTwin::Screen& screen, raster::PixelMap& shown, double& position)
        : shown(shown), position(position), application_(application), screen_(screen)
    {
    }
    ~JumpRun() override
    {
        if (remote_) {
            remote_->deactivatePorts(false);
            remote_->release();
        }
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage) || done_)
            return false;
        if (step() || wait_.gaveUp(at_ == 0 ? "the project window to draw" : "the transport panel to draw")) {
            done_ = true;
            application_.quitWithoutAsking();
        }
        return false;
    }
    raster::PixelMap& shown;
    double& position;

private:
    static bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }
    bool step()
    {
        TransportDevice* device = TransportDevice::getTransportDevice();
        switch (at_) {
        case 0:
            if (!device || !drawn(projectWindowOf(dynamic_cast<PArrangement*>(application_.getActiveDocument()))))
                return false;
            device->setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 4.0));
            remote_ = new PKestraneRemote;
            remote_->activatePorts();
            remote_->resetBanks();
            perform(remote_, PKestraneRemote::kCategory, "#1");
            break;
        case 1:
            if (gTransport().getPositionSeconds() != 2.0)
                return false;
            position = gTransport().getPositionSeconds();
            perform(device, TransportDevice::kCommandCategory, "Panel");
            break;
        default: {
            TransportWindow* panel = findTransportWindow();
            if (!drawn(panel))
                return false;
            shown = panelPictureWithoutMeters(panel, screen_());
            return true;
        }
        }
        ++at_;
        wait_.restart();
        return false;
    }

    PApplication& application_;
    const SdlTwin::Screen& screen_;
    PKestraneRemote* remote_ = nullptr;
    int at_ = 0;
    TwinWait wait_;
    bool done_ = false;
};

TEST(PAppSurfaceRemotesSdlTwin, TheControllersJumpShowsOnTheHostsTransportPanelAsTheGolden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    std::vector<double> positions;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        ui::WindowServer::setInstance(&server);
        startProgramState();
        raster::PixelMap shown(1, 1, 32);
        auto* application = new PApplication();
        application->setStartupProjects({project});
        // The start-up hooks run in a process's first program only: a later one's studio gets
        // its transport device and its deck as the hooks give them.
        if (FInitializer::getHookCount() == 0) {
            if (!TransportDevice::getTransportDevice())
                startTransportDevice();
            startOwnDeck();
        }
        double position = -1.0;
        runWithIdleReceiver(*application, new JumpRun(*application, screen, shown, position));
        positions.push_back(position);
        application->release();
        endProgramState();
        TGTransport::resetForTesting();
        return shown;
    });
    EXPECT_EQ(positions, (std::vector<double>{2.0, 2.0}));
    ASSERT_GT(twin.headlessCapture().width(), 1);
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, "kestrane-remote-transport");
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "kestrane-remote-transport");
}

}} // namespace
} // namespace lumetra::testing
