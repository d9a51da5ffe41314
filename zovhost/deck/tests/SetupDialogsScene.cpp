/*
 * Builds the deck's dialogs and captures them as pixels for the tests. The three show functions
 * construct a dialog, or wrap the page in one, and hand it to showModal, which runs it in a modal
 * session, grabs its content and gives up the reference. The record dialog also borrows a device,
 * which has to outlive it.
 */
#include "zovhost/deck/tests/SetupDialogsScene.h"

#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "zovhost/deck/PAudioDevice.h"
#include "zovhost/deck/ZOVRecordDialog.h"
#include "zovhost/deck/ZOVSetupView.h"

namespace lumetra::testing {

namespace {

class FourChannels : public PAudioDevice {
public:
    FourChannels() : PAudioDevice("Audio", 4)
    {
        for (int32_t i = 0; i < 4; ++i) {
            const std::string name = "Input " + std::to_string(i + 1);
            setChannelName(i, name.c_str());
        }
    }
    int32_t getChannelCount() const override { return 4; }
    CmObject* clone() const override { return nullptr; }
};

raster::PixelMap showModal(UModalDialog* dialog, const std::function<raster::PixelMap()>& screen)
{
    UController* controller = UController::getController();
    dialog->show();
    controller->beginModalSession(dialog);
    // The loop is driven by hand for a fixed twelve turns, so the dialog can draw before the
    // capture without a blocking modal run.
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), dialog);
    controller->endModalSession(dialog);
    // Checked first, because the end of the session may already have taken the window off the
    // desktop.
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    // Gives up the reference that came from new, so a caller must not touch the dialog after this
    // call.
    dialog->release();
    return shown;
}

} // namespace

PAudioDevice* makeFourChannelDevice() { return new FourChannels(); }

ZOVRecordDialog* makeEditedRecordDialog(PAudioDevice* device)
{
    auto* dialog = new ZOVRecordDialog(device);
    const char* names[] = {"Lead Vox", "Bass DI"};
    // Row 1 takes names[0] and row 2 names[1], which leaves rows 0 and 3 with the device's own
    // names.
    for (int32_t row = 1; row <= 2; ++row)
        if (dialog->editRow(row))
            dialog->getEditorValue()->setString(names[row - 1]);
    dialog->getMatrixView()->setCellEditor(nullptr);
    return dialog;
}

raster::PixelMap showExpertDialog(const std::function<raster::PixelMap()>& screen)
{
    // Drops settings stored by earlier tests, so the dialog opens on its defaults.
    FDefaultPool::resetForTesting();
    return showModal(new ZOVExpertOptions(nullptr, nullptr), screen);
}

raster::PixelMap showRecordDialog(const std::function<raster::PixelMap()>& screen)
{
    PAudioDevice* device = makeFourChannelDevice();
    raster::PixelMap shown = showModal(makeEditedRecordDialog(device), screen);
    // Released last, since the dialog was built over this device.
    device->release();
    return shown;
}

raster::PixelMap showSetupPage(ZOVDeck* deck, const std::function<raster::PixelMap()>& screen)
{
    auto* page = new ZOVSetupView(deck);
    auto* dialog = new UModalDialog(URect(100, 100, 100 + page->getWidth(), 100 + page->getHeight()),
                                    ZOVExpertOptions::kStyle, "Devices");
    // The page is not released here: it goes with the dialog that showModal releases.
    dialog->addChild(page);
    return showModal(dialog, screen);
}

} // namespace lumetra::testing
