/*
 * Provides drawing into memory, either on one back buffer shared by view offscreens or on a
 * bitmap's own pixels. A view offscreen is constructed, attached by focus, drawn on, then copied
 * out with copyToPort; a bitmap offscreen is ready once constructed. Both switch the current port
 * and put the earlier one back on destruction. A lazily made bitmap offscreen also serves the text
 * measuring functions, and program-scope hooks build and dispose the shared objects.
 */
#include "ui/draw/UOffscreen.h"

#include <algorithm>
#include <memory>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {

struct BackBuffer {
    std::unique_ptr<raster::GWorld> world;
    int32_t width = 0;
    int32_t height = 0;
    // Counts view offscreens from construction to destruction, whether or not they were ever
    // focused; focus refuses when it exceeds one.
    int32_t liveViewOffscreens = 0;
    UOffscreen::DesktopRectSource desktop = nullptr;
};

BackBuffer& backBuffer()
{
    static BackBuffer buffer;
    return buffer;
}

raster::Rect platformRect(const URect& r)
{
    raster::Rect out;
    r.toPlatformRect(out);
    return out;
}

} // namespace

UOffscreen::UOffscreen()
{
    stateCache_ = initStateCache();
    ownsStateCache_ = true;
}

UOffscreen::UOffscreen(const UView* view, const URect& rect) : viewOffscreen_(true)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    rect_ = rect;
    if (views && view) {
        // Moves the rect from view to window coordinates: left 10 in a view whose offset is 40
        // becomes 50. Without a view or the views interface the rect stays as given.
        const UPoint offset = views->getWindowOffset(view);
        rect_.offset(offset);
    }
    ownerView_ = const_cast<UView*>(view);
    stateCache_ = initStateCache();
    ownsStateCache_ = true;
    ++backBuffer().liveViewOffscreens;
}

UOffscreen::UOffscreen(UBitmap* bitmap)
{
    stateCache_ = initStateCache();
    ownsStateCache_ = true;
    raster::PixelMap* pixels = bitmap ? bitmap->getPixels() : nullptr;
    // Without pixels restoreSaved_ stays false, so the destructor leaves the current port alone.
    if (!pixels)
        return;
    bitmap->getBounds(rect_);
    ownPort_ = new raster::Port(*pixels);
    port_ = ownPort_;
    // setPort returns what was current before, which the destructor needs to put back.
    savedPort_ = portSwitch().setPort(port_).port;
    restoreSaved_ = true;
    port_->setClip(platformRect(rect_));
}

UOffscreen::~UOffscreen()
{
    if (viewOffscreen_) {
        // Lowered before the test below, so zero there means this was the last view offscreen.
        --backBuffer().liveViewOffscreens;
        if (backBuffer().liveViewOffscreens == 0 && restoreSaved_)
            portSwitch().setPort(savedPort_);
        if (const UDrawPortViews* views = UDrawPortViews::get(); views && ownerView_)
            views->forgetDevice(ownerView_, this);
    } else if (restoreSaved_) {
        portSwitch().setPort(savedPort_);
    }
    // The port is forgotten while it still exists, then deleted. For a view offscreen ownPort_ is
    // null, since its port belongs to the back buffer.
    forgetPort(ownPort_);
    delete ownPort_;
}

bool UOffscreen::focus()
{
    if (!viewOffscreen_)
        return port_ != nullptr;
    BackBuffer& shared = backBuffer();
    // This offscreen counts itself, so one is the normal value and two or more means competition
    // for the buffer.
    if (shared.liveViewOffscreens > 1 || !shared.world)
        return false;
    // A repeated focus must not save again, or savedPort_ could be overwritten with the back
    // buffer's own port.
    if (port_)
        return true;
    port_ = &shared.world->port();
    savedPort_ = portSwitch().setPort(port_).port;
    restoreSaved_ = true;
    // The buffer is as large as the desktop, so the clip confines drawing to this view's area.
    port_->setClip(platformRect(rect_));
    // The destructor undoes this with forgetDevice, so the view keeps no record of a destroyed
    // device.
    if (const UDrawPortViews* views = UDrawPortViews::get(); views && ownerView_)
        views->recordDevice(ownerView_, this);
    return true;
}

bool UOffscreen::copyToPort(UDrawDevice* target, const URect* mask, int16_t mode)
{
    if (!target)
        return false;
    // Having nothing to copy counts as success, as does a target without a physical port below.
    if (rect_.isEmpty() || !port_)
        return true;
    auto* physical = dynamic_cast<UPhysicalDrawDevice*>(target);
    raster::Port* destination = physical ? physical->getPort() : nullptr;
    if (!destination)
        return true;
    const raster::PortSwitch::Current saved = portSwitch().setPort(destination);
    destination->setForeColor(raster::kBlack);
    destination->setBackColor(raster::kWhite);
    // The colours were set directly on the port, so the target's cache is brought in line;
    // otherwise it would still name the previous ones.
    if (UPortStateCache* cache = physical->getStateCache()) {
        cache->foreColor = UColor(UColor::kBlack);
        cache->backColor = UColor(UColor::kWhite);
    }
    const raster::Rect area = platformRect(rect_);
    if (viewOffscreen_) {
        const raster::Rect maskRect = mask ? platformRect(*mask) : raster::Rect{};
        // Source and destination are the same rect because the back buffer is laid out in window
        // coordinates: buffer pixel (40, 30) lands on window pixel (40, 30).
        raster::copyBits(port_->pixelMap(), *destination, area, area,
                         mode == UDrawPort::kXorCopy ? raster::CopyMode::SrcXor : raster::CopyMode::SrcCopy,
                         mask ? &maskRect : nullptr);
    } else {
        // Here the source is the whole pixel map, and neither mask nor mode has any effect.
        raster::copyBits(port_->pixelMap(), *destination, port_->pixelMap().bounds(), area,
                         raster::CopyMode::SrcCopy);
    }
    destination->addDirty(area);
    portSwitch().restore(saved);
    return true;
}

// Ten beyond the farther edge: a rect with right 300 and bottom 200 gives 310.
int32_t UOffscreen::getMaxCoordinate() const { return std::max(rect_.right, rect_.bottom) + 10; }

// --- The shared back buffer -------------------------------------------------------------------

bool UOffscreen::buildBackBuffer(int32_t width, int32_t height)
{
    BackBuffer& shared = backBuffer();
    // The old buffer goes first, so two never exist together and a failed build leaves none, with
    // both sizes at zero.
    disposeBackBuffer();
    try {
        shared.world = std::make_unique<raster::GWorld>(width, height, 32);
    } catch (const std::exception&) {
        return false;
    }
    shared.width = width;
    shared.height = height;
    return true;
}

void UOffscreen::disposeBackBuffer()
{
    // The port lives inside the world, so it must be forgotten before the reset destroys it.
    if (backBuffer().world)
        forgetPort(&backBuffer().world->port());
    backBuffer().world.reset();
    backBuffer().width = backBuffer().height = 0;
}

raster::GWorld* UOffscreen::getBackBuffer() { return backBuffer().world.get(); }
int32_t UOffscreen::getLiveViewOffscreenCount() { return backBuffer().liveViewOffscreens; }
void UOffscreen::setDesktopRectSource(DesktopRectSource source) { backBuffer().desktop = source; }

bool UOffscreen::rebuildBackBuffer()
{
    if (!backBuffer().desktop) {
        disposeBackBuffer();
        return false;
    }
    const URect desktop = backBuffer().desktop();
    return buildBackBuffer(desktop.getWidth(), desktop.getHeight());
}

// --- The shared measuring device --------------------------------------------------------------

namespace {

struct Measuring {
    UBitmap* bitmap = nullptr;
    UOffscreen* device = nullptr;
};

Measuring& measuring()
{
    static Measuring shared;
    return shared;
}

// Made on first need, so measuring also works before the start-up hook has run, and again after a
// release.
UOffscreen& measuringDevice()
{
    Measuring& m = measuring();
    if (!m.device) {
        // Made current by its construction: put back what was current.
        const raster::PortSwitch::Current saved = UPhysicalDrawDevice::portSwitch().current();
        // The bitmap comes first and is kept in the shared struct, because the offscreen draws on
        // its pixels without retaining it.
        m.bitmap = new UBitmap(UPoint(100, 100));
        m.device = new UOffscreen(m.bitmap);
        UPhysicalDrawDevice::portSwitch().restore(saved);
    }
    return *m.device;
}

void releaseMeasuringDevice()
{
    Measuring& m = measuring();
    // Reverse order of creation: the device's port lies over the bitmap's pixels, so the device is
    // released first.
    if (m.device)
        m.device->release();
    if (m.bitmap)
        m.bitmap->release();
    // Clearing the pointers lets the next measuringDevice call build a new pair instead of using
    // released objects.
    m = Measuring();
}

bool startOffscreens()
{
    UOffscreen::rebuildBackBuffer();
    return true;
}

bool stopOffscreens()
{
    UOffscreen::disposeBackBuffer();
    return true;
}

bool startDrawDevices()
{
    // Text drawn and measured with the anti-aliased renderer.
    const uint32_t flags = raster::swapTextFlags(0xFFFFFFFF);
    // Adds three bits to the flags the first swap returned and keeps the others: 8 would become
    // 15.
    raster::swapTextFlags(flags | 1 | 2 | 4);
    measuringDevice();
    return true;
}

bool stopDrawDevices()
{
    releaseMeasuringDevice();
    return true;
}

} // namespace

void measureText(const UFont& font, const char* text, URect& out)
{
    // The measuring functions share one pattern: make the device's port current, set the font,
    // ask, restore the port. The font is set on each call because the shared device still has the
    // previous caller's.
    UOffscreen& device = measuringDevice();
    const raster::PortSwitch::Current saved = UPhysicalDrawDevice::portSwitch().setPort(device.getPort());
    device.setFont(font);
    device.getTextBounds(text ? text : "", out);
    UPhysicalDrawDevice::portSwitch().restore(saved);
}

int32_t measureTextWidth(const UFont& font, const char* text)
{
    UOffscreen& device = measuringDevice();
    const raster::PortSwitch::Current saved = UPhysicalDrawDevice::portSwitch().setPort(device.getPort());
    device.setFont(font);
    const int32_t width = device.getTextWidth(text ? text : "");
    UPhysicalDrawDevice::portSwitch().restore(saved);
    return width;
}

void measureFontMetrics(const UFont& font, int32_t metrics[4])
{
    UOffscreen& device = measuringDevice();
    const raster::PortSwitch::Current saved = UPhysicalDrawDevice::portSwitch().setPort(device.getPort());
    device.setFont(font);
    // The caller supplies room for four values, which the device fills in.
    device.getFontMetrics(metrics);
    UPhysicalDrawDevice::portSwitch().restore(saved);
}

void registerOffscreenClasses()
{
    registerClass<UOffscreen>(UPhysicalDrawDevice::classRecord(), &createDefaultInstance<UOffscreen>);
    // Function-local statics are constructed once, so calling this function again adds no second
    // set of hooks.
    static FInitializer offscreens(&startOffscreens, "UOffscreen", nullptr, FHookScope::kProgram);
    static FTerminator offscreensEnd(&stopOffscreens, "UOffscreen", FHookScope::kProgram);
    static FInitializer devices(&startDrawDevices, "UDrawDevice", nullptr, FHookScope::kProgram);
    static FTerminator devicesEnd(&stopDrawDevices, "UDrawDevice", FHookScope::kProgram);
}

} // namespace lumetra
