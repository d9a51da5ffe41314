#pragma once
// A film strip: a bitmap that shows one frame of a source bitmap holding equal frames one
// below the other (alignment 0) or side by side (alignment 1). Knobs and film-strip
// animations draw from it; frame rects map into the source through a transform whose
// origin is the current frame's origin.

#include <cstdint>

#include "ui/draw/UBitmap.h"
#include "ui/draw/UTransform2D.h"

namespace lumetra {

class UFilmStrip : public UBitmap {
    LUMETRA_DECLARE_CLASS(UFilmStrip, UBitmap)
public:
    enum Alignment : int32_t { kVertical = 0, kHorizontal = 1 };

    // Without source (the class factory's): every size is 0 and nothing draws.
    UFilmStrip() = default;
    // Retains the source and selects the default frame.
    UFilmStrip(UBitmap* source, int32_t frameCount, int32_t alignment, int32_t interval, int32_t defaultFrame);
    UFilmStrip(const UFilmStrip& other);
    ~UFilmStrip() override;
    CmObject* clone() const override { return new UFilmStrip(*this); }

    UBitmap* getSource() const { return source_; }
    int32_t getFrameCount() const { return frameCount_; }
    int32_t getAlignment() const { return alignment_; }
    int32_t getInterval() const { return interval_; }
    int32_t getFrame() const { return frame_; }
    // The frame's size (integer division of the source by the frame count; 0 without
    // frames or source).
    int32_t getFrameWidth() const;
    int32_t getFrameHeight() const;

    void setFrame(int32_t frame);
    // The frame's rect in the source.
    URect& getFrameRect(URect& out, int32_t frame) const;
    // The rect of the frame at a normalised position 0..1: value × (count − 1) in single
    // precision, truncated.
    URect& getFrameRectAt(URect& out, float value) const;
    // The frame, same size, with its top-left at the point (mode 4).
    void drawFrame(UDrawDevice* device, const UPoint& at, int32_t frame);
    void drawFrameAt(UDrawDevice* device, const UPoint& at, float value);
    void drawAtNormalized(UDrawDevice* device, const UPoint& at, float value) { drawFrameAt(device, at, value); }

    raster::PixelMap* getPixels() override;
    void getBounds(URect& out) override;
    int32_t getWidth() override { return getFrameWidth(); }
    int32_t getHeight() override { return getFrameHeight(); }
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
    int32_t frameAt(float value) const;

    UBitmap* source_ = nullptr;
    int32_t frameCount_ = 0;
    int32_t alignment_ = kVertical;
    int32_t frame_ = 0;
    int32_t interval_ = 0;
    UTransform2D transform_;
};

} // namespace lumetra
