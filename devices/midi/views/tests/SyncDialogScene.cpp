/*
 * Prepares a studio and its stored sync settings, then runs the sync dialog long enough to take
 * its picture. The settings must be in the pool before the dialog is made, so a SyncDialogStudio
 * has to be alive around showSyncDialog. The session is driven by hand, without waiting for a
 * button.
 */
#include "devices/midi/views/tests/SyncDialogScene.h"

#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/PMidiDevice.h"
#include "devices/midi/views/TSyncDialog.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {

namespace {

class Synths : public PDevice {
public:
    Synths() : PDevice("Synths")
    {
        for (const char* name : {"In A", "In B"})
            addInput(new PMidiInput(this, name), true);
    }
    CmObject* clone() const override { return nullptr; }
};

} // namespace

SyncDialogStudio::SyncDialogStudio()
{
    FDefaultPool::resetForTesting();
    PStudio::resetGlobal();
    studio_ = new PStudio();
    studio_->addDevice(new Synths(), 0);
    auto* reader = new PMidiDevice("MTC Reader");
    reader->addInput(new PMidiInput(reader, "MTC MIDI Input"), true);
    studio_->addDevice(reader, 0);
    // A flat list in which a device name is followed by a port name; these two strings make one
    // chosen port, "In B" of "Synths". The list is set to own its strings before they are added.
    auto* pairs = new CmLinkedList;
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    pairs->add(new CmString("Synths"));
    pairs->add(new CmString("In B"));
    FDefaultPool::setObject("Transport", "MCLSendPorts", pairs, 0);
    FDefaultPool::setObject("Transport", "TimecodeSource", new CmString("MTC Reader"), 0);
}

SyncDialogStudio::~SyncDialogStudio()
{
    studio_->clear();
    delete studio_;
    FDefaultPool::resetForTesting();
}

raster::PixelMap showSyncDialog(const std::function<raster::PixelMap()>& screen)
{
    UController* controller = UController::getController();
    auto* dialog = new TSyncDialog();
    dialog->show();
    controller->beginModalSession(dialog);
    // A fixed number of turns lets the dialog draw without user input; the picture must be taken
    // before the session ends.
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), dialog);
    controller->endModalSession(dialog);
    // The window is taken off the desktop only if ending the session has left it there.
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    dialog->release();
    return shown;
}

} // namespace lumetra::testing
