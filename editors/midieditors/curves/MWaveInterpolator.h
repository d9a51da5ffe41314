#pragma once
// The curve shapes of the MIDI editors' draw tool: periodic waves (sine, triangle, square)
// with a period, a phase and a pulse width, and the parabola with its exponent and bend.
// None of them uses points: each maps x of its x range onto its y range by formula.

#include "audio/fades/MInterpolator.h"

namespace lumetra {

class MWaveInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MWaveInterpolator, MInterpolator)
public:
    MWaveInterpolator() = default;
    MWaveInterpolator(const MWaveInterpolator&) = default;

    double getPeriod() const { return period_; }
    double getPhase() const { return phase_; }
    double getPulseWidth() const { return pulseWidth_; }
    // Period and phase times the factor.
    void scale(double factor);
    void shiftPhase(double amount);
    // Ignored unless above 0; a positive current period scales the phase in proportion.
    void setPeriod(double period);
    // A fraction of the period, kept within 0..1; the dependents hear.
    void setPulseWidth(double fraction);

    // yMin + height x shape(position in the period), shape 0..1.
    double getValue(double x) override;

protected:
    // The shape at a position 0 <= t < 1 of one period.
    virtual double shape(double t) const = 0;

    double period_ = 1.0;
    double phase_ = 0.0;
    double pulseWidth_ = 0.5;
};

// 0.5 + 0.5 sin(2 pi t).
class MSineInterpolator : public MWaveInterpolator {
    LUMETRA_DECLARE_CLASS(MSineInterpolator, MWaveInterpolator)
public:
    MSineInterpolator() = default;
    MSineInterpolator(const MSineInterpolator&) = default;
    CmObject* clone() const override { return new MSineInterpolator(*this); }

protected:
    double shape(double t) const override;
};

// Up over the pulse width, down over the rest.
class MTriangleInterpolator : public MWaveInterpolator {
    LUMETRA_DECLARE_CLASS(MTriangleInterpolator, MWaveInterpolator)
public:
    MTriangleInterpolator() = default;
    MTriangleInterpolator(const MTriangleInterpolator&) = default;
    CmObject* clone() const override { return new MTriangleInterpolator(*this); }

protected:
    double shape(double t) const override;
};

// High for the pulse width, then low.
class MSquareInterpolator : public MWaveInterpolator {
    LUMETRA_DECLARE_CLASS(MSquareInterpolator, MWaveInterpolator)
public:
    MSquareInterpolator() = default;
    MSquareInterpolator(const MSquareInterpolator&) = default;
    CmObject* clone() const override { return new MSquareInterpolator(*this); }

protected:
    double shape(double t) const override;
};

// yMin + height x t^exponent over the x range; the bend flag selects the reciprocal.
class MParabolaInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MParabolaInterpolator, MInterpolator)
public:
    MParabolaInterpolator() = default;
    MParabolaInterpolator(const MParabolaInterpolator&) = default;
    CmObject* clone() const override { return new MParabolaInterpolator(*this); }

    double getExponent() const { return exponent_; }
    bool getBendFlag() const { return bend_; }
    // Tells the dependents when it changes.
    void setBendFlag(bool bend);
    // Ignored unless above 0 and finite; the dependents hear.
    void setExponent(double exponent);

    double getValue(double x) override;
    // When the bend flag equals (exponent > 1), the exponent becomes its reciprocal.
    void pointsChanged() override;

private:
    double exponent_ = 2.0;
    bool bend_ = false;
};

void registerMidiCurveClasses();

} // namespace lumetra
