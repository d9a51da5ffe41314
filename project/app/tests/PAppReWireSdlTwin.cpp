// A device of another application's channel window on SDL2: opened as the Devices menu opens
// it, row 1's switch clicked and a name typed into its edit, the window shows in the host
// window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "devices/core/PPanelMaker.h"
#include "devices/core/PStudio.h"
#include "platform/interapp/InterAppLibrary.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/rewire/SvRewireWindow.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Feed = std::function<void(const ui::HostInput&)>;

// The three events take the ticks when to when + 2, the move first so that the pointer is at the
// spot before the button goes down. Whatever is fed next has to be stamped later than when + 2.
void feedClick(const Feed& feed, raster::Point at, uint32_t when)
{
    feed(twinInput(ui::HostInput::Kind::mouseMove, at, when));
    feed(twinInput(ui::HostInput::Kind::buttonDown, at, when + 1));
    feed(twinInput(ui::HostInput::Kind::buttonUp, at, when + 2));
}

// Types text as key downs and ups, each stamped one tick after the last: a plain character takes
// two ticks, one that needs Shift four. The pointer position stays the same for all of them. A
// character without a key code fails the test and leaves the rest untyped, but the caller carries
// on.
void feedText(const Feed& feed, raster::Point at, uint32_t when, std::string_view text)
{
    auto key = [&](ui::HostInput::Kind kind, uint8_t code, uint8_t character) {
        ui::HostInput in = twinInput(kind, at, when++);
        in.keyCode = code;
        in.character = character;
        feed(in);
    };
    for (const char c : text) {
        uint8_t code = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter(uint8_t(c), code, shift)) << c;
        // Shift goes down before the key and up after it, with character 0, so that it encloses
        // the key without typing anything itself.
        if (shift)
            key(ui::HostInput::Kind::keyDown, ui::kKeyShift, 0);
        key(ui::HostInput::Kind::keyDown, code, uint8_t(c));
        key(ui::HostInput::Kind::keyUp, code, uint8_t(c));
        if (shift)
            key(ui::HostInput::Kind::keyUp, ui::kKeyShift, 0);
    }
}

raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The "Test Synth" panel's window, or null while it is hidden or still has an area to redraw. The
// stages poll this, so a window that is open but not fully drawn counts as not there yet and is
// neither clicked nor captured.
SvRewireWindow* shownPanel()
{
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; studio && i < studio->getPanelMakerCount(); ++i) {
        CmStr text;
        if (studio->getPanelMakerName(i, text) && text.compare("Test Synth") == 0) {
            auto* window = dynamic_cast<SvRewireWindow*>(studio->getPanelMaker(i)->getView());
            return window && window->isShown() && window->getInvalidArea().isEmpty() ? window : nullptr;
        }
    }
    return nullptr;
}

raster::PixelMap showTheChannelWindow(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    std::optional<raster::PixelMap> picture;
    TwinWait wait;
    // Selects what ready waits for. Each step feeds its input and then sets the stage that
    // recognises the result, so a step that returns early leaves the old condition in place.
    int stage = 0;
    ZOVReWireDevice* device = nullptr;
    auto ready = [&] {
        bool now = false;
        const char* what = "";
        switch (stage) {
        case 0: now = PStudio::getStudio() && PStudio::getStudio()->isActive(), what = "the studio"; break;
        case 1: now = shownPanel() != nullptr, what = "the channel window"; break;
        case 2: now = device && device->isChannelActive(1), what = "the pair switched on"; break;
        default:
            now = device && device->getMixerChannel(1) && device->getMixerChannel(1)->getName().compare("Keys") == 0 &&
                  shownPanel();
            what = "the channel renamed";
            break;
        }
        // Giving up also lets the run go on, with the condition unmet. That is why the later steps
        // look up the window again and return when it is null.
        return now || wait.gaveUp(what);
    };
    // Stamps input ahead of the backend's clock: at tick 1000 a click is fed for 1018, 1019 and
    // 1020.
    auto ticks = [&] { return server.backend().clock().ticks() + 18; };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   // The start-up scan ran for the first run only, and its quit let the
                   // devices go: the second run scans into its own studio.
                   if (!ZOVReWireDevice::findScanned(0))
                       ZOVReWireDevice::scanDevices();
                   device = ZOVReWireDevice::findScanned(0);
                   // A failure here leaves this lambda only; the steps after it still run and find
                   // no window.
                   ASSERT_NE(device, nullptr);
                   device->activatePorts();
                   // What the Devices menu's "Test Synth" runs.
                   PStudio::getStudio()->togglePanelByName("Test Synth");
                   stage = 1;
               },
               [&] {
                   wait.restart();
                   SvRewireWindow* window = shownPanel();
                   if (!window)
                       return;
                   feedClick(feed, onDesktop(*window->getRow(1), 156, 9), ticks());
                   stage = 2;
               },
               [&] {
                   wait.restart();
                   SvRewireWindow* window = shownPanel();
                   if (!window)
                       return;
                   const raster::Point at = centreOf(window->getRow(1)->getNameEdit());
                   const uint32_t now = ticks();
                   feedClick(feed, at, now);
                   // The click ends at now + 2, well before the first key at now + 20, so the edit
                   // is clicked before the typing begins. The closing return is part of the text,
                   // and the stage then waits for the mixer channel itself to carry the name.
                   feedText(feed, at, now + 20, "Keys\r");
                   stage = 3;
               },
               [&] {
                   SvRewireWindow* window = shownPanel();
                   if (!window)
                       return;
                   // The frame is used as a rectangle of the whole screen capture, so the golden
                   // doesn't depend on the desktop around the window.
                   const raster::Rect frame = static_cast<ui::Window*>(window->getWindowRef())->structureRect();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(frame.width(), frame.height(), 32);
                   raster::copyBits(all, cut, frame, cut.bounds(), raster::CopyMode::SrcCopy);
                   picture = std::move(cut);
               }});
    application->release();
    endProgramState();
    // Without a picture, a one-pixel map stands in for the capture.
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

TEST(PAppReWireSdlTwin, TheChannelWindowWithAPairOnAndRenamedShowsInTheHostWindowAsTheGolden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ::setenv(InterAppLibrary::kEnvironmentVariable, INTERAPP_TEST_LIBRARY, 1);
    AppFolders folders;
    folders.installProgramSkin();
    twin.run(&showTheChannelWindow);
    ::unsetenv(InterAppLibrary::kEnvironmentVariable);
    // Both captures are held against the same golden, so the headless and the host picture must
    // also agree with each other.
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, "rewire-window");
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "rewire-window");
}

}} // namespace
} // namespace lumetra::testing
