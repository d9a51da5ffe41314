/*
 * Keeps a list of bitmaps and paints the current one as a view's background; subclasses replace
 * the painting. Each entry in the list holds one reference, while the current bitmap is a bare
 * pointer to one of the entries, so the list and the pointer must change together. Selecting
 * another frame invalidates the view, and the next drawBackground shows it. An animated image
 * leaves the painting to an animation built on its film strip, which runs between attaching and
 * detaching.
 */
#include "ui/controls/UImage.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UAnimation.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFilmStrip.h"

namespace lumetra {

namespace {

// Each side is judged by itself: a frame 0 wide and 30 high with a 64 × 48 bitmap becomes 64 × 30.
URect sizedTo(URect frame, UBitmap* bitmap)
{
    if (!bitmap)
        return frame;
    if (frame.getWidth() < 1)
        frame.right = frame.left + bitmap->getWidth();
    if (frame.getHeight() < 1)
        frame.bottom = frame.top + bitmap->getHeight();
    return frame;
}

} // namespace

// --- UImage --------------------------------------------------------------------------------

UImage::UImage(const URect& frame, UBitmap* bitmap) : UDecor(sizedTo(frame, bitmap), nullptr)
{
    if (bitmap) {
        bitmap->retain();
        frames_.push_back(bitmap);
        current_ = bitmap;
    }
}

UImage::~UImage()
{
    // The current bitmap has no reference beyond its entry's, so it needs no release of its own.
    for (UBitmap* frame : frames_)
        frame->release();
}

UImage* UImage::create(const URect& frame, UBitmap* bitmap, int32_t mode)
{
    switch (mode) {
    case 0: return new UImage(frame, bitmap);
    case 1: return new UScaledImage(frame, bitmap);
    case 2: return new URepeatedImage(frame, bitmap, URepeatedImage::kHorizontalTiles);
    case 4: return new UAnimatedImage(frame, bitmap, true);
    default:
        // Mode 3 gets here, as does 7 (binary 111). Modes 5 and 6 each have just one of the two
        // bits and give a plain image.
        if ((mode & URepeatedImage::kBothWays) == URepeatedImage::kBothWays)
            return new URepeatedImage(frame, bitmap, URepeatedImage::kBothWays);
        return new UImage(frame, bitmap);
    }
}

UBitmap* UImage::getFrameBitmap(int32_t index) const
{
    return index >= 0 && index < getFrameCount() ? frames_[size_t(index)] : nullptr;
}

bool UImage::addFrame(UBitmap* bitmap)
{
    // Null counts as success but adds no frame, so the frame count stays as it was.
    if (!bitmap)
        return true;
    bitmap->retain();
    frames_.push_back(bitmap);
    // When frames exist but an index out of range left none current, frame 0 comes back, not the
    // bitmap just added.
    if (!current_)
        current_ = frames_.front();
    return true;
}

bool UImage::selectFrame(int32_t index)
{
    UBitmap* chosen = getFrameBitmap(index);
    // Bitmaps are compared, not indexes: going between two frames that share a bitmap redraws
    // nothing. An index out of range gives null, which leaves the image without a current bitmap.
    if (chosen == current_)
        return true;
    current_ = chosen;
    invalidateAll();
    return true;
}

bool UImage::setBitmap(UBitmap* bitmap)
{
    if (current_) {
        // The current bitmap is always one of the entries, so the search finds it. If it was added
        // twice, the first entry goes, with one reference.
        frames_.erase(std::find(frames_.begin(), frames_.end(), current_));
        current_->release();
        current_ = nullptr;
    }
    if (bitmap) {
        bitmap->retain();
        frames_.push_back(bitmap);
        // The current bitmap is null by now, so selectFrame sees a change and has the view
        // redrawn.
        selectFrame(getFrameCount() - 1);
    }
    return true;
}

bool UImage::drawBackground(const URect& area)
{
    if (!current_)
        return false;
    UDrawPort port(this);
    port.focus();
    URect b(0, 0, current_->getWidth(), current_->getHeight());
    b.intersect(area);
    // Source and target are the same rectangle, so nothing is scaled: a 100 × 100 bitmap and an
    // area from 50 to 200 both ways copy the part from 50 to 100.
    if (!b.isEmpty())
        port.drawBitmap(current_, b, b, transferMode_);
    return true;
}

void UImage::tell(const char* name, const UPoint& where)
{
    if (!receiver_)
        return;
    FMessage message(name);
    message.setObject("Where", new UPoint(where), 1);
    message.setObject("View", this, 0);
    receiver_->handleMessage(&message);
}

bool UImage::onMouseDown(const UPoint& where)
{
    // The base class goes first and its answer is the one returned; what the receiver makes of the
    // message does not alter it.
    const bool handled = UDecor::onMouseDown(where);
    tell("MouseDown", where);
    return handled;
}

bool UImage::onMouseUp(const UPoint& where)
{
    const bool handled = UDecor::onMouseUp(where);
    tell("MouseUp", where);
    return handled;
}

bool UImage::onMouseMove(const UPoint& where)
{
    // Goes straight to UView's handler, past UDecor, unlike the two button events.
    const bool handled = UView::onMouseMove(where);
    tell("MouseMove", where);
    return handled;
}

bool UImage::onMouseEnter(const UPoint&) { return receiver_ != nullptr; }

// --- UScaledImage, URepeatedImage ----------------------------------------------------------

bool UScaledImage::drawBackground(const URect&)
{
    UBitmap* bitmap = getBitmap();
    if (!bitmap)
        return false;
    UDrawPort port(this);
    port.focus();
    URect whole;
    bitmap->getBounds(whole);
    // The whole bitmap is mapped to the whole bounds whatever area was asked for, so the scale is
    // the same in each draw.
    port.drawBitmap(bitmap, whole, getBounds(), getTransferMode());
    return true;
}

bool URepeatedImage::drawBackground(const URect& area)
{
    UBitmap* bitmap = getBitmap();
    if (!bitmap)
        return false;
    // A tile without pixels would never step on: nothing to draw.
    if (bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return true;
    UDrawPort port(this);
    port.focus();
    URect visible = getBounds();
    visible.intersect(area);
    if (visible.isEmpty())
        return true;
    // Both bits must be tested before the single one, or mode 3 would end as a row. A mode with
    // neither bit, as in a default-made image, tiles a column.
    if ((repeatMode_ & kBothWays) == kBothWays)
        UBitmap::tileBitmapGrid(&port, bitmap, getBounds(), visible);
    else if (repeatMode_ & kHorizontalTiles)
        UBitmap::tileBitmapRow(&port, bitmap, getBounds(), visible);
    else
        UBitmap::tileBitmapColumn(&port, bitmap, getBounds(), visible);
    return true;
}

// --- UAnimatedImage ------------------------------------------------------------------------

UAnimatedImage::UAnimatedImage(const URect& frame, UBitmap* bitmap, bool autostart)
    : UImage(frame, bitmap), autostart_(autostart ? 1 : 0)
{
    // The name check is what makes the cast below valid. For other bitmaps animation_ stays null,
    // and each method here tests for that.
    if (bitmap && bitmap->isA("UFilmStrip")) {
        animation_ = new UFilmStripAnimation(this, static_cast<UFilmStrip*>(bitmap));
        animation_->setRepeat(1);
    }
}

UAnimatedImage::~UAnimatedImage()
{
    if (animation_)
        animation_->release();
}

void UAnimatedImage::start()
{
    if (animation_)
        animation_->start();
}

void UAnimatedImage::stop()
{
    if (animation_)
        animation_->stop();
}

bool UAnimatedImage::drawBackground(const URect& area)
{
    if (!animation_)
        return UImage::drawBackground(area);
    UDrawPort port(this);
    port.focus();
    animation_->draw(&port, area, getBounds(), 4);
    return true;
}

void UAnimatedImage::onAttached(UView* parent)
{
    if (animation_ && autostart_)
        animation_->start();
    UImage::onAttached(parent);
}

void UAnimatedImage::onDetached(UView* parent)
{
    // Stops the strip however it was started; attaching again restarts it only with autostart.
    if (animation_)
        animation_->stop();
    UImage::onDetached(parent);
}

// --- UTexture ------------------------------------------------------------------------------

bool UTexture::isA(const char* name) const
{
    // Denies the name of its direct base class, though it derives from it; other names are looked
    // up in the chain of type names.
    return name && std::strcmp(name, "UBitmapResource") != 0 && typeNames.isA(name);
}

void registerImageClasses()
{
    // UImage is registered ahead of the three classes that name its record as their parent.
    registerClass<UImage>(UDecor::classRecord(), &createDefaultInstance<UImage>);
    registerClass<UAnimatedImage>(UImage::classRecord(), &createDefaultInstance<UAnimatedImage>);
    registerClass<UScaledImage>(UImage::classRecord(), &createDefaultInstance<UScaledImage>);
    registerClass<URepeatedImage>(UImage::classRecord(), &createDefaultInstance<URepeatedImage>);
    registerClass<UTexture>(UBitmapResource::classRecord(), &createDefaultInstance<UTexture>);
}

} // namespace lumetra
