/*
 * Builds a fixed controller set and returns the picture taken while a dialog on it runs modally.
 */
#include "editors/midi/tests/CtrlSetupDialogScene.h"

#include "editors/midi/PCtrlSetupDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"

namespace lumetra::testing {

CmBitSet sceneControllerSet()
{
    CmBitSet set(128);
    for (int32_t c : {1, 7, 64})
        set.set(c);
    return set;
}

raster::PixelMap showCtrlSetupDialog(const std::function<raster::PixelMap()>& screen)
{
    // The dialog gets this local's address; the set stays alive past the release below.
    CmBitSet set = sceneControllerSet();
    auto* dialog = new PCtrlSetupDialog(&set);
    raster::PixelMap shown = showInModalSession(dialog, screen);
    dialog->release();
    return shown;
}

} // namespace lumetra::testing
