/*
 * Puts known convert choices in the settings, runs the real window over them and returns the
 * picture the screen callback takes. The choices must be stored before the dialog model is built,
 * because the model reads them then. A UController has to exist already, and the stored section
 * stays behind for the caller to remove.
 */
#include "project/pool/tests/ConvertWindowScene.h"

#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/PPoolImportOptions.h"
#include "project/pool/PPoolConvertWindow.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {

void prepareConvertScene()
{
    static const bool formats = FInitializer::runAll();
    (void)formats;
    using D = PPoolConvertOptionsDialog;
    FDefaults* section = FDefaultPool::getSection(D::kSection, 0, true);
    section->setDouble(D::kRate, 48000.0);
    section->setInt(D::kWidth, 24);
    section->setInt(D::kChannels, 1);
    section->setInt(D::kFileFormat, 1);
    section->setInt("Replace Option", D::kReplaceFiles);
}

raster::PixelMap showConvertWindow(const std::function<raster::PixelMap()>& screen)
{
    prepareConvertScene();
    UController* controller = UController::getController();
    PPoolConvertOptionsDialog model;
    auto* window = new PPoolConvertWindow(&model);
    window->show();
    controller->beginModalSession(window);
    // Nothing else turns the event loop here, so these rounds give the window its chance to draw
    // before the capture.
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), window);
    controller->endModalSession(window);
    // Removed only if ending the session has left it on the desktop.
    if (controller->getDesktop()->containsWindow(window))
        controller->getDesktop()->removeWindow(window);
    window->release();
    return shown;
}

} // namespace lumetra::testing
