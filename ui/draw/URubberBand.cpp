/*
 * Moves a band with the mouse and keeps it visible by xor drawing, in which the same outline drawn
 * twice leaves the pixels as they were. Each new point given to trackTo erases the old outline,
 * updates the band as the flags say and draws the new one. The band may therefore change only
 * while it is not shown.
 */
#include "ui/draw/URubberBand.h"

#include <algorithm>
#include <utility>

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {

// Exchanges two flag bits when only one of them is set.
int16_t swapBits(int16_t flags, int16_t a, int16_t b)
{
    if (bool(flags & a) != bool(flags & b))
        flags = int16_t(flags ^ (a | b));
    return flags;
}

} // namespace

// grab_ keeps the distance from the band's top left corner to the start point, so a moved band
// does not jump to the mouse.
URubberBand::URubberBand(UView* owner, const URect& band, const UPoint& start, int16_t flags)
    : owner_(owner), band_(band), grab_(start.x - band.left, start.y - band.top), flags_(flags)
{
}

void URubberBand::trackTo(const UPoint& point)
{
    if (point == lastPoint_) {
        if (!shown_)
            draw();
        return;
    }
    lastPoint_ = point;
    erase();
    // This copy decides which edges move in this call. A swap changes only flags_, so the
    // exchanged edge takes over at the next point.
    const int16_t flags = flags_;
    const bool swap = flags & kSwapEdges;
    if (flags & kLine) {
        band_.right = point.x;
        band_.bottom = point.y;
    } else if (flags & kMove) {
        UPoint p(point.x - grab_.x, point.y - grab_.y);
        const int32_t w = band_.getWidth(), h = band_.getHeight();
        // With limits 0 to 100, a width of 30 and a wanted left of 90, the end at 120 is too far
        // and the left becomes 70.
        p.x = std::max(p.x, limits_.left);
        if (p.x + w > limits_.right)
            p.x = limits_.right - w;
        p.y = std::max(p.y, limits_.top);
        if (p.y + h > limits_.bottom)
            p.y = limits_.bottom - h;
        band_.moveTo(p);
    } else {
        // One edge at a time; passing the opposite edge stops on it, or exchanges the two
        // and the drag goes on with the other edge.
        auto drag = [&](int32_t& edge, int32_t& opposite, int32_t to, bool lowEdge, int16_t mine, int16_t other) {
            edge = to;
            const bool passed = lowEdge ? edge > opposite : edge < opposite;
            if (!passed)
                return;
            if (swap) {
                // With left 10 and right 50, dragging left to 60 gives 50 and 60, and the right
                // edge follows the mouse from then on.
                std::swap(edge, opposite);
                flags_ = swapBits(flags_, mine, other);
            } else {
                edge = opposite;
            }
        };
        if (flags & kLeft)
            drag(band_.left, band_.right, point.x, true, kLeft, kRight);
        if (flags & kRight)
            drag(band_.right, band_.left, point.x, false, kRight, kLeft);
        if (flags & kTop)
            drag(band_.top, band_.bottom, point.y, true, kTop, kBottom);
        if (flags & kBottom)
            drag(band_.bottom, band_.top, point.y, false, kBottom, kTop);
        band_.intersect(limits_);
    }
    draw();
}

void URubberBand::draw()
{
    const UDrawPortViews* views = UDrawPortViews::get();
    const UView* desktop = views ? views->getDesktopWindow() : nullptr;
    UDrawPort port = owner_ ? UDrawPort(owner_) : UDrawPort(UDrawPort::kOnWindow, desktop);
    UPen pen(UColor::kBlack);
    pen.mode = kDrawModeXor;
    pen.width = 1;
    port.setPen(pen);
    port.setBrushColor(UColor::kWhite);
    if (flags_ & kLine) {
        port.moveTo(band_.topLeft());
        port.lineTo(UPoint(band_.right, band_.bottom));
    } else {
        port.frameRect(band_);
    }
    shown_ = true;
}

void URubberBand::erase()
{
    if (!shown_)
        return;
    // draw sets shown_ to true, so the flag is cleared after it.
    draw();
    shown_ = false;
}

void registerRubberBandClasses() { registerClass<URubberBand>(FShared::classRecord(), nullptr); }

} // namespace lumetra
