/*
 * Presents one frame of a larger bitmap as a bitmap of its own. setFrame moves the origin of
 * transform_ to the chosen frame, and the copy and draw overrides map frame coordinates through it
 * before calling source_. getFrameRect and the drawFrame methods work from an index instead and
 * leave the current frame alone. Without a source, sizes are 0 and copies report success.
 */
#include "ui/draw/UFilmStrip.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

UFilmStrip::UFilmStrip(UBitmap* source, int32_t frameCount, int32_t alignment, int32_t interval,
                       int32_t defaultFrame)
    : source_(source), frameCount_(frameCount), alignment_(alignment), interval_(interval)
{
    if (source_)
        source_->retain();
    // Runs after the members are set, since the frame's size depends on the source, count and
    // alignment.
    setFrame(defaultFrame);
}

UFilmStrip::UFilmStrip(const UFilmStrip& other)
    : UBitmap(), source_(other.source_), frameCount_(other.frameCount_), alignment_(other.alignment_),
      frame_(other.frame_), interval_(other.interval_), transform_(other.transform_)
{
    if (source_)
        source_->retain();
}

UFilmStrip::~UFilmStrip()
{
    if (source_)
        source_->release();
}

int32_t UFilmStrip::getFrameWidth() const
{
    if (!source_ || frameCount_ <= 0)
        return 0;
    return alignment_ == kHorizontal ? source_->getWidth() / frameCount_ : source_->getWidth();
}

int32_t UFilmStrip::getFrameHeight() const
{
    if (!source_ || frameCount_ <= 0)
        return 0;
    return alignment_ == kHorizontal ? source_->getHeight() : source_->getHeight() / frameCount_;
}

void UFilmStrip::setFrame(int32_t frame)
{
    frame_ = frame;
    // Cleared first because translate adds to the origin already there. With frames 64 high in a
    // vertical strip, frame 3 puts the origin at (0, 192).
    transform_.reset();
    if (alignment_ == kHorizontal)
        transform_.translate(UPoint(frame * getFrameWidth(), 0));
    else
        transform_.translate(UPoint(0, frame * getFrameHeight()));
}

URect& UFilmStrip::getFrameRect(URect& out, int32_t frame) const
{
    const int32_t w = getFrameWidth(), h = getFrameHeight();
    if (alignment_ == kHorizontal)
        out = URect(frame * w, 0, (frame + 1) * w, source_ ? source_->getHeight() : 0);
    else
        out = URect(0, frame * h, source_ ? source_->getWidth() : 0, (frame + 1) * h);
    return out;
}

// With 100 frames, 0.5 gives 49.5 and so frame 49, and 1.0 gives frame 99. The value is not
// clamped, so callers keep it within 0 to 1.
int32_t UFilmStrip::frameAt(float value) const { return int32_t(value * float(frameCount_ - 1)); }

URect& UFilmStrip::getFrameRectAt(URect& out, float value) const { return getFrameRect(out, frameAt(value)); }

void UFilmStrip::drawFrame(UDrawDevice* device, const UPoint& at, int32_t frame)
{
    if (!device || !source_)
        return;
    URect from;
    getFrameRect(from, frame);
    // Draws from source_ directly with a rect already in its coordinates; passing this strip would
    // map the rect a second time.
    device->drawBitmap(source_, from, URect(at.x, at.y, at.x + getFrameWidth(), at.y + getFrameHeight()), 4);
}

void UFilmStrip::drawFrameAt(UDrawDevice* device, const UPoint& at, float value)
{
    drawFrame(device, at, frameAt(value));
}

raster::PixelMap* UFilmStrip::getPixels() { return source_ ? source_->getPixels() : nullptr; }

void UFilmStrip::getBounds(URect& out) { out = URect(0, 0, getFrameWidth(), getFrameHeight()); }

int16_t UFilmStrip::getDepth() { return source_ ? source_->getDepth() : 0; }

void UFilmStrip::setTransparentColor(const UColor& color)
{
    // Set on the shared source, so other strips over it change too.
    if (source_)
        source_->setTransparentColor(color);
}

void UFilmStrip::clearTransparentColor()
{
    if (source_)
        source_->clearTransparentColor();
}

bool UFilmStrip::hasTransparentColor() const { return source_ && source_->hasTransparentColor(); }

const UColor* UFilmStrip::getTransparentColor() const { return source_ ? source_->getTransparentColor() : nullptr; }

bool UFilmStrip::copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode)
{
    // Only the destination is mapped, as from belongs to the other bitmap: in a vertical strip of
    // 64 by 64 frames at frame 3, (0, 0, 64, 64) becomes (0, 192, 64, 256).
    return source_ ? source_->copyFrom(source, from, transform_.transformRect(to), mode) : true;
}

bool UFilmStrip::copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    return source_ ? source_->copyFromPort(device, from, transform_.transformRect(to), mode) : true;
}

UBitmap* UFilmStrip::createSubBitmap(const URect& rect)
{
    return source_ ? source_->createSubBitmap(transform_.transformRect(rect)) : nullptr;
}

bool UFilmStrip::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    // Here the strip is what is read, so from is mapped and to is passed on unchanged.
    return source_ ? source_->drawTo(device, transform_.transformRect(from), to, mode) : true;
}

void registerFilmStripClasses()
{
    registerClass<UFilmStrip>(UBitmap::classRecord(), &createDefaultInstance<UFilmStrip>);
}

} // namespace lumetra
