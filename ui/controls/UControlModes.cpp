/*
 * Keeps the two settings in file-local variables that start as circular and jump, and hands back
 * whatever mode was last set, unchanged.
 */
#include "ui/controls/UControlModes.h"

namespace lumetra {

namespace {
int16_t knobMode = UControlModes::kCircular;
int16_t sliderMode = UControlModes::kJump;
} // namespace

int16_t UControlModes::getKnobMode() { return knobMode; }
void UControlModes::setKnobMode(int16_t mode) { knobMode = mode; }
int16_t UControlModes::getSliderMode() { return sliderMode; }
void UControlModes::setSliderMode(int16_t mode) { sliderMode = mode; }

} // namespace lumetra
