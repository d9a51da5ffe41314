/*
 * Runs the dialog inside the modal capture helper and returns the picture which that helper brings
 * back.
 */
#include "project/window/tests/AddMultipleTracksScene.h"

#include "project/window/PAddMultipleTracksDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"

namespace lumetra::testing {

raster::PixelMap runAddMultipleTracksScene(ui::WindowServer& server,
                                           const std::function<raster::PixelMap()>& screen)
{
    return captureModalDialog(server, screen, [] {
        auto* dialog = new PAddMultipleTracksDialog();
        dialog->runModal();
        // Drops the reference from new after the modal run.
        dialog->release();
    });
}

} // namespace lumetra::testing
