/*
 * Builds a skin in memory from one template and captures the controller's dialog for it while the
 * modal run still holds it on screen. addOkCancelSkin must run first, since the controller gets
 * nothing but the template's name.
 */
#include "ui/skin/tests/OkCancelDialogScene.h"

#include <string>

#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/skin/UDialogController.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

void addOkCancelSkin()
{
    // Sizes are left, top, width and height: 4,14,92,20 reaches from (4,14) to (96,34), the rect
    // kOkCancelLine gives.
    const std::string text = std::string("<skin><resources/><templates><template name='") + kOkCancelTemplate +
                             "' buttons='ok cancel' help='bounce' size='0,0,100,50'><label size='4,14,92,20' title='" +
                             kOkCancelText + "'/></template></templates></skin>";
    UIWizard::instance().addDescriptionText(text.c_str());
}

raster::PixelMap runOkCancelScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    // Help buttons are added only while the online help exists.
    UWindow::setOnlineHelp([](const char*) {});
    raster::PixelMap shown = captureModalDialog(server, screen, [] {
        UDialogController controller(kOkCancelTemplate);
        controller.createDialog(0, nullptr);
    });
    UWindow::setOnlineHelp(nullptr);
    return shown;
}

} // namespace lumetra::testing
