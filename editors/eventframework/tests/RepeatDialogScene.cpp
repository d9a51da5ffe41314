/*
 * Passes the window server a callback that opens the repeat dialog with a count and a shared flag,
 * and returns the picture taken meanwhile.
 */
#include "editors/eventframework/tests/RepeatDialogScene.h"

#include "editors/eventframework/PParamDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"

namespace lumetra::testing {

raster::PixelMap runRepeatScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureModalDialog(server, screen, [] {
        int32_t count = 0;
        bool shared = false;
        PParamDialog::askRepeat(count, shared);
    });
}

} // namespace lumetra::testing
