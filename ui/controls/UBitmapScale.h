#pragma once
// Controls that show a value: UBitmapDisplay, one frame of a vertical film strip per value
// step; UBitmapScale, the bitmap meter (a bar bitmap revealed in proportion to the value,
// the rest from a background bitmap, an optional peak mark following a second value and
// an optional drag that sets the value); UBarScale, the same meter drawn by its owner's
// callback.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UBitmap;

class UBitmapDisplay : public UControl {
    LUMETRA_DECLARE_CLASS(UBitmapDisplay, UControl)
public:
    UBitmapDisplay() = default;
    // The strip is borrowed: no reference is taken.
    UBitmapDisplay(const URect& frame, UValue* value, UBitmap* strip) : UControl(frame, nullptr, value), strip_(strip) {}

    UBitmap* getStrip() const { return strip_; }
    void setStrip(UBitmap* strip) { strip_ = strip; }
    // The strip rows the current value shows.
    URect getSourceRect() const;

    void draw(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;

private:
    UBitmap* strip_ = nullptr;
};

class UBitmapScale : public UControl {
    LUMETRA_DECLARE_CLASS(UBitmapScale, UControl)
public:
    static constexpr int32_t kVertical = 0x1;  // grows upward from the bottom
    static constexpr int32_t kMouseSets = 0x2; // a drag sets the value

    UBitmapScale() = default;
    // Both bitmaps retained; the offset is the meter's top-left corner in the background.
    UBitmapScale(const URect& frame, UValue* value, int32_t flags, UBitmap* bar, UBitmap* background,
                 const UPoint& offset);
    // With a peak value that the meter follows (not retained).
    UBitmapScale(const URect& frame, UValue* value, UValue* peak, int32_t flags, UBitmap* bar, UBitmap* background,
                 const UPoint& offset);
    ~UBitmapScale() override;

    bool isVertical() const { return scaleFlags_ & kVertical; }
    int32_t getStep() const { return step_; }
    // Lengths are cut down to multiples of the step (below 1 counts as 1).
    void setStep(int32_t step) { step_ = step; }
    UValue* getPeakValue() const { return peak_; }

    // The rects draw fills: the lit part of the bar, the part from the background, the peak
    // mark (empty when there is none).
    void getParts(URect& lit, URect& rest, URect& peak) const;

    void draw(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseDown(const UPoint& where) override;

    // The value (counted from the minimum) the drag gives at a point: vertical by y,
    // horizontal by x, before the fine mode and the limits.
    int32_t valueAt(const UPoint& where) const;

private:
    int32_t cut(int32_t length) const;

    int32_t step_ = 1;
    UBitmap* bar_ = nullptr;
    UBitmap* background_ = nullptr;
    UPoint offset_;
    int32_t scaleFlags_ = 0;
    UValue* peak_ = nullptr;
};

class UBarScale : public UControl {
    LUMETRA_DECLARE_CLASS(UBarScale, UControl)
public:
    static constexpr int32_t kVertical = 0x2;
    // The callback's part codes.
    enum Part : int32_t { kEmptyPart = 3, kFilledPart = 4, kBackgroundPart = 5 };
    // Draws one part; frameHeight is given for the background only (0 otherwise).
    using BarScaleDrawProc = void (*)(int32_t part, UBarScale* scale, UDrawPort& port, const URect& rect,
                                      int32_t frameHeight);

    UBarScale() = default;
    UBarScale(const URect& frame, int32_t flags, BarScaleDrawProc draw, UValue* value, UValue* peak);
    ~UBarScale() override;

    void setPeakValue(UValue* peak);
    UValue* getPeakValue() const { return peak_; }
    bool isVertical() const { return scaleFlags_ & kVertical; }

    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;

private:
    int32_t scaleFlags_ = 0;
    BarScaleDrawProc proc_ = nullptr;
    UValue* peak_ = nullptr;
};

void registerBitmapScaleClasses();

} // namespace lumetra
