#pragma once
// The power curve of equal-power crossfades: of its three points the middle one is always
// held at 1/sqrt(2) of the y range, so that a fade-out and a fade-in whose middle points
// share an x cross at -3 dB, half the power each.

#include "audio/fades/MInterpolator.h"

namespace lumetra {

class MEqualPowerInterpolator : public MPowerInterpolator {
    LUMETRA_DECLARE_CLASS(MEqualPowerInterpolator, MPowerInterpolator)
public:
    // The number of middle-point positions a preset row offers.
    static constexpr int32_t kPositionCount = 8;

    MEqualPowerInterpolator() = default;
    MEqualPowerInterpolator(const MEqualPowerInterpolator&) = default;
    CmObject* clone() const override { return new MEqualPowerInterpolator(*this); }

    // With exactly three points: the middle point's y goes to the -3 dB level, then the
    // power curve's exponent follows. Any other count changes nothing and tells nobody.
    void pointsChanged() override;

    // Moves the middle point (index 1) of the curve to preset position `index` (0 to 6;
    // the fade-out row, rising false, mirrors the index and the position) and calls
    // pointsChanged. Any other index, or a curve without a middle point, changes nothing.
    static void placeMiddlePoint(MInterpolator& curve, bool rising, int32_t index);

    // 0.5^0.5, computed once.
    static double levelFactor();
};

void registerEqualPowerInterpolatorClasses();

} // namespace lumetra
