#pragma once
// A window: the root view of a native window, holding at most one window shape, which it
// tells when it is set and after every change of the window's size.

#include "ui/windows/UView.h"

namespace lumetra {

class UWindowShapeInterface;

class UWindow : public UView {
    LUMETRA_DECLARE_CLASS(UWindow, UView)
public:
    // The native window of the window server; null while none is open.
    using WindowRef = void*;

    // The frame is the window's content in screen coordinates.
    explicit UWindow(const URect& frame, const char* name = nullptr, WindowRef native = nullptr);
    // Releases the shape.
    ~UWindow() override;

    WindowRef getWindowRef() const { return native_; }

    // Keeps one reference to the shape and calls its attachToWindow. Null releases the
    // old shape and tells the window through an empty shape that it has none.
    void setShape(UWindowShapeInterface* shape);
    UWindowShapeInterface* getShape() const { return shape_; }

    // The area waiting to be redrawn, in window coordinates (empty when none).
    const URect& getInvalidArea() const { return invalid_; }
    void validate() { invalid_ = URect(); }
    void invalidate(const URect& area) override;

protected:
    // Lays the children out, then tells the shape.
    void onResized(int32_t dx, int32_t dy) override;

private:
    WindowRef native_;
    UWindowShapeInterface* shape_ = nullptr;
    URect invalid_;
};

} // namespace lumetra
