/*
 * Shows a 0..1 ratio as two percentages with a slider between them, and writes the ratio back when
 * the slider moves. The slider's value holds the right share and the ratio the left, so each
 * conversion between them subtracts from the whole. The constructor reads the ratio once;
 * afterwards data flows only from the slider through update to the ratio, the displays and the
 * dependents.
 */
#include "framework/presets/URelationSliderView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {
UTranslatedString relationText{"Relation"};
} // namespace

// The display's value gets no owner, so setting it later does not come back to update.
UControl* URelationSliderView::display(const URect& rect, int32_t shown)
{
    auto* value = new UIntValue(0, 100);
    value->setValue(shown);
    auto* control = new UTextDisplay(rect, 0, value, nullptr, -1);
    value->release();
    addChild(control);
    return control;
}

URelationSliderView::URelationSliderView(const URect& rect, double* ratio, const char* leftLabel,
                                         const char* centreLabel, const char* rightLabel)
    : UView(URect(rect.left, rect.top, rect.left + kWidth, rect.top + kHeight), nullptr), ratio_(ratio)
{
    const double left = ratio ? *ratio : 0.0;
    addChild(new UFrame(URect(0, 0, kWidth, kHeight), 3, nullptr));
    if (leftLabel)
        addChild(new ULabel(URect(10, 5, 60, 20), leftLabel, 0x01, ULabel::kAutoSize));
    // The percentages are cut toward zero; a null ratio starts as 0 left and 100 right.
    leftDisplay_ = display(URect(10, 30, 40, 50), int32_t(100.0 * left));
    if (rightLabel)
        addChild(new ULabel(URect(180, 5, 230, 20), rightLabel, 0x01, ULabel::kAutoSize));
    rightDisplay_ = display(URect(180, 30, 210, 50), int32_t(100.0 * (1.0 - left)));
    // Centred over the slider.
    addChild(new ULabel(URect(60, 5, 160, 20), centreLabel ? centreLabel : relationText.getText(), 0,
                        ULabel::kAutoSize));

    auto* value = new UIntValue(0, 100);
    value->setValue(int32_t(100.0 * (1.0 - left)));
    value->setOwner(this, kSliderTag);
    const URect sliderRect(60, 30, 160, 50);
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    slider_ = scheme->createControl(5, sliderRect, 520, value, nullptr);
    if (!slider_)
        slider_ = new UControl(sliderRect, nullptr, value);
    sliderValue_ = value;
    addChild(slider_);
    value->release();
}

void URelationSliderView::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!sender || !sender->isA("UValue") || static_cast<UValue*>(sender)->getTag() != kSliderTag)
        return;
    // At v = 40 the ratio becomes 0.6 and the displays show 60 and 40.
    const int32_t v = static_cast<UValue*>(sender)->getValue();
    if (ratio_)
        *ratio_ = double(100 - v) / 100.0;
    leftDisplay_->getValue()->setValue(100 - v);
    rightDisplay_->getValue()->setValue(v);
    // Announced last, so dependents find the ratio and both displays already updated.
    changed(1);
}

void registerRelationSliderViewClasses()
{
    registerClass<URelationSliderView>(UView::classRecord(), nullptr);
}

} // namespace lumetra
