#pragma once
// The physical device on an offscreen pixel buffer: either the one shared back buffer the
// size of the desktop, used by a view to draw without flicker before the result is copied
// to the window (a view offscreen), or the pixels of a bitmap (a bitmap offscreen), used
// to draw into bitmaps and to measure text. An offscreen draws in window coordinates and
// owns its port-state cache.
//
// Only one view offscreen may use the back buffer at a time: while two are alive, focus
// fails for both and ports draw straight on the window.

#include <cstdint>

#include "ui/draw/UPhysicalDrawDevice.h"

namespace lumetra {

namespace raster {
class GWorld;
} // namespace raster

class UBitmap;

class UOffscreen : public UPhysicalDrawDevice {
    LUMETRA_DECLARE_CLASS(UOffscreen, UPhysicalDrawDevice)
public:
    // An empty offscreen (the class factory's): no port, draws nothing.
    UOffscreen();
    // A view offscreen for a rect in the view's local coordinates; no port until focus.
    UOffscreen(const UView* view, const URect& rect);
    // Over the bitmap's pixels (not retained), current until destroyed.
    explicit UOffscreen(UBitmap* bitmap);
    ~UOffscreen() override;

    // A view offscreen attaches the back buffer, makes it current and becomes the view's
    // recorded device; false while another view offscreen is alive or without a back
    // buffer. A bitmap offscreen answers whether it has a port.
    bool focus();
    bool initDefaults() override { return focus(); }
    // Copies the offscreen's pixels to the same rect of the target's port: a bitmap
    // offscreen its whole bitmap with a plain copy; a view offscreen its rect, with the
    // xor copy for mode 2, masked by the mask rect when one is given. False without a
    // target.
    bool copyToPort(UDrawDevice* target, const URect* mask, int16_t mode);
    // The area in window coordinates (view offscreen) or the bitmap's bounds.
    const URect& getRect() const { return rect_; }
    bool isViewOffscreen() const { return viewOffscreen_; }

    raster::Port* getPort() const override { return port_; }
    int32_t getMinCoordinate() const override { return -5; }
    int32_t getMaxCoordinate() const override;

    // The shared back buffer: built for a desktop of the size given (false, and none,
    // when that fails), disposed, and its current size.
    static bool buildBackBuffer(int32_t width, int32_t height);
    static void disposeBackBuffer();
    static raster::GWorld* getBackBuffer();
    static int32_t getLiveViewOffscreenCount();
    // Where the start-up hook and a change of the display configuration take the
    // desktop's rect from; none builds no back buffer.
    using DesktopRectSource = URect (*)();
    static void setDesktopRectSource(DesktopRectSource source);
    // Rebuilds the back buffer for the desktop as it is now.
    static bool rebuildBackBuffer();

private:
    URect rect_;
    raster::Port* ownPort_ = nullptr; // a bitmap offscreen's port over the bitmap's pixels
    bool viewOffscreen_ = false;
    bool restoreSaved_ = false;
};

void registerOffscreenClasses();

} // namespace lumetra
