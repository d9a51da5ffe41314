#pragma once
// A small panel with a slider that splits 100 percent between two sides and shows both
// shares; the creator's ratio (the left share, 0..1) is written on every slider change.
//
// The frame, the labels and the two displays are decorations and text displays; the slider
// is made through the scheme's control factory (kind 5), a plain control of the same frame
// until sliders register there.

#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class UControl;
class UValue;

class URelationSliderView : public UView {
    LUMETRA_DECLARE_CLASS(URelationSliderView, UView)
public:
    static constexpr int32_t kSliderTag = 1000;
    static constexpr int32_t kWidth = 220;
    static constexpr int32_t kHeight = 65;

    // At the rect's left and top, 220 × 65. A missing left or right label leaves its
    // label out; a missing centre label shows "Relation". The ratio is not owned.
    URelationSliderView(const URect& rect, double* ratio, const char* leftLabel, const char* centreLabel,
                        const char* rightLabel);

    UView* getSlider() const { return slider_; }
    UControl* getLeftDisplay() const { return leftDisplay_; }
    UControl* getRightDisplay() const { return rightDisplay_; }

    // The slider moved: the ratio becomes (100 - v) / 100, the displays show 100 - v and v,
    // and the view announces a change.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    UControl* display(const URect& rect, int32_t shown);

    double* ratio_;
    UView* slider_ = nullptr;
    UValue* sliderValue_ = nullptr;
    UControl* leftDisplay_ = nullptr;
    UControl* rightDisplay_ = nullptr;
};

void registerRelationSliderViewClasses();

} // namespace lumetra
