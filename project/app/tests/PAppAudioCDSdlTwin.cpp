// The audio CD import dialog on SDL2: File > Import > "Audio CD..." over a BIN/CUE image, two
// tracks chosen and "Take" as the file name, shows in the host window as the headless server
// shows it, and as the headless program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/AudioCDScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "audio/files/cd/tests/CDImageFixture.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Performs the menu's command from the loop: the dialog's own loop then runs the next stages.
class OpenTheImport final : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        // Our reference is held across perform, which comes back only after the dialog's own loop
        // has ended.
        auto* action = new GAction("File", "Import from Audio CD");
        action->perform();
        action->release();
        return true;
    }
};

// The cell's rectangle is in the coordinates of the list's inner client view, so the middle is
// converted through that view and not through the list itself. The cell must exist, as the result
// of getCellRect is not tested.
raster::Point cellPoint(UMatrixView* list, int32_t column, int32_t row)
{
    URect cell;
    list->getCellRect(column, row, cell);
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    list->getMatrixClient()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

raster::PixelMap showTheDialog(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script,
                               const std::string& project)
{
    // The server is made the current one before the program state and the application are created,
    // since both are set up on it.
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Lives on this function's stack beyond the run, so the posted message still finds its
    // receiver when the loop delivers it.
    OpenTheImport opener;
    PAudioCDGrabbingDialog* dialog = nullptr;
    std::optional<raster::PixelMap> shown;
    // The program test's input: the three Grab cells, then the file name's text deleted from
    // its end, "Take" typed and the field left with Tab.
    auto play = [&] {
        // The stamps start a little after the clock and rise through the whole input. With the
        // clock at 82 the first click gets 100, 101 and 102, and the next one begins at 114.
        uint32_t t = server.backend().clock().ticks() + 18;
        auto click = [&](raster::Point at) {
            feed(twinInput(ui::HostInput::Kind::mouseMove, at, t++));
            feed(twinInput(ui::HostInput::Kind::buttonDown, at, t++));
            feed(twinInput(ui::HostInput::Kind::buttonUp, at, t));
            t += 12;
        };
        auto key = [&](uint8_t code, uint8_t character) {
            ui::HostInput in = twinInput(ui::HostInput::Kind::keyDown, raster::pt(0, 0), t++);
            in.keyCode = code;
            in.character = character;
            feed(in);
            in.kind = ui::HostInput::Kind::keyUp;
            in.when = t++;
            feed(in);
        };
        // Row 3 is the data track, whose cell takes no click, so rows 0 and 2 end up chosen. The
        // headless test clicks the same cells, as both are compared with one golden.
        UMatrixView* list = dialog->getTrackList();
        for (int32_t row : {0, 2, 3})
            click(cellPoint(list, PAudioCDGrabbingDialog::kGrabColumn, row));
        // Four pixels inside the right edge lies behind the short text, so the caret lands at its
        // end and five deletions remove "Track".
        const URect field = onDesktop(*controlOf(dialog, dialog->getFileName()));
        click(raster::pt(field.right - 4, (field.top + field.bottom) / 2));
        for (int i = 0; i < 5; ++i)
            key(ui::kKeyDelete, 0x08);
        for (char c : std::string("Take\t")) {
            uint8_t code = 0;
            bool shift = false;
            ui::keyCodeForCharacter(uint8_t(c), code, shift);
            key(code, uint8_t(c));
        }
    };
    TwinWait wait;
    // Open while there is no dialog, so the first stages can run. Once the dialog is known it
    // holds the later stages back until the typed name has arrived, or until the wait gives up.
    auto ready = [&] {
        return !dialog || std::string(dialog->getFileName()->getText().text()) == "Take" ||
               wait.gaveUp("the typed file name");
    };
    // The command is posted, not called, because it stays inside the dialog's loop until the
    // dialog closes. The empty stages only let passes go by, for the dialog to open and for the
    // input to be drawn.
    runStages(*application, ready,
              {[&] { FMessenger::getMessenger()->post(&opener, new FMessage("open")); }, [&] {},
               [&] {
                   dialog = dynamic_cast<PAudioCDGrabbingDialog*>(UDesktop::getDesktop()->getModalDialog());
                   if (!dialog)
                       return;
                   wait.restart();
                   play();
               },
               [&] {}, [&] {},
               [&] {
                   if (!dialog)
                       return;
                   // Pending drawing must reach the screen before it is read, or the picture would
                   // show an older state of the dialog.
                   server.flush();
                   const auto* window = static_cast<const ui::Window*>(dialog->getWindowRef());
                   const raster::Rect frame = window->structureRect();
                   raster::PixelMap shot =
                       croppedPicture(screen(), frame.left, frame.top, frame.width(), frame.height());
                   // The dialog shows the image's path, which depends on the test's folder, so it
                   // is covered before the comparison.
                   maskAudioCDPaths(shot, dialog);
                   shown = std::move(shot);
                   dialog->close();
                   dialog = nullptr; // released by the command once its loop ends
               }});
    // Taken down in the reverse order of the start: the application goes while the program state
    // it uses still exists.
    application->release();
    endProgramState();
    // A dialog that never opened gives a 1 × 1 map, which cannot match the golden, so the test
    // fails without a crash.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppAudioCDSdlTwin, TheImportDialogShowsInTheHostWindowAsTheGolden)
{
    // The image can only be written once the folder is known, so this hook does it and names the
    // image in the environment. The variable is removed afterwards to keep it from later tests in
    // the process.
    expectDemoTwinShowsGolden(&showTheDialog, kAudioCDDialogGolden, [](const std::filesystem::path& folder,
                                                                        const std::string&) {
        ::setenv("LUMETRA_CD_IMAGE", cd_testing::writeImage(folder).c_str(), 1);
        return true;
    });
    ::unsetenv("LUMETRA_CD_IMAGE");
}

}} // namespace
} // namespace lumetra::testing
