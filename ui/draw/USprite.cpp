/*
 * Keeps the pixels under a sprite in a buffer so that the sprite can be drawn, removed and moved
 * on a port. show saves the area before the callback paints, and hide draws the buffer back at
 * rect_. moveTo runs hide, setPosition and show in turn or, with two buffers and overlapping
 * positions, updates only strips and swaps the buffers. rect_ and saveBuffer_ belong together and
 * must change in step, because the buffer is addressed relative to the rect's top left.
 */
#include "ui/draw/USprite.h"

#include <utility>

#include "foundation/object/FClass.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {

// From port to buffer coordinates: (12, 7, 20, 15) with the sprite at (10, 5) becomes (2, 2, 10,
// 10).
URect moved(const URect& r, const UPoint& by) { return URect(r).offset(-by.x, -by.y); }

UBitmap* newBuffer(const URect& rect)
{
    auto* buffer = new UBitmap(UPoint(rect.getWidth(), rect.getHeight()));
    buffer->allocatePixels();
    return buffer;
}

} // namespace

USprite::USprite(const URect& rect, int32_t flags, DrawCallback callback, const UPoint& start, uintptr_t userData)
    : callback_(callback), rect_(rect), grab_(start.x - rect.left, start.y - rect.top), userData_(userData),
      flags_(flags)
{
    saveBuffer_ = newBuffer(rect);
    if (flags & kFlickerFree)
        spareBuffer_ = newBuffer(rect);
}

USprite::USprite(const URect& rect, UView* owner, DrawCallback callback, const UPoint& start, int32_t flags)
    : USprite(rect, flags, callback, start, 0)
{
    owner_ = owner;
}

USprite::~USprite()
{
    saveBuffer_->release();
    if (spareBuffer_)
        spareBuffer_->release();
}

// Changes the rect but draws nothing. With rect (10, 10, 30, 30) and start (15, 12) the grab
// offset is (5, 2), so point (40, 40) puts the top left at (35, 38). hide draws at rect_, so a
// shown sprite has to be hidden first.
void USprite::setPosition(const UPoint& point)
{
    if (point == lastPoint_)
        return;
    lastPoint_ = point;
    rect_.moveTo(UPoint(point.x - grab_.x, point.y - grab_.y));
}

void USprite::save(UDrawPort& port, UBitmap* into, const URect& area, const UPoint& origin)
{
    if (area.isEmpty())
        return;
    into->copyFromPort(port.getDevice(), port.getTransform().transformRect(area), moved(area, origin), 0);
}

void USprite::drawCallback(UDrawPort& port, const URect& clip)
{
    if (!callback_)
        return;
    URect saved;
    port.getClipRect(saved);
    port.setClipRect(clip);
    callback_(port, *this);
    port.setClipRect(saved);
}

void USprite::show(UDrawPort& port, const URect& visible)
{
    shown_ = true;
    URect area = rect_;
    URect clip;
    port.getClipRect(clip);
    if (!area.intersect(visible) || !area.intersect(clip))
        return;
    // The save has to come before the callback, or the buffer would hold the sprite instead of the
    // background.
    save(port, saveBuffer_, area, rect_.topLeft());
    drawCallback(port, area);
}

void USprite::hide(UDrawPort& port)
{
    if (!shown_)
        return;
    shown_ = false;
    port.drawBitmap(saveBuffer_, URect(rect_.getWidth(), rect_.getHeight()), rect_, 0);
}

void USprite::moveTo(UDrawPort& port, const UPoint& point)
{
    if (point == lastPoint_)
        return;
    if ((flags_ & kFlickerFree) && spareBuffer_ && moveFlickerFree(port, point))
        return;
    // hide clears shown_, so the state is kept for deciding whether to show again.
    const bool wasShown = shown_;
    if (shown_)
        hide(port);
    setPosition(point);
    if (wasShown)
        show(port, rect_);
}

bool USprite::moveFlickerFree(UDrawPort& port, const UPoint& point)
{
    const URect before = rect_;
    URect after = rect_;
    after.moveTo(UPoint(point.x - grab_.x, point.y - grab_.y));
    if (!before.overlaps(after))
        return false;
    URect old1, old2, common, new1, new2, unused;
    // From (0, 0, 10, 10) to (3, 2, 13, 12) the uncovered strips are (0, 0, 10, 2) and (0, 2, 3,
    // 10). The common part (3, 2, 10, 10) lands at (0, 0, 7, 8) in the new buffer.
    split(before, after, old1, old2, common);
    split(after, before, new1, new2, unused);
    // The background the sprite uncovers goes back to the port.
    for (const URect& part : {old1, old2})
        if (!part.isEmpty())
            port.drawBitmap(saveBuffer_, moved(part, before.topLeft()), part, 0);
    // What stays covered moves between the buffers; what becomes covered comes from the
    // port.
    if (!common.isEmpty())
        spareBuffer_->copyFrom(saveBuffer_, moved(common, before.topLeft()), moved(common, after.topLeft()), 0);
    for (const URect& part : {new1, new2})
        save(port, spareBuffer_, part, after.topLeft());
    std::swap(saveBuffer_, spareBuffer_);
    lastPoint_ = point;
    rect_ = after;
    drawCallback(port, after);
    return true;
}

void USprite::split(const URect& a, const URect& b, URect& part1, URect& part2, URect& common)
{
    const int32_t dx = b.left - a.left, dy = b.top - a.top;
    part1 = part2 = URect();
    common = a;
    if (!a.overlaps(b) || (dx == 0 && dy == 0))
        return;
    // part1 takes the full width and part2 only the rows left over, so the two do not overlap.
    // With dy 0 part1 is empty, with dx 0 part2 is.
    if (dy >= 0 && dx < 0) {
        part1 = URect(a.left, a.top, a.right, b.top);
        part2 = URect(b.right, b.top, a.right, a.bottom);
        common = URect(a.left, b.top, b.right, a.bottom);
    } else if (dy >= 0) {
        part1 = URect(a.left, a.top, a.right, b.top);
        part2 = URect(a.left, b.top, b.left, a.bottom);
        common = URect(b.left, b.top, a.right, a.bottom);
    } else if (dx >= 0) {
        part1 = URect(a.left, b.bottom, a.right, a.bottom);
        part2 = URect(a.left, a.top, b.left, b.bottom);
        common = URect(b.left, a.top, a.right, b.bottom);
    } else {
        part1 = URect(a.left, b.bottom, a.right, a.bottom);
        part2 = URect(b.right, a.top, a.right, b.bottom);
        common = URect(a.left, a.top, b.right, b.bottom);
    }
}

void registerSpriteClasses() { registerClass<USprite>(FShared::classRecord(), nullptr); }

} // namespace lumetra
