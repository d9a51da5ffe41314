/*
 * Ties a drawing device to a window's platform port for the device's lifetime. Construction saves
 * the current port and destruction puts it back, so nested devices must be destroyed in reverse
 * order. Window, cache and device record are reached through UDrawPortViews.
 */
#include "ui/draw/UScreen.h"

#include "foundation/object/FClass.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

void UScreen::takeCache(const UView* window)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    stateCache_ = views && window ? views->getWindowStateCache(window) : nullptr;
    if (!stateCache_) {
        // A device never draws without a cache: one of its own when the window has none.
        stateCache_ = initStateCache();
        // Marks the cache as this device's own, as opposed to one shared through the window.
        ownsStateCache_ = true;
    }
}

UScreen::UScreen(const UView* window)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    // Must precede the clip setup below, which dereferences stateCache_.
    takeCache(window);
    ownerView_ = const_cast<UView*>(window);
    port_ = views && window ? views->getWindowPort(window) : nullptr;
    // setPort hands back the previous state, whose port the destructor restores; a null port_ is
    // made current too.
    savedPort_ = portSwitch().setPort(port_).port;
    restorePort_ = true;
    if (port_) {
        const raster::Rect whole = port_->bounds();
        port_->setClip(whole);
        // Keeps the cached clip equal to the one just set on the port.
        stateCache_->clip.fromPlatformRect(whole);
    }
    if (views && window)
        views->recordDevice(window, this);
}

UScreen::UScreen(const UView* window, CurrentPort)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    savedPort_ = portSwitch().port();
    takeCache(window);
    ownerView_ = const_cast<UView*>(window);
    restorePort_ = true;
    if (views && window)
        views->recordDevice(window, this);
}

UScreen::~UScreen()
{
    if (restorePort_) {
        portSwitch().setPort(savedPort_);
        // Holds when the window's port was already current at construction: saved P, own P resets
        // P's clip and pen mode, while saved Q keeps its settings.
        if (savedPort_ && savedPort_ == port_) {
            savedPort_->setClip(savedPort_->bounds());
            savedPort_->setPenMode(raster::PenMode::PatCopy);
        }
    }
    if (const UDrawPortViews* views = UDrawPortViews::get(); views && ownerView_)
        views->forgetDevice(ownerView_, this);
}

void UScreen::markDrawn(const URect& area)
{
    raster::Port* port = getPort();
    if (!port || area.isEmpty())
        return;
    raster::Rect r;
    area.toPlatformRect(r);
    port->addDirty(r);
}

void registerScreenClasses()
{
    registerClass<UScreen>(UPhysicalDrawDevice::classRecord(), nullptr);
}

} // namespace lumetra
