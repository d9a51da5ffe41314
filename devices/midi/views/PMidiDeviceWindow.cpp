/*
 * Supplies the window that opens for a MIDI device and the icon view that labels a device inside a
 * panel. The window only takes a frame and a translated title. The icon view holds a reference to
 * its device from setDevice until another device, null or its own destruction replaces it, and
 * reads both names anew at each draw.
 */
#include "devices/midi/views/PMidiDeviceWindow.h"

#include "devices/core/PDeviceNode.h"
#include "devices/midi/PMidiDevice.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"MIDI Device Display"};

UView* makeDeviceWindow(PMidiDevice* device)
{
    return new PMidiDeviceWindow(
        URect(PMidiDeviceWindow::kLeft, PMidiDeviceWindow::kTop, PMidiDeviceWindow::kRight, PMidiDeviceWindow::kBottom),
        device);
}
} // namespace

PMidiDeviceWindow::PMidiDeviceWindow(const URect& frame, PMidiDevice*) : UDocWindow(frame, kStyle, nullptr)
{
    setName(titleText.getText());
}

PMidiIconView::~PMidiIconView() { setDevice(nullptr); }

// Retains the new device before releasing the old one, so passing the device already shown cannot
// drop its last reference in between. Null just lets go of the current one.
void PMidiIconView::setDevice(PDeviceNode* device)
{
    if (device)
        device->retain();
    if (device_)
        device_->release();
    device_ = device;
}

void PMidiIconView::draw(const URect& area)
{
    UIconView::draw(area);
    // Without a device the base drawing stands alone.
    if (!device_)
        return;
    UDrawPort port(this);
    port.setFont(controlScheme(*this).getFont(1));
    const URect bounds = getBounds();
    port.drawText(device_->getConstructionName().text(), UPoint(bounds.left + 3, bounds.top + 10));
    port.drawText(device_->FNode::getName().text(), UPoint(bounds.left + 3, bounds.top + 27));
}

void registerMidiDeviceWindowClasses()
{
    registerClass<PMidiDeviceWindow>(UDocWindow::classRecord(), &createDefaultInstance<PMidiDeviceWindow>);
    registerClass<PMidiIconView>(UIconView::classRecord(), &createDefaultInstance<PMidiIconView>);
}

void installMidiDeviceWindowMaker() { PMidiDevice::setDeviceWindowMaker(&makeDeviceWindow); }

} // namespace lumetra
