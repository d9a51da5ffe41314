/*
 * Sets up a studio with known devices, commands and key assignments, and captures the setup dialog
 * opened from it. The constructor registers the commands first, then the devices, then the default
 * assignments that refer to both by name. Commands, stored settings and the global studio outlive
 * a single test, so the constructor clears what it depends on and the destructor clears what the
 * dialog may have left.
 */
#include "devices/midi/views/tests/StudioSetupScene.h"

#include "devices/core/PStudio.h"
#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/tests/SmallDialogScene.h"

namespace lumetra::testing {

namespace {

class Keys : public PRemote {
public:
    explicit Keys(const char* name) : PRemote(name)
    {
        // The button is released only after it has been added, which gives up the creator's own
        // reference.
        for (const char* key : {"F1", "F2", "Pédale"}) {
            auto* button = new PRemoteCommandButton(key, "", "");
            addCommandButton(button);
            button->release();
        }
    }
};

} // namespace

StudioSetupStudio::StudioSetupStudio()
{
    GCommandManager::reset();
    GCommandManager::instance().addCommand(new GCommand("Transport", "Loop", "Cycle On/Off"));
    GCommandManager::instance().addCommand(new GCommand("Édition", "Copy", "Copier"));
    // Cleared before the remote of that name is made, so settings from an earlier run cannot mix
    // with the defaults below.
    FDefaultPool::removeSection("Keyboard Keys", 0);
    PStudio::resetGlobal();
    studio_ = new PStudio();
    studio_->addDevice(new Keys("Keyboard Keys"), 0);
    studio_->addDevice(new Keys("Foot Switch"), 0);
    studio_->addDevice(new Keys("Hidden Map"), PDeviceDescription::kNotListed);
    studio_->setDefaultObject("Keyboard Keys", "F1", new PCommandDesc("Transport", "Loop"));
    studio_->setDefaultObject("Keyboard Keys", "Pédale", new PCommandDesc("Édition", "Copy"));
    // The remembered row is static and would otherwise carry over from an earlier dialog.
    PStudioSetupDialog::setRememberedRow(0);
}

StudioSetupStudio::~StudioSetupStudio()
{
    studio_->clear();
    delete studio_;
    FDefaultPool::removeSection("Keyboard Keys", 0);
    FDefaultPool::removeSection("Studio", 0);
    GCommandManager::reset();
}

raster::PixelMap showStudioSetup(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                 PStudio* studio)
{
    return captureModalDialog(server, screen, [studio] { studio->openSetupDialog(); });
}

} // namespace lumetra::testing
