#pragma once
// Smooths a stream of evenly spaced time stamps (block times): it learns the period over
// five rounds of 16 stamps, then predicts each stamp and follows the input in small steps,
// starting to learn again when the input leaves the predicted track.

#include <cstdint>

namespace lumetra {

class PeriodTracker {
public:
    static constexpr int32_t kCount = 16;
    static constexpr int32_t kLockRounds = 5;
    static constexpr int32_t kMissLimit = 12;

    PeriodTracker() { create(); }

    // Factor 2.0, 16 stamps a round, 5 rounds, a period of 100.0, learning from 0.0.
    void create();
    // The nominal period and what derives from it; the accumulator starts empty.
    void setPeriod(double period);
    // Starts learning again from t.
    void reset(double t);
    // Answers the smoothed stamp (t itself while learning).
    double feed(double t);

    double period() const { return period_; }
    double expected() const { return expected_; }
    bool learning() const { return learning_ != 0; }
    int32_t rounds() const { return rounds_; }
    int32_t misses() const { return misses_; }

private:
    bool outside(double value, double centre) const { return value < centre - tolerance_ || value > centre + tolerance_; }

    double estimate_ = 0;
    double period_ = 0;
    double invCount_ = 1.0 / kCount;
    double expected_ = 0;
    double last_ = 0;
    double tolerance_ = 0;
    double factor_ = 2.0;
    double step_ = 0;
    double step2_ = 0;
    double step5_ = 0;
    double step10_ = 0;
    int32_t count_ = kCount;
    int32_t samples_ = 0;
    int32_t rounds_ = 0;
    int32_t lockRounds_ = kLockRounds;
    int32_t misses_ = 0;
    uint8_t learning_ = 1;
};

} // namespace lumetra
