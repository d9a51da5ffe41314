// The MIDI device setup window on SDL2: opened as the Devices menu opens it, a device added
// from the user's patch-name script through "Add Device" and renamed in its row, the window
// shows in the host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/MidiDeviceScenes.h"

#include "devices/core/PStudio.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/archives/SettingsFile.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "project/app/PApplication.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UStringList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Feed = std::function<void(const ui::HostInput&)>;

// A click at `at` from tick `when` on.
void feedClick(const Feed& feed, raster::Point at, uint32_t when)
{
    // A click takes the three ticks `when` to `when + 2`, so whatever a caller feeds next has to
    // start at `when + 3` or later to keep the times rising.
    feed(twinInput(ui::HostInput::Kind::mouseMove, at, when));
    feed(twinInput(ui::HostInput::Kind::buttonDown, at, when + 1));
    feed(twinInput(ui::HostInput::Kind::buttonUp, at, when + 2));
}

// The text typed key by key at `at` from tick `when` on, Shift held for the capitals.
void feedText(const Feed& feed, raster::Point at, uint32_t when, std::string_view text)
{
    // Each call takes the next tick through `when++`, so no two events share a time: a plain
    // character uses two ticks, a shifted one four.
    auto key = [&](ui::HostInput::Kind kind, uint8_t code, uint8_t character) {
        ui::HostInput in = twinInput(kind, at, when++);
        in.keyCode = code;
        in.character = character;
        feed(in);
    };
    for (const char c : text) {
        uint8_t code = 0;
        bool shift = false;
        // A character with no key ends the typing here. ASSERT returns from this function alone;
        // the caller goes on with its step.
        ASSERT_TRUE(ui::keyCodeForCharacter(uint8_t(c), code, shift)) << c;
        // Shift goes down before the key and up after it, so the next character starts unshifted.
        if (shift)
            key(ui::HostInput::Kind::keyDown, ui::kKeyShift, 0);
        key(ui::HostInput::Kind::keyDown, code, uint8_t(c));
        key(ui::HostInput::Kind::keyUp, code, uint8_t(c));
        if (shift)
            key(ui::HostInput::Kind::keyUp, ui::kKeyShift, 0);
    }
}

// Runs the program once on the given server and returns the setup window cut out of its screen.
// The first four steps set `stage` as they end, and that number picks the condition `ready` waits
// for next. If no step takes the picture, a 1 by 1 map is returned, which is no window-sized
// picture.
raster::PixelMap showTheSetupWindow(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                    ui::HeadlessBackend* script)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    // The first run's quit stores its device; each run starts with none.
    std::error_code error;
    // The error_code overload reports a failed removal without throwing. The file has to be gone
    // before the application runs, because the studio reads its devices from it at start.
    std::filesystem::remove(settingsFilePath(PMidiDeviceManager::kFileName, FProgramType::kBrevantBin), error);
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    std::optional<raster::PixelMap> picture;
    TwinWait wait;
    int stage = 0;
    // Set by the second step and used by the fourth, which tests it because the second can leave
    // early without a window.
    PMidiDeviceSetupController* controller = nullptr;
    // An empty invalid area means nothing is waiting to be redrawn, so the window's pixels are
    // complete.
    auto shown = [] {
        UWindow* window = setupWindow();
        return window && window->isShown() && window->getInvalidArea().isEmpty() ? window : nullptr;
    };
    auto dialogList = [] {
        UModalDialog* dialog = nullptr;
        return modalDialogList(dialog);
    };
    // Gives the first device once the modal dialog is gone as well, since the clicks that follow
    // are meant for the setup window behind it.
    auto added = [] {
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        return !UDesktop::getDesktop()->getModalDialog() && manager && manager->getDeviceCount() > 0 ? manager->getDevice(0)
                                                                                                     : nullptr;
    };
    auto ready = [&] {
        bool now = false;
        const char* what = "";
        switch (stage) {
        case 0: now = PStudio::getStudio() && PStudio::getStudio()->isActive(), what = "the studio"; break;
        case 1: now = shown() != nullptr, what = "the setup window"; break;
        case 2: now = dialogList() != nullptr, what = "the dialog \"Add Midi Device\""; break;
        case 3: now = added() != nullptr, what = "the device added"; break;
        default:
            now = added() && added()->getName().compare("Lead") == 0 && shown(), what = "the device renamed";
            break;
        }
        // `gaveUp` is asked just when the condition is false, and a true answer lets the step run
        // too. That is why the steps test their pointers again.
        return now || wait.gaveUp(what);
    };
    auto ticks = [&] { return server.backend().clock().ticks() + 18; };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   ASSERT_TRUE(writeSynthScript());
                   // What the Devices menu's "MIDI Device Manager" runs.
                   PStudio::getStudio()->togglePanelByName("MIDI Device Manager");
                   stage = 1;
               },
               [&] {
                   wait.restart();
                   UWindow* window = shown();
                   if (!window)
                       return;
                   controller = static_cast<PMidiDeviceSetupController*>(window->getOwner()->getOwnerObject());
                   feedClick(feed, centreOf(controlOf(window, controller->getValue("addDevice"))), ticks());
                   stage = 2;
               },
               [&] {
                   wait.restart();
                   UModalDialog* dialog = nullptr;
                   UStringList* list = modalDialogList(dialog);
                   if (!list)
                       return;
                   const int32_t row = rowOf(*list, "Synth 9 (ACME)");
                   ASSERT_GE(row, 0);
                   // Both clicks count from one reading of the clock: the row's takes `now` to
                   // `now + 2`, the button's `now + 12` to `now + 14`, so the row is chosen before
                   // the dialog is accepted.
                   const uint32_t now = ticks();
                   feedClick(feed, centreOfRow(*list, row), now);
                   feedClick(feed, centreOf(dialog->getDefaultButton()), now + 12);
                   stage = 3;
               },
               [&] {
                   wait.restart();
                   if (!controller)
                       return;
                   // The row's text edited in place renames the device.
                   const raster::Point at = centreOfRow(*controller->getDeviceList(), 0);
                   // The clicks start at `now` and `now + 6`; the typing starts at `now + 40`,
                   // well after the second one has ended at `now + 8`, so the row is already being
                   // edited when the L arrives.
                   const uint32_t now = ticks();
                   feedClick(feed, at, now);
                   feedClick(feed, at, now + 6);
                   feedText(feed, at, now + 40, "Lead\r");
                   stage = 4;
               },
               [&] {
                   if (!shown())
                       return;
                   // The structure rectangle is taken on the screen, and `cut` has its width and
                   // height, so the copy is one pixel to one.
                   const raster::Rect frame = static_cast<ui::Window*>(shown()->getWindowRef())->structureRect();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(frame.width(), frame.height(), 32);
                   raster::copyBits(all, cut, frame, cut.bounds(), raster::CopyMode::SrcCopy);
                   picture = std::move(cut);
               }});
    application->release();
    endProgramState();
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

// The headless and the host capture are held against one golden, which AppMidiDevices also uses
// for the window it builds through the menu. A change in the window's look touches both tests.
TEST(PAppMidiDeviceManagerSdlTwin, TheSetupWindowWithAScriptedDeviceAddedShowsInTheHostWindowAsTheGolden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    folders.installProgramSkin();
    twin.run(&showTheSetupWindow);
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, "midi-device-manager-window");
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "midi-device-manager-window");
}

}} // namespace
} // namespace lumetra::testing
