/*
 * Opens the calculator, marks all of it for drawing and hands it out as a plain window, so users
 * of the scene need not know its class.
 */
#include "project/trackpanels/tests/BeatCalculatorScene.h"

#include "project/trackpanels/MBeatCalculator.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

BeatCalculatorScene::BeatCalculatorScene()
{
    MBeatCalculator* calculator = MBeatCalculator::open();
    calculator->invalidateAll();
    calculator_ = calculator;
}

BeatCalculatorScene::~BeatCalculatorScene() = default;

UWindow* BeatCalculatorScene::window() const
{
    return calculator_;
}

} // namespace lumetra::testing
