#pragma once
// Window shapes: interface objects that a window carries and tells when it is set and
// after every change of its size. A plain shape is inert: it keeps nothing, its bounds
// are empty and combining or offsetting it does nothing. A composite shape lays out its
// areas: a 100 x 100 frame view whose area views follow its right or bottom edge, sized
// to the window whenever it is attached or the window is resized.

#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"
#include "foundation/misc/UniqueID.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmObject;
class UWindow;
class UColor;

// Its table: queryInterface, addRef, release, attachToWindow, windowResized.
class UWindowShapeInterface : public CmUnknownInterface {
public:
    // 526C5A2B-7B75-4B24-9095-C6547CA89757.
    static constexpr uint8_t iidBytes[16] = {0x52, 0x6C, 0x5A, 0x2B, 0x7B, 0x75, 0x4B, 0x24,
                                             0x90, 0x95, 0xC6, 0x54, 0x7C, 0xA8, 0x97, 0x57};

    virtual void attachToWindow(UWindow* window) = 0;
    virtual void windowResized(UWindow* window) = 0;

protected:
    ~UWindowShapeInterface() = default;
};

// The process-wide identifier of the window-shape interface.
const UniqueID& windowShapeInterfaceID();

class UWindowShape final : public UWindowShapeInterface {
public:
    UWindowShape() = default;
    // Keeps nothing of the rectangle.
    explicit UWindowShape(const URect& rect);
    // Keeps nothing of the skin's bitmap object or the colour.
    UWindowShape(const CmObject* bitmap, const UColor& colour);
    UWindowShape(const UWindowShape&) = delete;
    UWindowShape& operator=(const UWindowShape&) = delete;

    int32_t queryInterface(const uint8_t* iid, void** object) override;
    uint32_t addRef() override { return ++count_; }
    // The last release destroys the shape.
    uint32_t release() override;
    // Asks the window for its native window and does nothing else.
    void attachToWindow(UWindow* window) override;
    void windowResized(UWindow*) override {}

    URect getBounds() const { return URect(); }
    void combine(const UWindowShape*, int32_t) {}
    void offset(int32_t, int32_t) {}

    uint32_t getCount() const { return count_; }

private:
    uint32_t count_ = 1;
};

class UCompositeWindowShape : public UWindowShapeInterface {
public:
    // The frame view: 0, 0, 100, 100.
    UCompositeWindowShape();
    UCompositeWindowShape(const UCompositeWindowShape&) = delete;
    UCompositeWindowShape& operator=(const UCompositeWindowShape&) = delete;
    // Releases the frame view, and with it the area views and their shapes.
    virtual ~UCompositeWindowShape();

    int32_t queryInterface(const uint8_t* iid, void** object) override;
    uint32_t addRef() override { return ++count_; }
    uint32_t release() override;
    // Sizes the frame view to the window; the area views follow by their size modes.
    void attachToWindow(UWindow* window) override;
    void windowResized(UWindow* window) override { attachToWindow(window); }

    // A new area view holding the shape (whose reference passes to it), placed against
    // the frame view's right edge (flag 0x400) and bottom edge (0x800), then moved by the
    // offset; it keeps the flags as its size modes.
    void addArea(UWindowShape* shape, int16_t flags, const UPoint* offset);

    // The layout frame; never placed in a window.
    const UView* getFrameView() const { return frameView_; }
    uint32_t getCount() const { return count_; }

private:
    uint32_t count_ = 1;
    UView* frameView_;
};

// An area of a composite shape: a view holding the area's plain shape. It reports the
// class name of a plain view.
class UShapeAreaView : public UView {
public:
    // Takes over the caller's reference; the frame is the shape's bounds.
    explicit UShapeAreaView(UWindowShape* shape);
    // Releases the shape.
    ~UShapeAreaView() override;

    UWindowShape* getShape() const { return shape_; }

private:
    UWindowShape* shape_;
};

} // namespace lumetra
