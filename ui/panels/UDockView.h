#pragma once
// The application's 128 × 128 icon tile: UDockView is the root of a view tree outside every
// window, and UDockDrawDevice, which it hands out, draws into the view's tile through a
// port-state cache of its own. Linux has no dock that keeps applications, so the dock-list
// functions answer that nothing is missing and add nothing; a window server that shows an
// icon installs a tile hook, which a drawn, dirty tile is handed to.

#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UBitmap;
class UDockView;

class UDockDrawDevice : public UPhysicalDrawDevice {
    LUMETRA_DECLARE_CLASS(UDockDrawDevice, UPhysicalDrawDevice)
public:
    static constexpr int32_t kTileSize = 128;

    // Clipped to the tile; draws into the owner's tile (nothing without an owner).
    explicit UDockDrawDevice(UDockView* owner = nullptr);
    ~UDockDrawDevice() override;
    raster::Port* getPort() const override { return port_; }
    // The owner goes first: the device draws nothing from then on.
    void forgetOwner();

private:
    raster::Port* ownPort_ = nullptr;
};

class UDockView : public UView {
    LUMETRA_DECLARE_CLASS(UDockView, UView)
public:
    static constexpr int32_t kTileSize = UDockDrawDevice::kTileSize;
    using TileHook = void (*)(const raster::PixelMap& tile);

    UDockView();
    ~UDockView() override;

    bool handleMessage(FMessage*) override { return false; }
    // Only marks the tile dirty.
    bool invalidate(const URect& area) override;
    bool isUpdateDeferred() const override { return false; }
    bool isShown() const override { return shown_; }
    bool show() override;
    bool hide() override;
    UWindow* getWindow() const override;
    void getWindowOffset(UPoint& offset) const override { offset = UPoint(0, 0); }
    // The device while one is held (one more reference), else a new one; the caller
    // releases the reference it gets.
    UDrawDevice* getDrawDevice(UPoint& offset) const override;

    bool isDirty() const { return dirty_; }
    // The tile's pixels (128 × 128).
    UBitmap* getTile() const { return tile_; }
    // When dirty: the tree is drawn into the tile, the hook gets it and the tile is clean.
    // False when nothing was dirty.
    bool drawTile();
    static void setTileHook(TileHook hook);

    // The device's destructor takes itself off.
    void deviceGone(const UDockDrawDevice* device);

private:
    bool shown_ = false;
    bool dirty_ = false;
    mutable UDockDrawDevice* device_ = nullptr; // not counted
    UBitmap* tile_ = nullptr;
};

// The dock list: never missing (the user is never asked), never added, no dock to restart.
bool isMissingFromDock();
bool addToDock();
void relaunchDock();

void registerDockClasses();

} // namespace lumetra
