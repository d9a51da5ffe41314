// The SDL2 twin of ChoiceControlsSeenTest: the same window and choice controls on the SDL2 backend show,
// in the host window, the pixels the headless window server captures.
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "platform/raster/CopyBits.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UColorSelector.h"
#include "ui/controls/tests/ChoiceControlScene.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

const URect kFrame(40, 60, 40 + kChoiceSceneWidth, 60 + kChoiceSceneHeight);

// Server and screen reader come in as arguments, so the same code builds the content for the
// headless run and for the SDL2 run.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return showDocWindowScene(server, screen, kFrame, "choices", [](UWindow* window) { buildChoiceControlScene(window); });
}

TEST(ChoiceControlsSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    const raster::PixelMap& expected = twin.headlessCapture();
    const raster::PixelMap& window = twin.hostCapture();
    // The headless capture takes the place of a stored golden image, so the host window is judged
    // against a picture from the same run.
    expectGolden(window, expected, "choice-controls-seen-sdl", 0);
}

// The colour selector as it shows while it runs: a timer reads the screen there and closes
// it.
raster::PixelMap showSelector(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    ui::WindowServer::setInstance(&server);
    // A placeholder that the timer replaces. If the timer never takes its picture, the map stays 1
    // pixel wide and the width check in the test fails.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        // Settings left by an earlier run, including the other backend's, would change what the
        // dialog shows, so the section is removed before the defaults are set up and again at the
        // end.
        FDefaultPool::removeSection("UColorSelector", 0);
        UColorSelector::initSettings();
        UColorSelector model;
        model.setColor(UColor(uint32_t(0x336699)));
        auto* dialog = new UColorSelectorDialog(&model);
        // Runs inside the modal loop, since the code after runModal is reached only once the
        // dialog has closed. Its pointers own nothing; what they refer to must last until the
        // timer is released.
        class Snapshot : public CmObject {
        public:
            bool handleMessage(FMessage* message) override
            {
                // The timer may fire again before the loop ends; later ticks are swallowed, so the
                // picture is taken and the dialog closed just once.
                if (!message->isID(UController::kTimerMessage) || taken)
                    return true;
                taken = true;
                // Pending drawing has to reach the screen before it is read.
                server->flush();
                const raster::Rect structure = static_cast<ui::Window*>(dialog->getWindowRef())->structureRect();
                const raster::PixelMap all = (*screen)();
                *shown = raster::PixelMap(structure.width(), structure.height(), 32);
                // The reader returns the whole screen, so the window's structure rectangle, frame
                // included, is cut out into a map of exactly that size.
                raster::copyBits(all, *shown, structure, shown->bounds(), raster::CopyMode::SrcCopy);
                dialog->close();
                return true;
            }
            ui::WindowServer* server = nullptr;
            const std::function<raster::PixelMap()>* screen = nullptr;
            raster::PixelMap* shown = nullptr;
            UColorSelectorDialog* dialog = nullptr;
            bool taken = false;
        } snapshot;
        snapshot.server = &server;
        snapshot.screen = &screen;
        snapshot.shown = &shown;
        snapshot.dialog = dialog;
        // Created before runModal, which blocks until the snapshot closes the dialog.
        UTimer* timer = controller->createTimer(&snapshot, 0, 300);
        dialog->runModal();
        // The timer goes first, while the snapshot it reports to and the dialog that snapshot
        // points at still exist.
        controller->releaseTimer(timer);
        dialog->release();
        FDefaultPool::removeSection("UColorSelector", 0);
    }
    return shown;
}

TEST(ChoiceControlsSeenSdlTwin, TheColourSelectorShowsTheSameOnTheHost)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSelector(server, screen);
    });
    // Two placeholders of 1 x 1 would compare as equal, so this proves that the selector was
    // really captured.
    ASSERT_GT(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "color-selector-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
