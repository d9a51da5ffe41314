#pragma once
// The window dragger: moves windows that are dragged by their background (style 0x8000)
// and resizes frameless resizable windows (0x10000000 with 0x01) from within 5 px of
// their edges, inside the window. Windows hand it the mouse events their views left; the
// application makes the one instance (UApplication::createWindowDragger) and releases it.
// Neither a maximized nor a collapsed window (state 0x04) is moved or resized.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UWindow;

class UWindowDragger : public CmObject {
    LUMETRA_DECLARE_CLASS(UWindowDragger, CmObject)
public:
    // The width of the resize zone along each edge.
    static constexpr int32_t kEdgeDistance = 5;
    // The standard cursors of the zones.
    static constexpr int32_t kCursorMainDiagonal = 7; // top-left and bottom-right corners
    static constexpr int32_t kCursorOtherDiagonal = 8;
    static constexpr int32_t kCursorHorizontal = 5;
    static constexpr int32_t kCursorVertical = 6;

    // Becomes the process-wide dragger.
    UWindowDragger();
    ~UWindowDragger() override;
    UWindowDragger(const UWindowDragger&) = delete;
    UWindowDragger& operator=(const UWindowDragger&) = delete;

    static UWindowDragger* getInstance();

    // Over a border-resizable window: the zone's cursor; true in a zone.
    bool hover(UWindow* window, const UPoint& where);
    // Primary button only: a resize in a zone (tracked until the button goes up), else a
    // move of a window dragged by its background.
    bool mouseDown(UWindow* window);
    // While moving: the window follows the mouse, kept on the desktop rect.
    void drag(UWindow* window);
    void endMove(UWindow* window);
    // Resizes from the zone (hx, hy: -1, 0, +1) while the button is down; false for none.
    bool trackResize(UWindow* window, int32_t hx, int32_t hy);
    void beginMove(UWindow* window);

    // What UWindow calls them by.
    bool mouseEnter(UWindow* window, const UPoint& where) { return hover(window, where); }
    void mouseUp(UWindow* window) { endMove(window); }

    // The zone of a point in window coordinates for a window of that size.
    static void zoneAt(const UPoint& where, int32_t width, int32_t height, int32_t& hx, int32_t& hy);
    // The cursor number of a zone, 0 outside.
    static int32_t cursorFor(int32_t hx, int32_t hy);
    bool isMoving() const { return moving_; }
    bool isDragging() const { return moving_; }
    bool isDragging(const UWindow* window) const { return window && moving_ && window_ == window; }

private:
    static bool resizesAtEdges(const UWindow* window);
    static bool setZoneCursor(UWindow* window, int32_t hx, int32_t hy);
    // From a given mouse position (a press handled after the mouse moved on).
    void moveFrom(UWindow* window, const UPoint& mouse);
    bool trackFrom(UWindow* window, int32_t hx, int32_t hy, const UPoint& origin);

    bool moving_ = false;
    UWindow* window_ = nullptr; // the window being moved; not counted
    UPoint grabOffset_;         // window position minus mouse
    UPoint border_{kEdgeDistance, kEdgeDistance};
};

// Registers nothing by name: the application makes the dragger.

} // namespace lumetra
