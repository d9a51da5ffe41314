/*
 * Renders the project setup dialog to a pixel map for a picture of it. The constructor fills the
 * global studio and a document with fixed values, showing the dialog runs it in a short modal
 * session, and the destructor releases both and resets the globals. The scene must therefore
 * outlive each call that shows the dialog.
 */
#include "project/document/dialogs/tests/ArrangeSetupScene.h"

#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "transport/TTime.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "zovhost/deck/PAudioDevice.h"

namespace lumetra::testing {

namespace {

class TwoRateDevice : public PAudioDevice {
public:
    TwoRateDevice() : PAudioDevice("Audio", 2) {}
    CmObject* clone() const override { return nullptr; }
    int32_t countSampleRates() const override { return 2; }
    float getSampleRateAt(int32_t n) const override { return n == 0 ? 44100.0f : n == 1 ? 48000.0f : 0.0f; }
};

} // namespace

ArrangeSetupScene::ArrangeSetupScene()
{
    // Settings left by an earlier scene or test could otherwise seed the new document and alter
    // the picture.
    FDefaultPool::resetForTesting();
    PStudio::resetGlobal();
    studio_ = new PStudio();
    studio_->addDevice(new TwoRateDevice(), 0);
    FNPath where("/tmp", kPathFolder);
    document_ = new PArrangement(&where);
    PArrangeSetup* setup = document_->getSetup();
    setup->frameType = 5;
    setup->sampleRate = 48000.0f;
    setup->sampleSize = 24;
    setup->start = TTime(gSecondsDomain, 0.0);
    setup->length = TTime(gSecondsDomain, 120.0);
    setup->displayOffset = TTime(gSecondsDomain, 0.0);
}

ArrangeSetupScene::~ArrangeSetupScene()
{
    document_->release();
    studio_->release();
    PStudio::resetGlobal();
    MProject::resetForTesting();
    FDefaultPool::resetForTesting();
}

raster::PixelMap ArrangeSetupScene::show(const std::function<raster::PixelMap()>& screen)
{
    UController* controller = UController::getController();
    auto* dialog = new PArrangeSetupDialog(document_);
    dialog->show();
    controller->beginModalSession(dialog);
    // Turns the event loop a fixed number of times so the window can be laid out and drawn; a
    // modal run would wait for a button instead.
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    // The pixels are taken while the session is open and the window still on screen.
    raster::PixelMap shown = contentOf(screen(), dialog);
    controller->endModalSession(dialog);
    // The window is removed only if ending the session left it on the desktop, and before the
    // release, so the desktop keeps no pointer to it.
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    dialog->release();
    return shown;
}

} // namespace lumetra::testing
