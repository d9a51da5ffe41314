/*
 * Holds the middle of three curve points at a fixed fraction of the y range and offers preset x
 * positions for it. placeMiddlePoint moves the point, then calls the virtual pointsChanged, which
 * here sets y before the base class works from the points.
 */
#include "audio/fades/MEqualPowerInterpolator.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

double MEqualPowerInterpolator::levelFactor()
{
    static const double factor = std::pow(0.5, 0.5);
    return factor;
}

void MEqualPowerInterpolator::pointsChanged()
{
    if (getPointCount() != 3)
        return;
    getPoint(1)->y = yMin_ + levelFactor() * (yMax_ - yMin_);
    MPowerInterpolator::pointsChanged();
}

void MEqualPowerInterpolator::placeMiddlePoint(MInterpolator& curve, bool rising, int32_t index)
{
    // A falling curve counts backwards: index 1 becomes 6 and lands at 1 - 0.95 = 0.05, index 7
    // becomes 0 and lands at 0.9375, and index 0 becomes 7, which moves nothing.
    if (!rising)
        index = 7 - index;
    double position = 0.0;
    switch (index) {
    case 0: position = 0.0625; break;
    case 1: position = 0.25; break;
    case 2: position = 0.5; break;
    case 3: position = std::pow(0.5, 0.5); break;
    case 4: position = 0.8; break;
    case 5: position = 0.9; break;
    case 6: position = 0.95; break;
    default: return;
    }
    if (!rising)
        position = 1.0 - position;
    const MPoint* middle = curve.getPoint(1);
    if (!middle)
        return;
    MPoint moved(*middle);
    moved.x = curve.getXMin() + position * (curve.getXMax() - curve.getXMin());
    curve.movePoint(1, moved);
    curve.pointsChanged();
}

void registerEqualPowerInterpolatorClasses()
{
    registerClass<MEqualPowerInterpolator>(MPowerInterpolator::classRecord(),
                                           &createDefaultInstance<MEqualPowerInterpolator>);
}

} // namespace lumetra
