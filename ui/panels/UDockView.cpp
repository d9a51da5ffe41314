/*
 * Keeps an icon tile up to date by drawing a view tree into a bitmap. Invalidation just sets a
 * flag; drawTile later draws the tree through the device from getDrawDevice and passes the pixels
 * to the installed hook. View and device point at each other without counting references, so
 * whichever goes first must tell the other: the device through deviceGone, the view through
 * forgetOwner.
 */
#include "ui/panels/UDockView.h"

#include "foundation/object/FClass.h"
#include "platform/raster/Port.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {
// One hook serves every dock view; null means nobody receives the tile.
UDockView::TileHook gTileHook = nullptr;
} // namespace

// --- UDockDrawDevice ---------------------------------------------------------------------------

UDockDrawDevice::UDockDrawDevice(UDockView* owner)
{
    ownerView_ = owner;
    clip_ = URect(0, 0, kTileSize, kTileSize);
    stateCache_ = initStateCache();
    ownsStateCache_ = true;
    // A device made without an owner, as a default instance is, gets no port of its own.
    raster::PixelMap* pixels = owner && owner->getTile() ? owner->getTile()->getPixels() : nullptr;
    if (!pixels)
        return;
    ownPort_ = new raster::Port(*pixels);
    port_ = ownPort_;
    raster::Rect clip;
    clip.left = 0;
    clip.top = 0;
    clip.right = kTileSize;
    clip.bottom = kTileSize;
    port_->setClip(clip);
}

UDockDrawDevice::~UDockDrawDevice()
{
    // The view clears this when it goes first, so the owner here is always alive.
    if (ownerView_ && ownerView_->isA("UDockView"))
        static_cast<UDockView*>(ownerView_)->deviceGone(this);
    forgetPort(ownPort_);
    delete ownPort_;
}

void UDockDrawDevice::forgetOwner()
{
    // With the owner cleared, the destructor later skips deviceGone and just frees the port.
    ownerView_ = nullptr;
    forgetPort(ownPort_);
    portGone_ = true;
}

// --- UDockView ---------------------------------------------------------------------------------

UDockView::UDockView() : UView(URect(0, 0, kTileSize, kTileSize), nullptr), tile_(new UBitmap(UPoint(kTileSize, kTileSize)))
{
}

UDockView::~UDockView()
{
    hide();
    // A device still held elsewhere must not reach back into this view.
    if (device_)
        device_->forgetOwner();
    device_ = nullptr;
    // Released after the device has forgotten its port, since that port draws into this bitmap's
    // pixels.
    tile_->release();
}

bool UDockView::invalidate(const URect&)
{
    dirty_ = true;
    return true;
}

bool UDockView::show()
{
    shown_ = true;
    return true;
}

bool UDockView::hide()
{
    shown_ = false;
    return true;
}

UWindow* UDockView::getWindow() const { return UDesktop::getDesktop(); }

UDrawDevice* UDockView::getDrawDevice(UPoint&) const
{
    if (device_) {
        device_->retain();
        return device_;
    }
    // The reference from new goes to the caller. Were the view to count one as well, the device's
    // destructor would not run when its last user let go.
    device_ = new UDockDrawDevice(const_cast<UDockView*>(this));
    return device_;
}

void UDockView::deviceGone(const UDockDrawDevice* device)
{
    // Compares first, so a device other than the current one cannot clear the pointer.
    if (device_ == device)
        device_ = nullptr;
}

bool UDockView::drawTile()
{
    if (!dirty_)
        return false;
    const URect all(0, 0, kTileSize, kTileSize);
    // The children draw through the device this view hands out.
    draw(all);
    // Cleared after drawing, so an invalidate raised by a child during the draw does not leave the
    // tile dirty.
    dirty_ = false;
    if (gTileHook && tile_->getPixels())
        gTileHook(*tile_->getPixels());
    return true;
}

void UDockView::setTileHook(TileHook hook) { gTileHook = hook; }

bool isMissingFromDock() { return false; }

bool addToDock() { return false; }

void relaunchDock() {}

void registerDockClasses()
{
    registerClass<UDockView>(UView::classRecord(), &createDefaultInstance<UDockView>);
    registerClass<UDockDrawDevice>(UPhysicalDrawDevice::classRecord(), &createDefaultInstance<UDockDrawDevice>);
}

} // namespace lumetra
