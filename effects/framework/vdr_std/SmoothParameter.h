#pragma once
// A linear ramp that moves a parameter towards a new target by at most maxIncrement per sample
// for a whole number of steps, and lands on the target on the ramp's last sample (so the target
// is always reached, even when the distance is not a multiple of the increment).

#include <cmath>

namespace vdr_std {

template <class T>
class SmoothParameter {
public:
    explicit SmoothParameter(T maxIncrement = T(0.01)) { setMaxIncrement(maxIncrement); }
    virtual ~SmoothParameter() = default;

    virtual void setValue(T t)
    {
        start = current;
        target = t;
        T delta = t - current;
        steps = int(std::fabs(std::trunc(delta / maxIncrement)));
        increment = delta > T(0) ? maxIncrement : -maxIncrement;
        position = 0;
        // Closer than one increment: there is no ramp, the value is there at once.
        if (steps == 0)
            current = target;
    }
    SmoothParameter& operator=(T t)
    {
        setValue(t);
        return *this;
    }
    virtual void setValueImmediate(T x)
    {
        current = target = start = x;
        steps = position = 0;
        increment = T(0.1);
    }
    virtual T getValue()
    {
        if (position < steps) {
            ++position;
            current = position == steps ? target : current + increment;
        }
        return current;
    }
    virtual T getValue(long frames)
    {
        if (position >= steps || frames <= 0)
            return current;
        long left = steps - position;
        long n = frames < left ? frames : left;
        for (long k = 0; k < n; ++k)
            current += increment;
        position += int(n);
        if (position >= steps)
            current = target;
        return current;
    }
    virtual void setMaxIncrement(T x) { maxIncrement = x > T(0) ? x : T(1.0 / 8388608.0); }

    bool isTransient() const { return position < steps; }
    int getSteps() const { return steps; }
    T getTarget() const { return target; }
    T getIncrement() const { return increment; }

protected:
    int steps = 0;
    int position = 0;
    T maxIncrement = T(0.01);
    T increment = T(0);
    T current = T(0);
    T start = T(0);
    T target = T(0);
};

}
