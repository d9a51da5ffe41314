#pragma once
// The tempo ruler left of the tempo curve: tick lines and BPM labels from 300 at the top
// down towards 0, at a step that follows the vertical zoom, and the framed view that holds
// it in a scroll view the curve scrolls with.

#include <cstdint>
#include <typeinfo>

#include "ui/windows/UView.h"

namespace lumetra {

class UDrawDevice;
class UScrollView;

class PTempoScale : public UView {
    LUMETRA_DECLARE_CLASS(PTempoScale, UView)
public:
    static constexpr int32_t kTopTempo = 300;
    static constexpr int32_t kFont = 2;
    // Named colours: text, its shadow, minor and major lines.
    static constexpr int32_t kTextColor = 0;
    static constexpr int32_t kShadowColor = 1;
    static constexpr int32_t kMinorLineColor = 7;
    static constexpr int32_t kMajorLineColor = 9;
    // Added to the label height for the smallest tick distance.
    static constexpr int32_t kLabelGap = 5;

    PTempoScale() = default;
    explicit PTempoScale(const URect& frame) : UView(frame, nullptr) {}
    // The view part alone (frame, bounds, flags, name and tool tip): no parent, no children.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTempoScale) ? new PTempoScale(*this) : nullptr;
    }

    void draw(const URect& area) override;
    // The tick step in BPM for the view's height.
    int32_t getStep() const;
    // The step for a height and a label height: the smallest of 1, 2, 5 and 10 whose tick
    // distance is above the label height plus the gap, else 30. A height of 0 gives 30.
    static int32_t stepFor(int32_t height, int32_t labelHeight);
    // The ruler on a device whose text measures like the view's.
    void drawScale(UDrawDevice& device, const URect& area) const;

protected:
    PTempoScale(const PTempoScale& other) = default;
};

class PTempoScaleView : public UView {
    LUMETRA_DECLARE_CLASS(PTempoScaleView, UView)
public:
    static constexpr int32_t kScrollStyle = 16;
    static constexpr int16_t kScrollSizeMode = 0xF00;
    static constexpr int32_t kScrollBrush = 13;
    static constexpr int32_t kBorder = 2;

    PTempoScaleView() = default;
    // The scale in a scroll view over the frame's local rectangle less the insets.
    PTempoScaleView(const URect& frame, int32_t topInset, int32_t bottomInset);
    // As the scale: the view part alone, without the scroll view and scale inside it.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTempoScaleView) ? new PTempoScaleView(*this) : nullptr;
    }

    bool drawBackground(const URect& area) override;
    void updateBounds() override;
    UScrollView* getScrollView() const;
    PTempoScale* getTempoScale() const;

protected:
    PTempoScaleView(const PTempoScaleView& other) = default;
};

void registerTempoScaleClasses();

} // namespace lumetra
