/*
 * Sets up the studio, settings and skin that the metronome setup needs, and captures the dialog
 * while it runs modally. A MetronomeDialogStudio has to exist during showMetronomeDialog(),
 * because it makes the global studio and loads the template. It resets the shared settings on both
 * ends, so one scene leaves nothing for the next.
 */
#include "devices/midi/views/tests/MetronomeDialogScene.h"

#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/TMetronomeDialog.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FPath.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/skin/UIWizard.h"

namespace lumetra::testing {

namespace {

class Interface : public PDevice {
public:
    Interface() : PDevice("Sink") { addInput(new PMidiInput(this, "In"), true); }
    CmObject* clone() const override { return nullptr; }
    // Answers to "PMidiInterface" without deriving from it, so code that asks by class name
    // accepts this device as a MIDI interface.
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, "PMidiInterface") == 0) || PDevice::isA(name);
    }
};

} // namespace

void loadMetronomeTemplate() { UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)); }

MetronomeDialogStudio::MetronomeDialogStudio()
{
    FDefaultPool::resetForTesting();
    PStudio::resetGlobal();
    studio_ = new PStudio();
    studio_->addDevice(new Interface(), 0);
    studio_->setDefaultObject("Metronome", "OutputDevice", new CmString("Sink"));
    studio_->setDefaultObject("Metronome", "OutputPort", new CmString("In"));
    // Channels are stored from 0, so the dialog shows this one as 4.
    studio_->setDefaultValue("Metronome", "Channel", 3);
    loadMetronomeTemplate();
}

MetronomeDialogStudio::~MetronomeDialogStudio()
{
    UIWizard::resetForTests();
    studio_->clear();
    delete studio_;
    FDefaultPool::resetForTesting();
}

raster::PixelMap showMetronomeDialog(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    return captureModalDialog(server, screen, [] { openMetronomeDialog(); });
}

} // namespace lumetra::testing
