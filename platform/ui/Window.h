#pragma once
// A server window: its class and attributes, its frame on the desktop, the backing world
// that is its port, and its update and visible regions.
//
// The content rect is in global coordinates; the port's coordinates are local ((0, 0) is
// the content's top-left pixel). The server draws the frame around the content: a title
// bar of kTitleBarHeight above it and a one-pixel border on the other sides; plain
// windows have no frame.

#include "platform/raster/Graphics.h"
#include "platform/raster/Region.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumetra::ui {

using raster::Rect;
using raster::Region;

// Stacking layers, back to front: every overlay window is in front of every modal one,
// and so on.
enum class WindowClass : uint8_t {
    document = 0,
    floating = 1,
    modal = 2,
    overlay = 3,
};

enum WindowAttributes : uint32_t {
    kWindowCloseBox = 0x01,
    kWindowZoomBox = 0x02,
    kWindowCollapseBox = 0x04,
    kWindowResizable = 0x08, // grow box at the bottom right of the content
    kWindowPlain = 0x10,     // no frame: the structure is the content
};

inline constexpr int kTitleBarHeight = 20;
inline constexpr int kGrowBoxSize = 15;

// The parts FindWindow answers.
enum WindowPart : int16_t {
    inDesk = 0,
    inNoWindow = 0,
    inMenuBar = 1,
    inSysWindow = 2,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
    inCollapseBox = 11,
};

class WindowServer;

class Window {
public:
    Window(WindowServer& server, WindowClass windowClass, uint32_t attributes, const Rect& content);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowClass windowClass() const { return class_; }
    uint32_t attributes() const { return attributes_; }
    bool has(uint32_t attribute) const { return (attributes_ & attribute) != 0; }
    const std::string& title() const { return title_; }
    bool isVisible() const { return visible_; }
    bool isHilited() const { return hilited_; }
    bool isCollapsed() const { return collapsed_; }
    bool isZoomed() const { return zoomed_; }
    uintptr_t refCon() const { return refCon_; }
    void setRefCon(uintptr_t value) { refCon_ = value; }

    // Global rects: the content, and the whole window with its frame (only the title bar
    // and border while collapsed).
    const Rect& contentRect() const { return content_; }
    Rect structureRect() const;
    Rect titleBarRect() const;
    // Boxes of the title bar (global; empty when the window has none).
    Rect closeBoxRect() const;
    Rect zoomBoxRect() const;
    Rect collapseBoxRect() const;
    Rect growBoxRect() const;
    // The part of a global point, or -1 outside the structure.
    int16_t partAt(int h, int v) const;

    // The port the program draws in, over the backing world (local coordinates). Resizing
    // the window gives it a new world: take the port again after sizeWindow.
    raster::Port& port() { return world_->port(); }
    raster::PixelMap& pixels() { return world_->pixelMap(); }
    const raster::PixelMap& pixels() const { return world_->pixelMap(); }
    // Local regions.
    const Region& updateRegion() const { return update_; }
    const Region& visibleRegion() const { return visRgn_; }
    bool isUpdating() const { return updating_; }

    // Windows the server draws itself (its alert box, its progress window): their
    // updates are drawn through this inside the event wait and never reach the program.
    void setServerDrawn(std::function<void()> draw) { serverDraw_ = std::move(draw); }
    bool isServerDrawn() const { return bool(serverDraw_); }

    // The size the zoom box zooms out to (global content rect); empty for the screen's.
    Rect standardState;
    Rect userState;

private:
    friend class WindowServer;
    void resizeWorld(int width, int height);

    WindowServer& server_;
    WindowClass class_;
    uint32_t attributes_;
    Rect content_;
    std::string title_;
    bool visible_ = false;
    bool hilited_ = false;
    bool collapsed_ = false;
    bool zoomed_ = false;
    bool updating_ = false;
    uintptr_t refCon_ = 0;
    std::unique_ptr<raster::GWorld> world_;
    Region update_;
    Region visRgn_;
    Region savedVisible_; // while between BeginUpdate and EndUpdate
    std::function<void()> serverDraw_;
};

using WindowRef = Window*;

} // namespace lumetra::ui
