/*
 * Passes bitmap operations on to a wrapped bitmap, with drawTo as the one place where an animation
 * can step in. Without a wrapped bitmap the forwarding methods answer with zero sizes, null or
 * false, or do nothing.
 */
#include "ui/controls/UAnimatedBitmap.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UAnimation.h"

namespace lumetra {

UAnimatedBitmap::UAnimatedBitmap(UBitmap* wrapped) : wrapped_(wrapped)
{
    if (wrapped_)
        wrapped_->retain();
}

// The copy adds its own reference to the wrapped bitmap, to match the release in the destructor.
// The animation pointer is copied without one, so the animation must outlive both objects or be
// reset with setAnimation.
UAnimatedBitmap::UAnimatedBitmap(const UAnimatedBitmap& other)
    : UBitmap(), wrapped_(other.wrapped_), animation_(other.animation_)
{
    if (wrapped_)
        wrapped_->retain();
}

UAnimatedBitmap::~UAnimatedBitmap()
{
    if (wrapped_)
        wrapped_->release();
}

raster::PixelMap* UAnimatedBitmap::getPixels() { return wrapped_ ? wrapped_->getPixels() : nullptr; }

void UAnimatedBitmap::getBounds(URect& out)
{
    if (wrapped_)
        wrapped_->getBounds(out);
    else
        out = URect();
}

int32_t UAnimatedBitmap::getWidth() { return wrapped_ ? wrapped_->getWidth() : 0; }
int32_t UAnimatedBitmap::getHeight() { return wrapped_ ? wrapped_->getHeight() : 0; }
int16_t UAnimatedBitmap::getDepth() { return wrapped_ ? wrapped_->getDepth() : 0; }

// The change reaches the wrapped bitmap itself, so whoever else holds that bitmap sees it too.
void UAnimatedBitmap::setTransparentColor(const UColor& color)
{
    if (wrapped_)
        wrapped_->setTransparentColor(color);
}

void UAnimatedBitmap::clearTransparentColor()
{
    if (wrapped_)
        wrapped_->clearTransparentColor();
}

bool UAnimatedBitmap::hasTransparentColor() const { return wrapped_ && wrapped_->hasTransparentColor(); }

const UColor* UAnimatedBitmap::getTransparentColor() const
{
    return wrapped_ ? wrapped_->getTransparentColor() : nullptr;
}

bool UAnimatedBitmap::copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode)
{
    return wrapped_ && wrapped_->copyFrom(source, from, to, mode);
}

bool UAnimatedBitmap::copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    return wrapped_ && wrapped_->copyFromPort(device, from, to, mode);
}

UBitmap* UAnimatedBitmap::createSubBitmap(const URect& rect)
{
    return wrapped_ ? wrapped_->createSubBitmap(rect) : nullptr;
}

bool UAnimatedBitmap::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    // False from the animation, as when a film strip's frame is out of range, lets the wrapped
    // bitmap draw instead.
    if (animation_ && animation_->draw(device, from, to, mode))
        return true;
    return wrapped_ && wrapped_->drawTo(device, from, to, mode);
}

void registerAnimatedBitmapClasses()
{
    registerClass<UAnimatedBitmap>(UBitmap::classRecord(), &createDefaultInstance<UAnimatedBitmap>);
}

} // namespace lumetra
