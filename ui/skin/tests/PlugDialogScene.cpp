/*
 * Publishes a plug-in value, runs the described dialog over it and returns the picture taken
 * during the modal run. The knob and the value meet through the name Gain.
 */
#include "ui/skin/tests/PlugDialogScene.h"

#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/tests/FakePlugin.h"

namespace lumetra::testing {

const char* const kPlugDialogText = "<skin><templates><template name='Plug' size='0,0,200,40'>"
                                    "<knob name='Gain' size='10,5,30,30'/></template></templates></skin>";

raster::PixelMap runPlugDialogScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    auto* plugin = new FakeController;
    UHostValue* gain = plugin->publish("Gain", 1);
    // The maximum goes in before the value, so 3 is set against 0..4.
    gain->setMax(4);
    gain->setValue(kPlugDialogValue);
    raster::PixelMap shown = captureModalDialog(server, screen, [plugin] {
        runPlugInDialog(kPlugDialogView, kPlugDialogText, plugin->owner(), nullptr);
    });
    plugin->getUnknown()->release();
    return shown;
}

} // namespace lumetra::testing
