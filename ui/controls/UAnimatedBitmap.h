#pragma once
// A bitmap that wraps another and lets a running animation draw in its place: the
// animation executor sets the animation while it runs; without one, or when the animation
// draws nothing, the wrapped bitmap draws. Everything else is the wrapped bitmap's.

#include "ui/draw/UBitmap.h"

namespace lumetra {

class UAnimation;

class UAnimatedBitmap : public UBitmap {
    LUMETRA_DECLARE_CLASS(UAnimatedBitmap, UBitmap)
public:
    // Wraps nothing: answers as a bitmap without pixels.
    UAnimatedBitmap() = default;
    // Retains the bitmap.
    explicit UAnimatedBitmap(UBitmap* wrapped);
    // The same bitmap (its own reference) and the same animation.
    UAnimatedBitmap(const UAnimatedBitmap& other);
    ~UAnimatedBitmap() override;
    CmObject* clone() const override { return new UAnimatedBitmap(*this); }

    UBitmap* getWrapped() const { return wrapped_; }
    // Not retained: the executor that sets it owns the animation.
    UAnimation* getAnimation() const { return animation_; }
    void setAnimation(UAnimation* animation) { animation_ = animation; }

    raster::PixelMap* getPixels() override;
    void getBounds(URect& out) override;
    int32_t getWidth() override;
    int32_t getHeight() override;
    int16_t getDepth() override;
    void setTransparentColor(const UColor& color) override;
    void clearTransparentColor() override;
    bool hasTransparentColor() const override;
    const UColor* getTransparentColor() const override;
    bool allocatePixels() override { return true; }
    bool copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode) override;
    bool copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;
    UBitmap* createSubBitmap(const URect& rect) override;
    bool drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;
    bool hitTest(const UPoint&) override { return false; }

private:
    UBitmap* wrapped_ = nullptr;
    UAnimation* animation_ = nullptr;
};

void registerAnimatedBitmapClasses();

} // namespace lumetra
