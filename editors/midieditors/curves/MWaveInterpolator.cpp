/*
 * Turns an x position into a curve value by formula. Waves reduce x to a fraction of one period
 * and scale the subclass's shape to the y range, while the parabola raises the fraction of the x
 * range to a power. Parabola setters end in pointsChanged, which reconciles exponent and bend
 * before the base class is called.
 */
#include "editors/midieditors/curves/MWaveInterpolator.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetra {

void MWaveInterpolator::scale(double factor)
{
    period_ *= factor;
    phase_ *= factor;
}

void MWaveInterpolator::shiftPhase(double amount) { phase_ += amount; }

void MWaveInterpolator::setPeriod(double period)
{
    // The negated test also rejects NaN.
    if (!(period > 0.0) || !std::isfinite(period))
        return;
    // Keeps the phase at the same fraction: period 2 to 4 turns phase 0.5 into 1.
    if (period_ > 0.0)
        phase_ *= period / period_;
    period_ = period;
}

void MWaveInterpolator::setPulseWidth(double fraction)
{
    pulseWidth_ = std::clamp(std::isfinite(fraction) ? fraction : 0.5, 0.0, 1.0);
    pointsChanged();
}

double MWaveInterpolator::getValue(double x)
{
    double t = 0.0;
    if (period_ > 0.0) {
        t = std::fmod((x + phase_) / period_, 1.0);
        // fmod keeps the sign, so -0.25 becomes 0.75.
        if (t < 0.0)
            t += 1.0;
    }
    return getYMin() + (getYMax() - getYMin()) * shape(t);
}

double MSineInterpolator::shape(double t) const { return 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * t); }

double MTriangleInterpolator::shape(double t) const
{
    const double w = pulseWidth_;
    if (t < w)
        return w > 0.0 ? t / w : 1.0;
    return w < 1.0 ? 1.0 - (t - w) / (1.0 - w) : 1.0;
}

double MSquareInterpolator::shape(double t) const { return t < pulseWidth_ ? 1.0 : 0.0; }

void MParabolaInterpolator::setBendFlag(bool bend)
{
    if (bend == bend_)
        return;
    bend_ = bend;
    pointsChanged();
}

void MParabolaInterpolator::setExponent(double exponent)
{
    if (!(exponent > 0.0) || !std::isfinite(exponent))
        return;
    exponent_ = exponent;
    pointsChanged();
}

double MParabolaInterpolator::getValue(double x)
{
    const double width = getXMax() - getXMin();
    const double t = width != 0.0 ? std::clamp((x - getXMin()) / width, 0.0, 1.0) : 0.0;
    return getYMin() + (getYMax() - getYMin()) * std::pow(t, exponent_);
}

void MParabolaInterpolator::pointsChanged()
{
    // Unbent means an exponent above 1. Setting bend with exponent 2 gives 0.5; clearing it gives
    // 2 again.
    if (bend_ == (exponent_ > 1.0))
        exponent_ = 1.0 / exponent_;
    MInterpolator::pointsChanged();
}

void registerMidiCurveClasses()
{
    // No factory, because shape is pure virtual here.
    registerClass<MWaveInterpolator>(MInterpolator::classRecord(), nullptr);
    registerClass<MSineInterpolator>(MWaveInterpolator::classRecord(), &createDefaultInstance<MSineInterpolator>);
    registerClass<MTriangleInterpolator>(MWaveInterpolator::classRecord(), &createDefaultInstance<MTriangleInterpolator>);
    registerClass<MSquareInterpolator>(MWaveInterpolator::classRecord(), &createDefaultInstance<MSquareInterpolator>);
    registerClass<MParabolaInterpolator>(MInterpolator::classRecord(), &createDefaultInstance<MParabolaInterpolator>);
}

} // namespace lumetra
