/*
 * Puts a pane in front of the mixer device's window hooks, so that one panel kind opens the load
 * display and other kinds pass on to the hooks installed before. The pane switches the device's
 * load display on in its constructor and off in its destructor, and hands the device's load values
 * to the skin's views by name. The registration has to run before the device can reach either
 * hook.
 */
#include "zovhost/deck/ZOVPerformanceWindow.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

namespace lumetra {

namespace {

// Not an owning pointer: the constructor sets it and the destructor clears it, so openWindow need
// not store the pane it creates.
ZOVPerformanceWindow* gOpen = nullptr;

// The mixer device opens the pane for its panel "ZOV Performance" (kind 1005); one at a time.
ZOVMixerHooks gBefore;

bool openWindow(ZOVMixerDevice& device, int32_t kind)
{
    if (kind != ZOVMixerDevice::kPerformanceWindow)
        return gBefore.openWindow != nullptr && gBefore.openWindow(device, kind);
    if (gOpen) {
        gOpen->bringToFront();
        return true;
    }
    ZOVLoadDisplay* load = ZOVDeviceOutputs::get();
    if (!load)
        return false;
    (new ZOVPerformanceWindow(load))->openWindow(UBaseView::kStoredKind, true);
    return true;
}

UWindow* getOpenWindow(int32_t kind)
{
    if (kind != ZOVMixerDevice::kPerformanceWindow)
        return gBefore.getOpenWindow != nullptr ? gBefore.getOpenWindow(kind) : nullptr;
    return gOpen ? gOpen->getWindow() : nullptr;
}

} // namespace

ZOVPerformanceWindow::ZOVPerformanceWindow(ZOVLoadDisplay* device)
    : UBaseView(URect(kDefaultX, kDefaultY, kDefaultX + kSize, kDefaultY + kSize), kPaneStyle, nullptr), device_(device)
{
    // The content from the skin; none without a device to show.
    if (device_ && UIWizard::instance().getDescription() &&
        UIWizard::instance().createView("ZOVPerformanceWindow", this, this))
        sizeToChildren(4, 4);
    // Done even when the skin gave no content, because the destructor switches the display off for
    // any pane that has a device.
    if (device_) {
        device_->setLoadDisplay(true);
        if (!gOpen)
            gOpen = this;
    }
    setName(tr(kTitle));
}

ZOVPerformanceWindow::~ZOVPerformanceWindow()
{
    if (gOpen == this)
        gOpen = nullptr;
    if (device_)
        device_->setLoadDisplay(false);
}

ZOVPerformanceWindow* ZOVPerformanceWindow::getOpen() { return gOpen; }

UValue* ZOVPerformanceWindow::getValue(const char* name) { return device_ ? device_->findLoadValue(name) : nullptr; }

void registerPerformanceWindowClass()
{
    registerClass<ZOVPerformanceWindow>(UBaseView::classRecord(), &createDefaultInstance<ZOVPerformanceWindow>);
    // Once: installed over itself, the hook would pass other kinds back to itself.
    if (ZOVMixerDevice::hooks().openWindow == &openWindow)
        return;
    gBefore = ZOVMixerDevice::hooks();
    // Starting from a copy keeps whatever other hooks were set; only the two window hooks are
    // replaced.
    ZOVMixerHooks hooks = gBefore;
    hooks.openWindow = &openWindow;
    hooks.getOpenWindow = &getOpenWindow;
    ZOVMixerDevice::setHooks(hooks);
}

} // namespace lumetra
