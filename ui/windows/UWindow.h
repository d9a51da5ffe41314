#pragma once
// A window: the view at the root of a tree. It answers the questions that any view of its
// tree asks about where it is drawn (the window, the offset in it, the draw device,
// whether updates are deferred, whether it is shown), keeps the area waiting to be
// redrawn, remembers its focus view, and holds at most one window shape, which it tells
// when it is set and after every change of the window's size.

#include <memory>

#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace raster {
class Port;
} // namespace raster

struct UPortStateCache;
class UWindowShapeInterface;

class UWindow : public UView {
    LUMETRA_DECLARE_CLASS(UWindow, UView)
public:
    // The native window of the window server; null while none is open.
    using WindowRef = void*;
    // State bits.
    static constexpr uint32_t kStateUpdateDeferred = 0x10;

    // The frame is the window's content in screen coordinates.
    explicit UWindow(const URect& frame, const char* name = nullptr, WindowRef native = nullptr);
    // Releases the shape and the screen device, and leaves the desktop.
    ~UWindow() override;

    WindowRef getWindowRef() const { return native_; }

    // Keeps one reference to the shape and calls its attachToWindow. Null releases the
    // old shape and tells the window through an empty shape that it has none.
    void setShape(UWindowShapeInterface* shape);
    UWindowShapeInterface* getShape() const { return shape_; }

    // The area waiting to be redrawn, in window coordinates (empty when none).
    const URect& getInvalidArea() const { return invalid_; }
    void validate() { invalid_ = URect(); }

    // While set, the views only invalidate instead of drawing at once.
    void setUpdateDeferred(bool deferred);

    // The remembered focus view, while it still lies inside the window.
    UView* getFocusView() const;
    // Null forgets it and takes the keyboard focus from it.
    void setFocusView(UView* view);

    // The device the window's views draw on (retained by the window). Without one, the
    // window makes its screen device on first use once it has a port.
    void setScreenDevice(UDrawDevice* device);

    // The platform port the window's screen device draws into (not owned); null while the
    // window has none.
    void setPort(raster::Port* port);
    raster::Port* getPort() const { return port_; }
    // What the window's port holds, shared by every screen device on it.
    UPortStateCache* getStateCache() const { return stateCache_.get(); }
    // The brush the window's views erase with (white until set).
    void setBackgroundBrush(const UBrush& brush) { background_ = brush; }
    const UBrush& getBackgroundBrush() const { return background_; }
    // The style word.
    void setStyle(uint32_t style) { style_ = style; }
    uint32_t getStyle() const { return style_; }

    UWindow* getWindow() const override { return const_cast<UWindow*>(this); }
    bool isInWindow() const override { return native_ != nullptr; }
    bool isShown() const override { return native_ && (flags_ & kVisible); }
    void getWindowOffset(UPoint& offset) const override { offset = UPoint(); }
    UDrawDevice* getDrawDevice(UPoint& offset) const override;
    bool isUpdateDeferred() const override { return state_ & kStateUpdateDeferred; }
    // A rectangle in window coordinates joins the area waiting to be redrawn.
    bool invalidate(const URect& area) override;
    // The area is validated when the rectangle covers it.
    void validate(const URect& area) override;
    // Primary clicks go down the tree. A secondary click reaches the views only when a
    // view on the path of front-most views under the point takes context clicks;
    // otherwise, or when no view takes it, it opens the context menu of the innermost
    // view of that path.
    bool onMouseDown(const UPoint& where) override;

    // What the event loop asks of a window. The close request answers whether the window
    // closed; the base takes it off the desktop and agrees.
    virtual bool requestClose();
    virtual void onWindowActivated() {}
    virtual void onWindowDeactivated() {}
    // An update event for the window's server window: the base accepts the waiting area
    // as drawn.
    virtual void handleUpdateEvent() { validate(); }

protected:
    // The window's context menu for a view and a point in its local coordinates; false
    // while the window has none to offer.
    virtual bool popUpContextMenu(UView* view, const UPoint& where);
    // Lays the children out, then tells the shape.
    void onResized(const URect& oldBounds) override;

private:
    WindowRef native_;
    UWindowShapeInterface* shape_ = nullptr;
    mutable UDrawDevice* screen_ = nullptr;
    raster::Port* port_ = nullptr;
    std::unique_ptr<UPortStateCache> stateCache_;
    UBrush background_;
    uint32_t style_ = 0;
    UView* focus_ = nullptr; // not counted; checked against the tree when asked
    URect invalid_;
    uint32_t state_ = 0;
};

// Registers UWindow (made only with a frame, so not by name).
void registerWindowClasses();

} // namespace lumetra
