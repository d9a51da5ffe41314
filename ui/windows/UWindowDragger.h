#pragma once
// The window dragger: moves windows that are dragged by their background (style 0x8000)
// and resizes frameless resizable windows (0x10000000 with 0x01) from within 5 px of
// their edges, on either side of the edge. Windows hand it their mouse events; the
// application makes the one instance (UApplication::createWindowDragger) and releases it.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UWindow;

class UWindowDragger : public CmObject {
    LUMETRA_DECLARE_CLASS(UWindowDragger, CmObject)
public:
    // The distance from an edge, inside or outside, within which the mouse resizes.
    static constexpr int32_t kEdgeDistance = 5;
    // Edge bits of a resize.
    static constexpr uint32_t kLeft = 1, kTop = 2, kRight = 4, kBottom = 8;

    // Becomes the process-wide dragger.
    UWindowDragger();
    ~UWindowDragger() override;
    UWindowDragger(const UWindowDragger&) = delete;
    UWindowDragger& operator=(const UWindowDragger&) = delete;

    static UWindowDragger* getInstance();

    // A frameless resizable window that is not maximized takes the mouse near its edges
    // (the point in window coordinates); true when it did.
    bool mouseEnter(UWindow* window, const UPoint& where);
    // Primary button only: near an edge of such a window a resize starts; otherwise a
    // window dragged by its background that is not maximized starts moving.
    bool mouseDown(UWindow* window);
    // While the button is down: the window follows the mouse.
    void drag(UWindow* window);
    void mouseUp(UWindow* window);

    // The edges (kLeft...) within kEdgeDistance of the point in window coordinates, for a
    // window of that size.
    static uint32_t edgesAt(const UPoint& where, int32_t width, int32_t height);
    bool isDragging() const { return window_ != nullptr; }
    bool isDragging(const UWindow* window) const { return window && window_ == window; }
    uint32_t getResizeEdges() const { return edges_; }

private:
    static bool resizesAtEdges(const UWindow* window);

    UWindow* window_ = nullptr; // the window being moved or sized; not counted
    uint32_t edges_ = 0;        // 0 while moving
    UPoint offset_;             // window position minus mouse, while moving
    UPoint start_;              // mouse at the start of a resize
    URect startFrame_;
};

// Registers nothing by name: the application makes the dragger.

} // namespace lumetra
