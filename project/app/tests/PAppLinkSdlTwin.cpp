// The link's setup page on SDL2 after its self test: the device setup opened, "ZOV Skarn"
// chosen in its list, "Active" and "Self Test" clicked, the virtual audio device's link
// output cabled to its input; the page shows in the host window the pixels of the headless
// program test's golden. The link runs on a clock the scene moves, so the counts and lamps
// are the same on both backends.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/LinkScenes.h"
#include "project/app/tests/MidiDeviceScenes.h"

#include "devices/core/PStudio.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "ui/controls/UStringList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Feed = std::function<void(const ui::HostInput&)>;

// Opens the device setup as Devices > "Device Setup..." does, from the program's message
// delivery: a stage runs inside an idle pass, where the dialog's own loop would get none.
class SetupOpener : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->is("open device setup"))
            return false;
        PStudio::getStudio()->openSetupDialog();
        return true;
    }
};

void feedClick(const Feed& feed, raster::Point at, uint32_t when)
{
    feed(twinInput(ui::HostInput::Kind::mouseMove, at, when));
    feed(twinInput(ui::HostInput::Kind::buttonDown, at, when + 1));
    feed(twinInput(ui::HostInput::Kind::buttonUp, at, when + 2));
}

raster::PixelMap showTheSelfTest(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                 ui::HeadlessBackend* script, const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    LinkClock clock;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    const auto feed = twinFeed(server, script);
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const uint32_t device = va.devices().front();
    std::optional<raster::PixelMap> picture;
    PStudioSetupDialog* setup = nullptr;
    int32_t linkRow = -1;
    // The page as the dialog shows it now: choosing a row in the list may make it anew.
    auto page = [&] { return setup ? dynamic_cast<ZovSkarnSetupView*>(setup->getPage()) : nullptr; };
    TwinWait wait;
    int stage = 0;
    int quiet = 0;
    auto* opener = new SetupOpener();
    // Clicks far enough apart not to make a double-click.
    uint32_t lastClick = 0;
    auto ticks = [&] {
        lastClick = std::max(server.backend().clock().ticks() + 18, lastClick + 120);
        return lastClick;
    };
    auto settled = [](UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); };
    // The hint of the process's first self test: a note over the dialog, answered.
    auto hint = [&]() -> UWindow* {
        UWindow* top = UDesktop::getDesktop()->getModalDialog();
        return top && top != setup ? top : nullptr;
    };
    auto ready = [&] {
        // The page's idle receiver keeps the dialog's loop from waiting, and the headless
        // clock moves only in a wait: each pass here takes a tick while a click is due.
        if (script && script->pendingInput() > 0)
            script->virtualClock().advance(1);
        bool now = false;
        const char* what = "";
        switch (stage) {
        case 1:
            setup = PStudioSetupDialog::getOpenDialog();
            now = settled(setup) && setup->getDeviceList(), what = "the device setup";
            break;
        case 2:
            // The click on the row has played and the passes after it ran.
            now = setup->getDeviceList()->getSelection() == linkRow && page() && settled(setup) &&
                      (!script || script->pendingInput() == 0) && ++quiet > 2,
            what = "the link's page";
            break;
        case 3: now = page()->getDevice()->isLinkActive() && settled(setup), what = "the link active"; break;
        case 4:
            if (UWindow* note = hint()) {
                if (settled(note))
                    note->close();
                break;
            }
            now = selfTestSettled(*page(), device, clock) && settled(setup) && ++quiet > 2, what = "the self test";
            break;
        default: now = true; break;
        }
        return now || wait.gaveUp(what);
    };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   stage = 1;
                   FMessenger::getMessenger()->post(opener, new FMessage("open device setup"));
               },
               [&] {
                   wait.restart();
                   UStringList* list = setup->getDeviceList();
                   linkRow = rowOf(*list, ZovSkarn::kDeviceName);
                   ASSERT_GE(linkRow, 0) << "the device setup lists no \"ZOV Skarn\"";
                   feedClick(feed, centreOfRow(*list, linkRow), ticks());
                   stage = 2;
               },
               [&] {
                   wait.restart();
                   // The link's output feeds its input, as a cable would.
                   va.setLoopback(device, uint32_t(page()->getDevice()->getOutputPort()), device,
                                  uint32_t(page()->getDevice()->getInputPort()));
                   // A later program starts with the link as the earlier one's settings left it:
                   // on, it is switched off first, so that it starts over the cable.
                   const raster::Point active = boxOf(*page()->getControl(ZovSkarnSetupView::kActiveTag));
                   if (page()->getDevice()->isLinkActive())
                       feedClick(feed, active, ticks());
                   feedClick(feed, active, ticks());
                   quiet = 0;
                   stage = 3;
               },
               [&] {
                   wait.restart();
                   feedClick(feed, boxOf(*page()->getControl(ZovSkarnSetupView::kSelfTestTag)), ticks());
                   stage = 4;
               },
               [&] {
                   server.flush();
                   picture = linkPageShot(screen(), *page());
                   setup->close();
                   stage = 5;
               },
               [&] {}});
    va.setLoopback(device, 0, 0, 0);
    FMessenger::getMessenger()->cancelPosted(opener, nullptr);
    opener->release();
    application->release();
    endProgramState();
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

TEST(PAppLinkSdlTwin, TheSelfTestPageShowsInTheHostWindowAsTheGolden)
{
    ZovSkarnSetupView::resetHintsForTesting();
    expectDemoTwinShowsGolden(&showTheSelfTest, kLinkSelfTestPageGolden);
}

}} // namespace
} // namespace lumetra::testing
