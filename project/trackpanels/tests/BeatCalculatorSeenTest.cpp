// The beat calculator as its panel shows it, against a panel of the same size
// whose parts are placed by hand at the rows the calculator lays out: the beats
// box, the tempo with its unit, the two buttons above the label and the two
// insert buttons, greyed with the tempo while there is no selection to compute
// from.
#include <gtest/gtest.h>

#include "platform/ui/testsupport/GoldenImage.h"
#include "project/trackpanels/MBeatCalculator.h"
#include "project/trackpanels/tests/BeatCalculatorScene.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "project/trackpanels/tests/PanelSeenTest.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using BeatCalculatorSeen = PanelSeenTest;

TEST_F(BeatCalculatorSeen, TheBeatsTheTempoAndTheButtonsInTheirRows)
{
    BeatCalculatorScene scene;
    auto* calculator = dynamic_cast<MBeatCalculator*>(scene.window());
    ASSERT_NE(calculator, nullptr);
    ASSERT_FALSE(calculator->getTempoValue()->isEnabled()) << "no editor: nothing to compute from";
    run();
    ASSERT_EQ(calculator->getWidth(), MBeatCalculator::kWidth);
    ASSERT_EQ(calculator->getHeight(), MBeatCalculator::kHeight);

    UScheme& scheme = currentControlScheme();
    const int32_t h = scheme.getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t b = scheme.getMetric(SchemeMetric::kButtonHeight);
    auto* rule =
        new lumetra::UPanel(URect(20, 300, 20 + MBeatCalculator::kWidth, 300 + MBeatCalculator::kHeight), 0, "Rule");
    rule->addChild(new UValueBox(MBeatCalculator::beatsRect(h), 0, 4, 1, 5000, "Beats", 50));
    auto* tempo = new UFloatValue(1.0f, 300.0f);
    tempo->setPrecision(2);
    tempo->setFloatValue(60.0f);
    tempo->setEnabled(false);
    auto* display = new UTextDisplay(MBeatCalculator::tempoRect(h), 0, tempo, nullptr, 0);
    display->setUnit("BPM");
    tempo->release();
    rule->addChild(display);
    auto button = [&](const URect& at, const char* title, bool enabled) {
        auto* control = static_cast<UControl*>(scheme.createControl(0, at, 0, nullptr, title));
        control->setEnabled(enabled);
        rule->addChild(control);
    };
    button(MBeatCalculator::tapRect(h, b), "Tap Tempo...", true);
    button(MBeatCalculator::refreshRect(h, b), "Refresh", true);
    rule->addChild(new ULabel(MBeatCalculator::labelRect(h, b), "Insert into Tempo Track", 0, 0));
    button(MBeatCalculator::atTrackStartRect(h, b), "At Tempo Track Start", false);
    button(MBeatCalculator::atSelectionRect(h, b), "At Selection Start", false);
    rule->show();
    rule->invalidateAll();
    calculator->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(calculator);
    const raster::PixelMap expected = contentOf(rule);
    rule->close();
    // Something is drawn: the tap button's middle differs from the panel's
    // corner.
    const URect tap = MBeatCalculator::tapRect(h, b);
    EXPECT_NE(expected.color((tap.left + tap.right) / 2, (tap.top + tap.bottom) / 2).packed(),
              expected.color(0, 0).packed());
    expectGolden(shown, expected, "beat-calculator-rule", 0);
}

}} // namespace
} // namespace lumetra::testing
