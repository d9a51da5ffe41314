/*
 * Fills a window with the sliders, knobs and value boxes whose frames and knob values the header
 * fixes, so that every caller shows the same scene.
 */
#include "ui/controls/tests/ValueControlScene.h"

#include "ui/controls/UKnob.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

namespace lumetra::testing {

void buildValueControlScene(UView* window)
{
    window->addChild(new USlider(kAcrossSliderFrame, USlider::kHorizontal, 25, 0, 100));
    window->addChild(new USlider(kZonedSliderFrame, USlider::kVertical | USlider::kAlwaysRamp, 50, 0, 100));
    window->addChild(new USlider(kUpSliderFrame, USlider::kVertical, 75, 0, 100));
    for (int i = 0; i < 3; ++i) {
        auto* value = new UIntValue(0, 270);
        value->setValue(kKnobValues[i]);
        window->addChild(new UKnob(kKnobFrames[i], 0, value));
        // Gives up the reference held since new. It has to come after the knob has received the
        // value, as an earlier release could destroy it first.
        value->release();
    }
    const uint32_t bar = UValueBox::kValueBar | UTextDisplay::kFixedFrame;
    window->addChild(new UValueBox(kPlainBoxFrame, bar, 50, 0, 100, nullptr, 0));
    window->addChild(new UValueBox(kLedBoxFrame, bar | UTextDisplay::kLedLook | UValueBox::kBipolarBar, 75, 0, 100,
                                   nullptr, 0));
}

} // namespace lumetra::testing
