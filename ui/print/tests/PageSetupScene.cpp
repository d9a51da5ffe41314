/*
 * Runs the page setup dialog from a fixed start state and returns the picture captured while it is
 * open.
 */
#include "ui/print/tests/PageSetupScene.h"

#include "platform/print/PrintSession.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/print/UPageSetupDialog.h"
#include "ui/print/UPrinter.h"

namespace lumetra::testing {

raster::PixelMap runPageSetupScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    UPrinter::resetForTesting();
    print::resetPrinters();
    UPageSetupDialog::marginUnit() = 0;
    raster::PixelMap shown = captureModalDialog(server, screen, [] {
        UPrinter printer;
        printer.pageSetup();
    });
    // The page format and margins are process-wide, so changes would otherwise carry over into
    // later tests.
    UPrinter::resetForTesting();
    return shown;
}

} // namespace lumetra::testing
