#pragma once
// The server's drag engine: a drag holds items, each a list of typed flavours; the
// program's tracking handler hears the drag enter, move in and leave its windows, its
// receive handler gets the drop, and a drag of its own draws its outline through the
// drag's drawing handler. Data of a flavour is bytes; a flavour added without data is
// rendered on request by the drag's send-data handler.
//
// Window arguments are server windows; null stands for the desktop behind them (the
// program owns the whole desktop). Drags from other programs (files dropped on the host
// window, or what a headless test scripts) run through the same handlers: their flavour
// data is outside bytes, bounded by kMaxFlavorBytes here and checked by the reader.

#include "platform/raster/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::ui {

class Window;

inline constexpr int16_t kDragNoErr = 0;
inline constexpr int16_t kDragUserCanceled = -128;
inline constexpr int16_t kBadDragFlavorErr = -1852;
inline constexpr int16_t kDragNotAcceptedErr = -1857;

// Visible only to the program that made the drag.
inline constexpr uint32_t kFlavorSenderOnly = 0x1;

// Flavour types the server itself knows.
inline constexpr uint32_t kFlavorTypeFile = 0x68667320;   // 'hfs ': a file; the data is its native path (UTF-8)
inline constexpr uint32_t kFlavorTypeFolder = 0x64697279; // 'diry'
inline constexpr uint32_t kFlavorTypeData = 0x44415441;   // 'DATA'
inline constexpr uint32_t kFlavorTypeText = 0x54455854;   // 'TEXT'

// The largest flavour data a drag hands over; larger data cannot be read.
inline constexpr size_t kMaxFlavorBytes = size_t(16) << 20;
// The most items and flavours per item a drag from another program brings.
inline constexpr size_t kMaxForeignDragItems = 1024;
inline constexpr size_t kMaxForeignFlavors = 64;

enum class DragTrackingMessage : uint8_t { enterHandler, enterWindow, inWindow, leaveWindow, leaveHandler };
enum class DragDrawingMessage : uint8_t { begin, draw, hide, idle, end };

struct DragFlavor {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> data;
    bool promised = false; // no data yet: the send-data handler renders it when asked
};

struct DragItem {
    uint32_t reference = 0;
    std::vector<DragFlavor> flavors;
};

class Drag {
public:
    // The program renders a promised flavour into the drag with setFlavorData; it answers
    // kBadDragFlavorErr when it cannot.
    using SendDataHandler = std::function<int16_t(uint32_t type, uint32_t itemReference, Drag& drag)>;
    // show and hide origins: the mouse (global) where the outline is to be shown and
    // where it was when it was last shown; the program places its outline by them.
    using DrawingHandler = std::function<int16_t(DragDrawingMessage message, raster::Point showOrigin,
                                                 raster::Point hideOrigin, Drag& drag)>;

    Drag() = default;
    explicit Drag(std::vector<DragItem> foreignItems);

    // Adds a flavour to the item (made when new), with its data; `promised` leaves the
    // data to the send-data handler. False when the item has the type already.
    bool addFlavor(uint32_t itemReference, uint32_t type, std::vector<uint8_t> data, uint32_t flags, bool promised = false);
    // Sets the data of an existing flavour; false when there is none or it is too large.
    bool setFlavorData(uint32_t itemReference, uint32_t type, std::vector<uint8_t> data);

    // Items are counted from 1; the program sees none of the sender-only flavours of a
    // drag from elsewhere (there are none: other programs see none of ours).
    int countItems() const { return int(items_.size()); }
    // 0 for an index outside 1..countItems.
    uint32_t itemReference(int index) const;
    int countFlavors(uint32_t itemReference) const;
    // 1-based; 0 outside.
    uint32_t flavorType(uint32_t itemReference, int index) const;
    // The flavour's data, rendered first when promised; false without the flavour, when
    // rendering fails or the data exceeds kMaxFlavorBytes.
    bool getFlavorData(uint32_t itemReference, uint32_t type, std::vector<uint8_t>& out);

    bool isForeign() const { return foreign_; }
    void setSendDataHandler(SendDataHandler handler) { send_ = std::move(handler); }
    void setDrawingHandler(DrawingHandler handler) { draw_ = std::move(handler); }
    const DrawingHandler& drawingHandler() const { return draw_; }

    // Where the mouse is (global) and what keys are held, as of the last move.
    raster::Point mouse() const { return mouse_; }
    raster::Point origin() const { return origin_; }
    uint16_t modifiers() const { return modifiers_; }
    // The outline being dragged (global, as tracking started).
    const raster::Rect& region() const { return region_; }

private:
    friend class WindowServer;
    DragFlavor* find(uint32_t itemReference, uint32_t type);

    std::vector<DragItem> items_;
    bool foreign_ = false;
    SendDataHandler send_;
    DrawingHandler draw_;
    raster::Point mouse_{};
    raster::Point origin_{}; // the mouse where tracking started
    uint16_t modifiers_ = 0;
    raster::Rect region_{};
};

using DragTrackingHandler = std::function<int16_t(DragTrackingMessage message, Window* window, Drag& drag)>;
using DragReceiveHandler = std::function<int16_t(Window* window, Drag& drag)>;

// One step of a drag from another program, as a backend delivers it.
struct ForeignDragStep {
    enum class Kind : uint8_t { enter, move, drop, leave };
    Kind kind = Kind::enter;
    raster::Point where{};
    std::vector<DragItem> items; // enter only
};

} // namespace lumetra::ui
