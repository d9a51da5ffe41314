// The surface remotes on SDL2 against the headless app tests' goldens. The maker's
// controller: its "#1" in "Jump" mode takes the transport to the left locator, and the
// transport panel opened by its command shows the position once its activity meters have
// fallen dark. The Mackie Control and the eight-fader surface: the surface's messages move
// the track mixer's values, and the mixer window opened after them shows them.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/core/PMidiEvent.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Wraps the command in a kActionPerform message and hands it straight to the target, so no menu or
// key is involved. Action and message live on the stack: they exist just for this call, and the
// target has them only until handleMessage returns.
void perform(CmObject* target, const char* category, const char* name)
{
    GAction action(category, name);
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", &action, 0);
    target->handleMessage(&message);
}

// What a surface sends, as the remote's input hands it on on the main thread.
void deliver(PMidiRemote& remote, std::initializer_list<std::vector<uint8_t>> messages)
{
    // Messages go out in list order, one event each, so a key's press has to stand before its
    // release.
    for (const std::vector<uint8_t>& bytes : messages) {
        // The event takes three bytes; a shorter message is filled up with zeros. An empty one is
        // not allowed, since bytes[0] is read without a check.
        auto* event = new PMidiEvent(bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0);
        remote.processMidiEvent(event);
        // Gives up the reference that came with new, once the remote has processed the event.
        event->release();
    }
}

// An empty invalid area means no repaint is pending, so the pixels on the screen are current. A
// null window counts as not drawn, which lets steps pass the result of a lookup directly.
bool drawn(UWindow* window) { return window && window->isShown() && window->getInvalidArea().isEmpty(); }

// One step a pass of the program's loop, each waiting until it is done; once the project
// window is drawn the first runs. The program quits after the last, or when a step waits
// too long.
class StepsRun : public CmObject {
public:
    // A step's run returns true when it is done and false to be called again on the next idle
    // pass. It may therefore run many times, and work that must happen once belongs on the path
    // that returns true.
    struct Step {
        // Kept as a bare pointer and read when the wait gives up, so the text must outlive the
        // run; the steps here use string literals.
        const char* waitingFor;
        std::function<bool()> run;
    };
    StepsRun(PApplication& application, std::vector<Step> steps) : application_(application), steps_(std::move(steps))
    {
    }
    bool handleMessage(FMessage* message) override
    {
        // Other messages are ignored, and so are idle messages that still arrive after the last
        // step, when at_ no longer indexes a step.
        if (!message || !message->isID(UController::kIdleMessage) || at_ >= steps_.size())
            return false;
        // The project window is looked at only while at_ is 0. Later steps open further windows
        // and wait on conditions of their own, so they are not held up by a repaint of the project
        // window.
        const bool ready =
            at_ > 0 || drawn(projectWindowOf(dynamic_cast<PArrangement*>(application_.getActiveDocument())));
        // One step at most is completed in a pass, which leaves the loop time to lay out and paint
        // before the next one looks. While the project window is not ready, the step is not
        // called, but the wait for it already counts.
        if (ready && steps_[at_].run()) {
            ++at_;
            // Each step gets the full waiting time again, however long the one before it took.
            wait_.restart();
        } else if (wait_.gaveUp(steps_[at_].waitingFor)) {
            // Giving up skips all the remaining steps. The test's variables then keep their
            // starting values, and the checks after the run show it.
            at_ = steps_.size();
        }
        // Reached in the same pass as the last step or the giving up, so both endings leave the
        // loop the same way; with an empty list handleMessage returns earlier and does not get
        // here.
        if (at_ >= steps_.size())
            application_.quitWithoutAsking();
        return false;
    }

private:
    PApplication& application_;
    std::vector<Step> steps_;
    // Index of the step now waiting; equal to steps_.size() once the run is over. It only grows.
    size_t at_ = 0;
    TwinWait wait_;
};

// A remote of the test's, without ports: the surface's messages reach it directly. It goes
// with the program's studio.
template <class Remote>
class OwnRemote {
public:
    // Nothing is created here: the remote is made inside a step, when the program is already
    // running.
    OwnRemote() = default;
    // Two copies would hold the same pointer and each would release it, so copying is ruled out.
    OwnRemote(const OwnRemote&) = delete;
    OwnRemote& operator=(const OwnRemote&) = delete;
    // Covers a scope left without end(); after an explicit end() the pointer is null and this does
    // nothing.
    ~OwnRemote() { end(); }
    // To be called once before end(): a second call would overwrite the pointer to the first
    // remote. The steps call it on the path that returns true, so a repeated pass does not make
    // another.
    Remote* make()
    {
        remote = new Remote;
        // Ports and banks are set up before the pointer is handed out, so the first message meets
        // a remote that is ready and in its starting bank.
        remote->activatePorts();
        remote->resetBanks();
        return remote;
    }
    // May be called repeatedly, because the pointer is cleared. The tests pass it as the ending of
    // runOnTheDemo, so the remote goes while the application still exists.
    void end()
    {
        if (remote) {
            // The ports are shut while this object still holds its reference; after release() the
            // remote may be gone.
            remote->deactivatePorts(false);
            remote->release();
            remote = nullptr;
        }
    }
    Remote* remote = nullptr;
};

// The program of the twin's run on the demo: the steps on its idle passes, then `ending`
// before the program goes.
void runOnTheDemo(const std::string& project, std::vector<StepsRun::Step> steps, const std::function<void()>& ending)
{
    // The calls pair up from the outside in: program state, application, loop, then ending,
    // application and state in reverse. Moving the ending behind the application's release would
    // leave the remote alive without its program.
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    runWithIdleReceiver(*application, new StepsRun(*application, std::move(steps)));
    ending();
    application->release();
    endProgramState();
    // The tests expect two runs in one process. Without the reset a position of 2.0 seconds left
    // by one run could meet the locator check of the next before any jump.
    TGTransport::resetForTesting();
}

// The mixer window, opened as its key opens it, once the slider of the value is laid out and
// the window drawn: its pixels on the screen.
StepsRun::Step mixerPicture(const SdlTwin::Screen& screen, UValue*& fader, raster::PixelMap& shown)
{
    // The captures are references because the step list is built before the run: fader is still
    // null then and is filled in by an earlier step. The caller's variables must outlive the run.
    return {"the track mixer to draw", [&screen, &fader, &shown] {
                // The front document window need not be the mixer yet. Finding a slider for the
                // fader's value in it is what tells the mixer from the project window.
                UWindow* window = UDesktop::getDesktop()->getFrontDocumentWindow();
                auto* slider = window && fader ? dynamic_cast<USlider*>(controlOf(window, fader)) : nullptr;
                // A width of 0 means the slider exists but has no layout yet; a picture taken now
                // would lack it.
                if (!slider || slider->getWidth() == 0 || !drawn(window))
                    return false;
                const auto* platformWindow = static_cast<const ui::Window*>(window->getWindowRef());
                const raster::Rect frame = platformWindow->structureRect();
                // The screen is fetched only here, after the window counts as drawn, and cut to
                // the window's frame in screen coordinates.
                shown = croppedPicture(screen(), frame.left, frame.top, frame.width(), frame.height());
                // Must come before the picture is returned, since the comparison with the golden
                // sees whatever is left in these menus.
                maskInputBusMenus(shown, window);
                return true;
            }};
}

StepsRun::Step openMixer(const char* waitingFor, std::function<bool()> ready)
{
    // The condition is copied into the step, as the parameter is gone when the step runs. What the
    // condition itself captures by reference still belongs to the test.
    return {waitingFor, [ready] {
                if (!ready())
                    return false;
                // Reached once, in the pass where the condition holds, because the step then
                // reports itself done. The mixer is thus first opened with the values already
                // moved.
                auto* action = new GAction("Devices", "Mixer");
                action->perform();
                action->release();
                return true;
            }};
}

TEST(PAppSurfaceRemotesSdlTwin, TheControllersJumpShowsOnTheHostsTransportPanelAsTheGolden)
{
    // Collects one entry per run of the callback, outside it, so that both runs can be checked at
    // the end.
    std::vector<double> positions;
    expectDemoTwinShowsGolden(
        [&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*, const std::string& project) {
            // Has to precede the application, which is created in runOnTheDemo and opens its
            // windows through the current server.
            ui::WindowServer::setInstance(&server);
            // Starts as a single pixel; a run that gives up returns it like this.
            raster::PixelMap shown(1, 1, 32);
            double position = -1.0;
            OwnRemote<PKestraneRemote> kestrane;
            runOnTheDemo(project,
                         {
                             {"the project window to draw",
                              [&] {
                                  TransportDevice* device = TransportDevice::getTransportDevice();
                                  if (!device)
                                      return false;
                                  // The two locators differ, so a jump to the wrong one is told
                                  // apart: left gives 2.0, right would give 4.0.
                                  device->setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 4.0));
                                  perform(kestrane.make(), PKestraneRemote::kCategory, "#1");
                                  return true;
                              }},
                             {"the transport at the left locator",
                              [&] {
                                  if (gTransport().getPositionSeconds() != 2.0) {
                                      // On a loaded machine the project's activation may set
                                      // the position after the first jump: the controller's
                                      // key is pressed again until the transport stands there.
                                      perform(kestrane.remote, PKestraneRemote::kCategory, "#1");
                                      return false;
                                  }
                                  // Stays at -1.0 unless the transport was seen at the locator, so
                                  // the final check separates a jump that failed from a panel that
                                  // failed to draw.
                                  position = gTransport().getPositionSeconds();
                                  perform(TransportDevice::getTransportDevice(), TransportDevice::kCommandCategory,
                                          "Panel");
                                  return true;
                              }},
                             {"the transport panel to draw with its meters dark",
                              [&] {
                                  TransportWindow* panel = findTransportWindow();
                                  // The order matters: drawn() turns away a null panel before the
                                  // meters are asked for.
                                  if (!drawn(panel) || !activityMetersDark(panel))
                                      return false;
                                  shown = panelPicture(panel, screen());
                                  return true;
                              }},
                         },
                         [&] { kestrane.end(); });
            positions.push_back(position);
            return shown;
        },
        "kestrane-remote-transport");
    EXPECT_EQ(positions, (std::vector<double>{2.0, 2.0}));
}

TEST(PAppSurfaceRemotesSdlTwin, TheMackiesFaderAndVpotShowOnTheHostsTrackMixerAsTheGolden)
{
    std::vector<bool> moved;
    expectDemoTwinShowsGolden(
        [&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*, const std::string& project) {
            ui::WindowServer::setInstance(&server);
            raster::PixelMap shown(1, 1, 32);
            OwnRemote<PMackieRemote> mackie;
            UValue* fader = nullptr;
            UValue* pan = nullptr;
            int32_t faderBefore = 0, panBefore = 0;
            bool both = false;
            runOnTheDemo(project,
                         {
                             {"the track mixer's channels",
                              [&] {
                                  // Two channels are needed because the fader is taken from
                                  // channel 0 and the pan from channel 1, which shows that the
                                  // surface's strips reach different tracks.
                                  PTrackMixerDevice* mixer = PTrackMixerDevice::get();
                                  if (!mixer || mixer->getChannelCount() < 2)
                                      return false;
                                  fader = mixer->getChannel(0)->queryParameterKind5(1025);
                                  pan = mixer->getChannel(1)->queryParameterKind5(1026);
                                  if (!fader || !pan)
                                      return false;
                                  // Both values are read before the messages go out, as the next
                                  // step recognises the movement by comparison. In the fader
                                  // message the high seven bits are 0x40 and the low ones 0, so 64
                                  // * 128 + 0 = 8192.
                                  faderBefore = fader->getValue();
                                  panBefore = pan->getValue();
                                  // As in the app test: fader 1 to 8192 of 16383, V-pot 2 63 steps up.
                                  deliver(*mackie.make(), {{0xE0, 0x00, 0x40}, {0xB0, 0x11, 0x3F}});
                                  return true;
                              }},
                             openMixer("the fader and the pan to move",
                                       [&] {
                                           // Both must have changed before the mixer opens; one
                                           // alone keeps the step waiting. The pointers are set
                                           // here, because this step follows the one that found
                                           // them.
                                           both = fader->getValue() != faderBefore && pan->getValue() != panBefore;
                                           return both;
                                       }),
                             mixerPicture(screen, fader, shown),
                         },
                         [&] { mackie.end(); });
            moved.push_back(both);
            return shown;
        },
        "mackie-remote-mixer");
    // One entry per run; a run in which either value stayed put adds false.
    EXPECT_EQ(moved, (std::vector<bool>{true, true}));
}

TEST(PAppSurfaceRemotesSdlTwin, TheEightFaderSurfacesFaderShowsOnTheHostsTrackMixerAsTheGolden)
{
    std::vector<int32_t> banks;
    expectDemoTwinShowsGolden(
        [&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*, const std::string& project) {
            ui::WindowServer::setInstance(&server);
            raster::PixelMap shown(1, 1, 32);
            OwnRemote<PUS428Remote> us428;
            UValue* fader = nullptr;
            int32_t faderBefore = 0, bank = -1;
            runOnTheDemo(project,
                         {
                             {"the audio track's channel",
                              [&] {
                                  ZOVMixerDevice* zov = ZOVMixerDevice::get();
                                  // Mixer, channel and value may each be missing at first; any
                                  // null leaves fader null and the step is tried again.
                                  PDeviceNode* channel = zov ? zov->getChannel(0) : nullptr;
                                  fader = channel ? channel->queryParameterKind5(1025) : nullptr;
                                  if (!fader)
                                      return false;
                                  faderBefore = fader->getValue();
                                  // As in the app test: fader 1 to 40 in the first bank, then "Bank Right".
                                  deliver(*us428.make(), {{0xBF, 64, 40}});
                                  return true;
                              }},
                             {"the fader to move",
                              [&] {
                                  // The fader must have moved before the bank key is sent, so the
                                  // movement is known to come from the first bank.
                                  if (fader->getValue() == faderBefore)
                                      return false;
                                  // Press and release of the same key, controller 17 with 127 and
                                  // then 0.
                                  deliver(*us428.remote, {{0xBF, 17, 127}, {0xBF, 17, 0}});
                                  return true;
                              }},
                             openMixer("the second bank",
                                       [&] {
                                           // Banks count from 0, so one step right of the first
                                           // gives 1. The variable starts at -1, which no reached
                                           // bank check leaves behind.
                                           bank = us428.remote->getBankValue()->getValue();
                                           return bank == 1;
                                       }),
                             mixerPicture(screen, fader, shown),
                         },
                         [&] { us428.end(); });
            banks.push_back(bank);
            return shown;
        },
        "us428-remote-mixer");
    EXPECT_EQ(banks, (std::vector<int32_t>{1, 1}));
}

}} // namespace
} // namespace lumetra::testing
