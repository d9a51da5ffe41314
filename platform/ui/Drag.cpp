// The drag engine: the drag's items and flavours, the tracking loop of a drag of the
// program's own, the steps of drags from other programs, and the desktop overlay that
// outlines draw on.
#include "platform/ui/Drag.h"

#include "platform/ui/WindowServer.h"

#include <algorithm>

namespace lumetra::ui {

// Items are numbered afresh from 1 in their order, whatever references they came with, so two
// items cannot share one and 0 stays free to mean none.
Drag::Drag(std::vector<DragItem> foreignItems) : foreign_(true)
{
    // Outside data is cut to what the engine hands over: a bounded number of items and
    // flavours, and no flavour the program could not read anyway.
    if (foreignItems.size() > kMaxForeignDragItems)
        foreignItems.resize(kMaxForeignDragItems);
    uint32_t next = 1;
    for (DragItem& item : foreignItems) {
        DragItem kept;
        kept.reference = next++;
        for (DragFlavor& flavor : item.flavors) {
            if (kept.flavors.size() == kMaxForeignFlavors)
                break;
            flavor.flags &= ~kFlavorSenderOnly;
            // With the promise cleared, getFlavorData hands out the bytes that came along and does
            // not ask a send-data handler.
            flavor.promised = false;
            kept.flavors.push_back(std::move(flavor));
        }
        items_.push_back(std::move(kept));
    }
}

// The pointer leads into the item's vector, so it holds only until flavours or items are added.
// Null when the item or the type is missing.
DragFlavor* Drag::find(uint32_t itemReference, uint32_t type)
{
    for (DragItem& item : items_)
        if (item.reference == itemReference)
            for (DragFlavor& flavor : item.flavors)
                if (flavor.type == type)
                    return &flavor;
    return nullptr;
}

bool Drag::addFlavor(uint32_t itemReference, uint32_t type, std::vector<uint8_t> data, uint32_t flags, bool promised)
{
    // One flavour per type and item keeps find unambiguous; new data for an existing type goes
    // through setFlavorData.
    if (find(itemReference, type))
        return false;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const DragItem& i) { return i.reference == itemReference; });
    if (it == items_.end()) {
        items_.push_back(DragItem{itemReference, {}});
        // push_back may move the items and leaves the old iterator invalid, so it is taken again.
        it = items_.end() - 1;
    }
    it->flavors.push_back(DragFlavor{type, flags, std::move(data), promised});
    return true;
}

bool Drag::setFlavorData(uint32_t itemReference, uint32_t type, std::vector<uint8_t> data)
{
    DragFlavor* flavor = find(itemReference, type);
    if (!flavor || data.size() > kMaxFlavorBytes)
        return false;
    flavor->data = std::move(data);
    // Clearing the mark is how getFlavorData learns that a send-data handler really delivered.
    flavor->promised = false;
    return true;
}

uint32_t Drag::itemReference(int index) const
{
    return index >= 1 && index <= countItems() ? items_[size_t(index - 1)].reference : 0;
}

int Drag::countFlavors(uint32_t itemReference) const
{
    for (const DragItem& item : items_)
        if (item.reference == itemReference)
            return int(item.flavors.size());
    return 0;
}

uint32_t Drag::flavorType(uint32_t itemReference, int index) const
{
    for (const DragItem& item : items_)
        if (item.reference == itemReference)
            return index >= 1 && index <= int(item.flavors.size()) ? item.flavors[size_t(index - 1)].type : 0;
    return 0;
}

// A promised flavour is rendered once: the handler stores the bytes in the drag, and later calls
// copy them from there. On failure out is left as it was.
bool Drag::getFlavorData(uint32_t itemReference, uint32_t type, std::vector<uint8_t>& out)
{
    DragFlavor* flavor = find(itemReference, type);
    if (!flavor)
        return false;
    if (flavor->promised) {
        if (!send_ || send_(type, itemReference, *this) != kDragNoErr)
            return false;
        flavor = find(itemReference, type); // the handler may have added flavours
        // A handler that reports success without calling setFlavorData for this flavour still
        // counts as failed.
        if (!flavor || flavor->promised)
            return false;
    }
    // addFlavor takes data of any size, so the limit has to be checked here as well.
    if (flavor->data.size() > kMaxFlavorBytes)
        return false;
    out = flavor->data;
    return true;
}

// --- the server's side

void WindowServer::installDragTrackingHandler(DragTrackingHandler handler) { dragTracking_ = std::move(handler); }

void WindowServer::installDragReceiveHandler(DragReceiveHandler handler) { dragReceive_ = std::move(handler); }

Window* WindowServer::dragWindowAt(raster::Point where) const
{
    Window* under = nullptr;
    findWindow(where, &under);
    return under;
}

void WindowServer::dragTrack(DragTrackingMessage message, Window* window, Drag& drag)
{
    if (dragTracking_)
        dragTracking_(message, window, drag);
}

// Sends the window messages for one mouse position, in the order leave, enter, in. Going from
// window A to B gives leaveWindow A, enterWindow B, inWindow B; a move inside A gives inWindow
// alone. Because null is a valid target (the desktop), current cannot tell whether any window was
// entered yet; entered does. Position and modifiers are stored first, so handlers read the new
// ones from the drag.
void WindowServer::dragMoveTo(Drag& drag, raster::Point where, Window*& current, bool& entered)
{
    drag.mouse_ = where;
    drag.modifiers_ = modifiers();
    Window* under = dragWindowAt(where);
    if (entered && under != current)
        dragTrack(DragTrackingMessage::leaveWindow, current, drag);
    if (!entered || under != current) {
        current = under;
        entered = true;
        dragTrack(DragTrackingMessage::enterWindow, current, drag);
    }
    dragTrack(DragTrackingMessage::inWindow, current, drag);
}

// Runs the whole drag before returning: handlers are called from inside this loop until the button
// is up or the user cancels. The result is the receive handler's, kDragNotAcceptedErr without such
// a handler, or kDragUserCanceled.
int16_t WindowServer::trackDrag(Drag& drag, raster::Point start, const Rect& region)
{
    if (dragging_)
        return kDragUserCanceled; // one drag at a time
    dragging_ = &drag;
    drag.origin_ = start;
    drag.region_ = region;
    auto drawing = [&](DragDrawingMessage message, raster::Point show, raster::Point hide) {
        if (drag.draw_)
            drag.draw_(message, show, hide, drag);
    };
    dragTrack(DragTrackingMessage::enterHandler, nullptr, drag);
    drawing(DragDrawingMessage::begin, start, start);
    Window* current = nullptr;
    bool entered = false;
    raster::Point shown = start;
    raster::Point last = mouse();
    uint16_t lastModifiers = modifiers();
    // A first move before the loop means that current is settled even if the button is already up,
    // and that the closing leaveWindow has its enterWindow.
    dragMoveTo(drag, last, current, entered);
    drawing(DragDrawingMessage::draw, last, shown);
    shown = last;
    bool cancelled = false;
    while (stillDown()) {
        if (checkUserCancel()) {
            // Queued key presses are dropped, so that the cancelling key does not reach the
            // program as typing.
            flushEvents(keyDownMask | autoKeyMask);
            cancelled = true;
            break;
        }
        const raster::Point p = mouse();
        // A changed modifier counts as a move, so handlers can react to a key pressed while the
        // mouse rests.
        if (p.h != last.h || p.v != last.v || modifiers() != lastModifiers) {
            last = p;
            lastModifiers = modifiers();
            dragMoveTo(drag, p, current, entered);
            drawing(DragDrawingMessage::draw, p, shown);
            shown = p;
        }
        drawing(DragDrawingMessage::idle, shown, shown);
    }
    // The release: where the button went up.
    const raster::Point p = mouse_;
    // The button may go up away from the last tracked point; the drop must go to the window under
    // the release.
    if (!cancelled && (p.h != last.h || p.v != last.v))
        dragMoveTo(drag, p, current, entered);
    // The outline was last drawn at shown, not at the release point, so it is hidden there, and
    // before the receive handler can draw.
    drawing(DragDrawingMessage::hide, shown, shown);
    int16_t result = kDragUserCanceled;
    if (!cancelled)
        result = dragReceive_ ? dragReceive_(current, drag) : kDragNotAcceptedErr;
    // Sent after a drop as well as after a cancel, and only once the receive handler is done.
    dragTrack(DragTrackingMessage::leaveWindow, current, drag);
    dragTrack(DragTrackingMessage::leaveHandler, nullptr, drag);
    drawing(DragDrawingMessage::end, shown, shown);
    dragging_ = nullptr;
    flush();
    return result;
}

// Advances a drag from another program by one step, keeping its state in the foreign members
// between calls. An enter step creates the drag and then goes on to the switch, where it is
// tracked like a move.
void WindowServer::runForeignStep(ForeignDragStep& step)
{
    using K = ForeignDragStep::Kind;
    if (step.kind == K::enter) {
        if (foreign_) // a second enter without a leave: the first drag went away
            endForeignDrag();
        foreign_ = std::make_unique<Drag>(std::move(step.items));
        foreignEntered_ = false;
        foreignWindow_ = nullptr;
        dragTrack(DragTrackingMessage::enterHandler, nullptr, *foreign_);
    }
    if (!foreign_ || dragging_)
        return; // a step without its enter, or while a drag of the program's own runs
    mouse_ = clampToDesktop(step.where);
    switch (step.kind) {
    case K::enter:
    case K::move:
        dragMoveTo(*foreign_, mouse_, foreignWindow_, foreignEntered_);
        break;
    case K::drop:
        // A drop where the last move ended goes straight to the receive handler. After a move to h
        // 10, a drop at h 12 is tracked first, so that foreignWindow_ is the window under the
        // drop.
        if (!foreignEntered_ || foreign_->mouse_.h != mouse_.h || foreign_->mouse_.v != mouse_.v)
            dragMoveTo(*foreign_, mouse_, foreignWindow_, foreignEntered_);
        lastForeignDrop_ = dragReceive_ ? dragReceive_(foreignWindow_, *foreign_) : kDragNotAcceptedErr;
        endForeignDrag();
        break;
    case K::leave:
        endForeignDrag();
        break;
    }
}

// Ends the drag after a drop, a leave or a repeated enter. The messages go out before the reset
// because the handlers get the drag itself; leaveWindow is sent only if a window was entered.
void WindowServer::endForeignDrag()
{
    if (!foreign_)
        return;
    if (foreignEntered_)
        dragTrack(DragTrackingMessage::leaveWindow, foreignWindow_, *foreign_);
    dragTrack(DragTrackingMessage::leaveHandler, nullptr, *foreign_);
    foreign_.reset();
    foreignWindow_ = nullptr;
    foreignEntered_ = false;
}

bool WindowServer::hasQueuedDragSteps() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return std::any_of(queue_.begin(), queue_.end(), [](const Queued& q) { return q.drag != nullptr; });
}

// The overlay is made on first use and then kept; the server owns it. When the desktop rectangle
// changes, its pixels are resized and cleared, so earlier drawing is lost.
Window* WindowServer::desktopOverlay()
{
    const Rect d = desktopRect();
    if (!overlay_) {
        overlay_ = std::make_unique<Window>(*this, WindowClass::overlay, kWindowPlain, d);
        overlay_->visible_ = true;
    } else if (overlay_->content_ != d) {
        overlay_->content_ = d;
        overlay_->resizeWorld(d.width(), d.height());
        overlay_->pixels().clear(0xFF);
    }
    // The visible region starts at 0, 0 even where the desktop does not: a desktop from h -1280 to
    // 1280 gives 0 to 2560.
    overlay_->visRgn_ = Region(raster::rect(0, 0, d.width(), d.height()));
    return overlay_.get();
}

} // namespace lumetra::ui
