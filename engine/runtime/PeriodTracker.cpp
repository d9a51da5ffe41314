/*
 * Turns uneven stamps into a steady track in two phases, both run by feed(). While learning it
 * returns each stamp unchanged and averages the gaps round by round; once enough rounds agree, it
 * adds the period to its last prediction and leans towards the input in small steps. A jump beyond
 * the tolerance ends in reset(), which begins the learning again.
 */
#include "engine/runtime/PeriodTracker.h"

namespace lumetra {

void PeriodTracker::create()
{
    factor_ = 2.0;
    count_ = kCount;
    invCount_ = 1.0 / kCount;
    lockRounds_ = kLockRounds;
    setPeriod(100.0);
    reset(0.0);
}

void PeriodTracker::setPeriod(double period)
{
    period_ = period;
    tolerance_ = period * factor_;
    step_ = 0.01 * period;
    step2_ = 0.02 * period;
    step5_ = 0.05 * period;
    step10_ = 0.1 * period;
    estimate_ = 0;
    samples_ = 0;
}

// The zero period and tolerance are not consulted until the first full round has set both.
void PeriodTracker::reset(double t)
{
    learning_ = 1;
    rounds_ = 0;
    estimate_ = 0;
    period_ = 0;
    samples_ = 0;
    last_ = expected_ = t;
    tolerance_ = 0;
    misses_ = 0;
}

double PeriodTracker::feed(double t)
{
    if (learning_) {
        estimate_ += t - last_;
        last_ = t;
        if (++samples_ < count_)
            return t;
        const double average = estimate_ * invCount_;
        if (rounds_ == 0) {
            setPeriod(average);
        } else if (outside(average, period_)) {
            reset(t);
            return t;
        } else {
            setPeriod((average + period_) / 2);
        }
        if (++rounds_ >= lockRounds_) {
            expected_ = t;
            learning_ = 0;
        }
        return t;
    }

    double d = t - last_;
    last_ = t;
    // The tolerance is two periods, so at a period of 512 a gap counts as a miss only above 1536
    // or below -512.
    if (outside(d, period_)) {
        if (++misses_ >= kMissLimit) {
            reset(t);
            return t;
        }
        // An outlying gap enters the average as one nominal period, so it cannot skew it.
        d = period_;
    } else {
        misses_ = 0;
    }
    estimate_ += d;
    if (++samples_ >= count_) {
        // Half old, half new: a period of 512 and an average of 520 give 516.
        const double next = (period_ + estimate_ * invCount_) / 2;
        if (outside(next, period_)) {
            reset(t);
            return t;
        }
        setPeriod(next);
    }
    expected_ += period_;
    if (outside(t, expected_)) {
        reset(t);
        return t;
    }
    if (t > expected_ + step2_)
        expected_ += step_;
    else if (t < expected_ - step2_)
        expected_ -= step_;
    return expected_;
}

} // namespace lumetra
